// The rich edit control: its construction and display formats, text and modified flag, its
// options (kept over a re-created content), its events and protected text, and typing. The rest
// of TLrCustomRichEdit lives in files named after their job: RichEditSelection, RichEditMouse,
// RichEditUndo, RichEditClipboard, RichEditPaint, RichEditFind, RichEditAttributes and
// RichEditStrings (the Lines view).
#include "controls/LrRichEdit.h"

#include "base/Classes.h"
#include "controls/RichEditText.h"
#include "controls/rtf/RtfFormat.h"
#include "controls/rtf/RtfReader.h"
#include "controls/rtf/RtfWriter.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QScreen>
#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

namespace {

// Display-only formats over the document, which itself stays as read: detected addresses shown
// as links, and hidden text drawn as nothing (no width, no ink).
class UrlHighlighter : public QSyntaxHighlighter {
public:
    using QSyntaxHighlighter::QSyntaxHighlighter;
    bool DetectUrls = true;

protected:
    void highlightBlock(const QString &text) override
    {
        if (DetectUrls)
            showUrls(text);
        for (auto it = currentBlock().begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            const int start = f.position() - currentBlock().position();
            if (f.charFormat().boolProperty(rtf::PropHidden)) {
                setFormat(start, f.length(), hiddenLook());
            } else if (f.charFormat().boolProperty(rtf::PropDisabled)) {
                QTextCharFormat greyed = format(start);
                greyed.setForeground(DisabledTextColour());
                setFormat(start, f.length(), greyed);
            }
        }
    }

private:
    static QTextCharFormat hiddenLook()
    {
        QTextCharFormat f;
        f.setForeground(QColor(Qt::transparent));
        f.setBackground(QColor(Qt::transparent));
        f.setFontUnderline(false);
        f.setUnderlineStyle(QTextCharFormat::NoUnderline);
        f.setFontStrikeOut(false);
        f.setFontOverline(false);
        f.setVerticalAlignment(QTextCharFormat::AlignNormal);
        f.setFontPointSize(0.1);
        f.setFontLetterSpacingType(QFont::AbsoluteSpacing);
        f.setFontLetterSpacing(0);
        f.setFontWordSpacing(0);
        f.setFontStretch(1);
        return f;
    }

    void showUrls(const QString &text)
    {
        auto it = richedit::UrlPattern().globalMatch(text);
        while (it.hasNext()) {
            const auto m = it.next();
            const int length = richedit::TrimmedUrlLength(text, int(m.capturedStart()), int(m.capturedLength()));
            QTextCharFormat f;
            f.setForeground(QColor(0, 0, 255));
            f.setFontUnderline(true);
            setFormat(int(m.capturedStart()), length, f);
        }
    }
};

} // namespace

TLrCustomRichEdit::TLrCustomRichEdit(QWidget *parent) : QTextEdit(parent)
{
    setAcceptRichText(true);
    setTabChangesFocus(!FWantTabs);
    setFocusPolicy(Qt::StrongFocus);
    resize(185, 89);
    if (QScreen *screen = QGuiApplication::primaryScreen())
        ScreenLogPixels = qRound(screen->logicalDotsPerInchY());
    DefaultConverter = [] { return std::make_unique<TConversion>(); };
    FUrlHighlighter = new UrlHighlighter(document());
    UpdateScrollBars();
    UpdateSelectionPalette();
    connect(this, &QTextEdit::textChanged, this, [this] {
        if (OnChange)
            OnChange(this);
    });
    connect(this, &QTextEdit::selectionChanged, this, [this] { SelectionChange(); });
    connect(document(), &QTextDocument::undoCommandAdded, this, [this] {
        const int steps = document()->availableUndoSteps();
        FUndoNames.erase(FUndoNames.lower_bound(steps), FUndoNames.end());
        FUndoNames[steps] = FPendingUndoName;
    });
    connect(document(), &QTextDocument::undoCommandAdded, this, [this] { KeepOneUndoLevel(); });
    // The field asks for the size its text needs whenever that changes.
    const auto askForSize = [this] {
        const int height = int(std::ceil(document()->size().height()));
        if (height == FRequestedHeight)
            return;
        FRequestedHeight = height;
        const QRect area = viewport()->geometry();
        RequestSize(QRect(area.left(), area.top(), area.width(), height));
    };
    connect(document(), &QTextDocument::contentsChanged, this, askForSize);
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this, askForSize);
    // The selection bar beside the text has the text's background.
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
    UpdateSelectionBar();
    // A copy of this field's text that another program put over it is no longer this field's.
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, [this] { FClipboardData = nullptr; });
    connect(this, &QTextEdit::cursorPositionChanged, this, [this] {
        if (!textCursor().hasSelection())
            SelectionChange();
    });
}

TLrCustomRichEdit::~TLrCustomRichEdit()
{
    // Closing with its copy on the clipboard: the handler decides whether the clipboard keeps it.
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (FClipboardData && clipboard->mimeData() == FClipboardData
        && !SaveClipboard(FClipboardObjects, FClipboardChars)) {
        const QSignalBlocker blocker(clipboard);
        clipboard->clear();
    }
}

QString TLrCustomRichEdit::Text() const
{
    QString text = document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\r'));
    return text;
}

void TLrCustomRichEdit::SetText(const QString &text)
{
    QTextCursor c(document());
    c.select(QTextCursor::Document);
    c.removeSelectedText();
    richedit::InsertPlain(c, text);
}

void TLrCustomRichEdit::Clear()
{
    const bool wasUndo = document()->isUndoRedoEnabled();
    document()->clear();
    document()->setUndoRedoEnabled(false);
    document()->setUndoRedoEnabled(wasUndo);
    SetModified(false);
}

bool TLrCustomRichEdit::GetModified() const { return document()->isModified(); }
void TLrCustomRichEdit::SetModified(bool value) { document()->setModified(value); }

// ----- options ---------------------------------------------------------------------------------

void TLrCustomRichEdit::SetHideSelection(bool value)
{
    if (value == FHideSelection)
        return;
    FHideSelection = value;
    UpdateSelectionPalette();
}

void TLrCustomRichEdit::UpdateSelectionPalette()
{
    QPalette p = palette();
    const QPalette app = QApplication::palette(this);
    if (FHideSelection && !hasFocus()) {
        p.setColor(QPalette::Inactive, QPalette::Highlight, p.color(QPalette::Inactive, QPalette::Base));
        p.setColor(QPalette::Inactive, QPalette::HighlightedText, p.color(QPalette::Inactive, QPalette::Text));
    } else {
        p.setColor(QPalette::Inactive, QPalette::Highlight, app.color(QPalette::Active, QPalette::Highlight));
        p.setColor(QPalette::Inactive, QPalette::HighlightedText, app.color(QPalette::Active, QPalette::HighlightedText));
    }
    setPalette(p);
}

void TLrCustomRichEdit::focusInEvent(QFocusEvent *event)
{
    QTextEdit::focusInEvent(event);
    UpdateSelectionPalette();
}

void TLrCustomRichEdit::focusOutEvent(QFocusEvent *event)
{
    QTextEdit::focusOutEvent(event);
    UpdateSelectionPalette();
}

void TLrCustomRichEdit::changeEvent(QEvent *event)
{
    QTextEdit::changeEvent(event);
    if (event->type() != QEvent::LayoutDirectionChange)
        return;
    // Paragraph alignments count left, right, centre, as TAlignment does. The reading order is
    // the control's look, not an edit of the text: the modified flag stays as it was.
    const bool modified = GetModified();
    Paragraph.SetAlignment(TParaAlignment(int(Alignment)));
    SetModified(modified);
}

void TLrCustomRichEdit::SetPlainText(bool value)
{
    if (value == FPlainText)
        return;
    // The content passes through the stream in the new form: plain text drops the formatting.
    TMemoryStream stream;
    const TRichStreamFormat format = Lines.Format;
    const TRichStreamModes mode = Lines.Mode;
    Lines.Format = value ? sfPlainText : sfRichText;
    Lines.Mode = 0;
    try {
        Lines.SaveToStream(stream);
        const QSignalBlocker blocker(this);
        document()->clear();
        FPlainText = value;
        setAcceptRichText(!value);
        stream.SetPosition(0);
        Lines.LoadFromStream(stream);
    } catch (...) {
        FPlainText = value;
        Lines.Format = format;
        Lines.Mode = mode;
        throw;
    }
    Lines.Format = format;
    Lines.Mode = mode;
}

void TLrCustomRichEdit::SetAutoURLDetect(bool value)
{
    if (value == FAutoURLDetect)
        return;
    FAutoURLDetect = value;
    static_cast<UrlHighlighter *>(FUrlHighlighter)->DetectUrls = value;
    FUrlHighlighter->rehighlight();
}

void TLrCustomRichEdit::SetWantTabs(bool value)
{
    FWantTabs = value;
    setTabChangesFocus(!value);
}

void TLrCustomRichEdit::SetWordWrap(bool value)
{
    FWordWrap = value;
    setLineWrapMode(value ? QTextEdit::WidgetWidth : QTextEdit::NoWrap);
    UpdateScrollBars();
}

void TLrCustomRichEdit::SetScrollBars(TScrollStyle value)
{
    FScrollBars = value;
    UpdateScrollBars();
}

void TLrCustomRichEdit::UpdateScrollBars()
{
    const Qt::ScrollBarPolicy shown = FHideScrollBars ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOn;
    const bool vertical = FScrollBars == TScrollStyle::ssVertical || FScrollBars == TScrollStyle::ssBoth;
    const bool horizontal = (FScrollBars == TScrollStyle::ssHorizontal || FScrollBars == TScrollStyle::ssBoth) && !FWordWrap;
    setVerticalScrollBarPolicy(vertical ? shown : Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(horizontal ? shown : Qt::ScrollBarAlwaysOff);
}

void TLrCustomRichEdit::SetHideScrollBars(bool value)
{
    if (value == FHideScrollBars)
        return;
    FHideScrollBars = value;
    UpdateScrollBars();
    RecreateContent();
}

void TLrCustomRichEdit::SetSelectionBar(bool value)
{
    if (value == FSelectionBar)
        return;
    FSelectionBar = value;
    UpdateSelectionBar();
    RecreateContent();
}

void TLrCustomRichEdit::SetAllowObjects(bool value)
{
    if (value == FAllowObjects)
        return;
    FAllowObjects = value;
    RecreateContent();
}

void TLrCustomRichEdit::RecreateContent()
{
    // What a re-created window keeps: the text with its formatting and the modified flag; the undo
    // history and the selection start afresh.
    const bool modified = GetModified();
    const QByteArray rtf = FPlainText ? QByteArray() : rtf::WriteRtf(document());
    const QString plain = FPlainText ? Text() : QString();
    {
        const QSignalBlocker blocker(this);
        document()->setUndoRedoEnabled(false);
        document()->clear();
        QTextCursor c(document());
        if (FPlainText)
            richedit::InsertPlain(c, plain);
        else
            rtf::ReadRtf(rtf, c);
        document()->setUndoRedoEnabled(FUndoLimit > 0);
        setTextCursor(QTextCursor(document()));
    }
    SetModified(modified);
}

// ----- events ----------------------------------------------------------------------------------

void TLrCustomRichEdit::RequestSize(const QRect &rect)
{
    if (OnResizeRequest)
        OnResizeRequest(this, rect);
}

void TLrCustomRichEdit::SelectionChange()
{
    if (OnSelectionChange)
        OnSelectionChange(this);
}

bool TLrCustomRichEdit::ProtectChange(const QString &message, int startPos, int endPos)
{
    bool allow = false;
    if (OnProtectChangeEx)
        OnProtectChangeEx(this, message, startPos, endPos, allow);
    else if (OnProtectChange)
        OnProtectChange(this, startPos, endPos, allow);
    return allow;
}

bool TLrCustomRichEdit::SaveClipboard(int numObjects, int numChars)
{
    bool save = true;
    if (OnSaveClipboard)
        OnSaveClipboard(this, numObjects, numChars, save);
    return save;
}

void TLrCustomRichEdit::URLClick(const QString &urlText, TMouseButton button)
{
    if (OnURLClick)
        OnURLClick(this, urlText, button);
}

bool TLrCustomRichEdit::RangeIsProtected(int startPos, int endPos) const
{
    auto protectedAt = [this](int pos) {
        if (pos < 0 || pos >= document()->characterCount() - 1)
            return false;
        QTextCursor c(document());
        c.setPosition(pos + 1);
        return c.charFormat().boolProperty(rtf::PropProtected);
    };
    if (startPos == endPos)
        return protectedAt(startPos - 1) && protectedAt(startPos);
    // The same test as protectedAt for every position, a run of characters at a time: a
    // character inside a paragraph by its own format, a paragraph end by what a cursor after it
    // reports (the next paragraph's first character, or the end itself when that one is empty).
    const int last = document()->characterCount() - 1;
    startPos = std::max(startPos, 0);
    endPos = std::min(endPos, last);
    if (startPos >= endPos)
        return false;
    for (QTextBlock block = document()->findBlock(startPos); block.isValid() && block.position() < endPos;
         block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            if (f.position() < endPos && f.position() + f.length() > startPos
                && f.charFormat().boolProperty(rtf::PropProtected))
                return true;
        }
        const int end = block.position() + block.length() - 1;
        if (end >= startPos && end < endPos && protectedAt(end))
            return true;
    }
    return false;
}

void TLrCustomRichEdit::keyPressEvent(QKeyEvent *event)
{
    const auto sel = GetSelection();
    if (event->key() == Qt::Key_Tab && !FWantTabs) {
        QTextEdit::keyPressEvent(event);
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !FWantReturns) {
        event->ignore();
        return;
    }
    // Edits that would change protected text are refused unless the handler allows them.
    bool changes = !event->text().isEmpty() && event->text().at(0).unicode() >= 32;
    int a = sel.first, b = sel.second;
    if (event->key() == Qt::Key_Backspace) {
        changes = true;
        if (a == b) a = std::max(0, a - 1);
    } else if (event->key() == Qt::Key_Delete) {
        changes = true;
        if (a == b) b = a + 1;
    } else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Tab) {
        changes = true;
    } else if (event->matches(QKeySequence::Paste)) {
        changes = true;
    }
    if (changes && !isReadOnly() && RangeIsProtected(a, b)
        && !ProtectChange(QStringLiteral("KeyPress"), a, b)) {
        event->accept();
        return;
    }
    // Every key that adds a character stops at MaxLength: printable ones, Enter (a paragraph or
    // a line break) and Tab.
    const bool adds = (!event->text().isEmpty() && event->text().at(0).unicode() >= 32)
        || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Tab;
    if (changes && adds
        && document()->characterCount() - 1 - (b - a) >= EffectiveMaxLength()) {
        event->accept();
        return;
    }
    if (event->matches(QKeySequence::Cut)) {
        cut();
        event->accept();
        return;
    }
    if (event->matches(QKeySequence::Copy)) {
        copy();
        event->accept();
        return;
    }
    // The undo step a key makes is named after it: typing, or deleting.
    const TUndoName before = FPendingUndoName;
    if (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete)
        FPendingUndoName = unDelete;
    else if (adds)
        FPendingUndoName = unTyping;
    // After StopGroupTyping the next typed character opens a step of its own: Qt merges typing
    // into the step before unless the insertion is an edit block of its own.
    QTextCursor group(document());
    const bool ownStep = FStopGroupTyping && changes && !isReadOnly();
    if (ownStep) {
        FStopGroupTyping = false;
        group.beginEditBlock();
    }
    QTextEdit::keyPressEvent(event);
    if (ownStep)
        group.endEditBlock();
    FPendingUndoName = before;
}

void TLrCustomRichEdit::inputMethodEvent(QInputMethodEvent *event)
{
    const auto sel = GetSelection();
    if (!event->commitString().isEmpty() && RangeIsProtected(sel.first, sel.second)
        && !ProtectChange(QStringLiteral("InputMethod"), sel.first, sel.second)) {
        event->accept();
        return;
    }
    // A committed text takes the room MaxLength leaves, its start only.
    const int room = EffectiveMaxLength() - (document()->characterCount() - 1 - (sel.second - sel.first));
    if (event->commitString().size() > std::max(room, 0)) {
        QInputMethodEvent cut(event->preeditString(), event->attributes());
        cut.setCommitString(event->commitString().left(std::max(room, 0)), event->replacementStart(),
                            event->replacementLength());
        QTextEdit::inputMethodEvent(&cut);
        event->accept();
        return;
    }
    QTextEdit::inputMethodEvent(event);
}
