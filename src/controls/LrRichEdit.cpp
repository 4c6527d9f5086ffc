#include "controls/LrRichEdit.h"

#include "base/Classes.h"
#include "controls/rtf/RtfFormat.h"
#include "controls/rtf/RtfReader.h"
#include "controls/rtf/RtfWriter.h"

#include <QAbstractTextDocumentLayout>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QMouseEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextDocumentFragment>
#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>
#include <QPrinter>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace {

// Web and mail addresses in the text, found as the 2.0 control finds them.
const QRegularExpression &urlPattern()
{
    static const QRegularExpression pattern(
        QStringLiteral("(?:(?:https?|ftp|file)://|mailto:|news:|www\\.)[^\\s<>\"{}|\\\\^`]+"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

// The range of a detected address, without the punctuation that usually ends a sentence.
int trimmedUrlLength(const QString &text, int start, int length)
{
    while (length > 0 && QStringLiteral(".,;:!?)'").contains(text.at(start + length - 1)))
        --length;
    return length;
}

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
        auto it = urlPattern().globalMatch(text);
        while (it.hasNext()) {
            const auto m = it.next();
            const int length = trimmedUrlLength(text, int(m.capturedStart()), int(m.capturedLength()));
            QTextCharFormat f;
            f.setForeground(QColor(0, 0, 255));
            f.setFontUnderline(true);
            setFormat(int(m.capturedStart()), length, f);
        }
    }
};

void insertPlain(QTextCursor &cursor, const QString &text, const QTextCharFormat *format = nullptr)
{
    QString piece;
    auto flush = [&] {
        if (!piece.isEmpty()) {
            if (format)
                cursor.insertText(piece, *format);
            else
                cursor.insertText(piece);
        }
        piece.clear();
    };
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QChar::ParagraphSeparator) {
            flush();
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            cursor.insertBlock();
        } else if (c.unicode() != 0) {
            piece += c;
        }
    }
    flush();
}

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
    insertPlain(c, text);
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

// ----- selection -------------------------------------------------------------------------------

void TLrCustomRichEdit::SetSelection(int startPos, int endPos, bool scrollCaret)
{
    const int last = document()->characterCount() - 1;
    // A negative end selects to the end of the text, as the control does.
    if (endPos < 0)
        endPos = last;
    startPos = std::clamp(startPos, 0, last);
    endPos = std::clamp(endPos, 0, last);
    QTextCursor c(document());
    c.setPosition(startPos);
    c.setPosition(endPos, QTextCursor::KeepAnchor);
    setTextCursor(c);
    if (scrollCaret)
        ensureCursorVisible();
}

std::pair<int, int> TLrCustomRichEdit::GetSelection() const
{
    const QTextCursor c = textCursor();
    return {c.selectionStart(), c.selectionEnd()};
}

int TLrCustomRichEdit::GetSelStart() const { return GetSelection().first; }

void TLrCustomRichEdit::SetSelStart(int value) { SetSelection(value, value, false); }

int TLrCustomRichEdit::GetSelLength() const
{
    const auto s = GetSelection();
    return s.second - s.first;
}

void TLrCustomRichEdit::SetSelLength(int value)
{
    const int start = GetSelStart();
    SetSelection(start, start + value, true);
}

QString TLrCustomRichEdit::GetSelText() const
{
    const auto s = GetSelection();
    return GetTextRange(s.first, s.second);
}

void TLrCustomRichEdit::SetSelText(const QString &text)
{
    const auto s = GetSelection();
    if (RangeIsProtected(s.first, s.second) && !ProtectChange(QStringLiteral("ReplaceSel"), s.first, s.second))
        return;
    // The replacement is a step undo takes back only with more than one undo level and outside
    // Lines. Otherwise it is not undoable, and the older steps go with it: their positions no
    // longer fit the text.
    const bool undoable = FUndoLimit > 1 && !LinesUpdating;
    if (!undoable) {
        document()->setUndoRedoEnabled(false);
        FUndoNames.clear();
    }
    QTextCursor c = textCursor();
    const int start = c.selectionStart();
    c.beginEditBlock();
    c.removeSelectedText();
    const QTextCharFormat f = c.charFormat();
    insertPlain(c, text, &f);
    c.endEditBlock();
    if (!undoable)
        document()->setUndoRedoEnabled(FUndoLimit > 0);
    if (!LinesUpdating)
        SetSelection(start, c.position(), true);
}

QString TLrCustomRichEdit::GetSelTextBuf(int bufSize) const
{
    // The caller gets at most bufSize characters; no terminator is written past its buffer.
    return GetSelText().left(std::max(0, bufSize));
}

QString TLrCustomRichEdit::GetTextRange(int startPos, int endPos) const
{
    const QString text = Text();
    startPos = std::clamp(startPos, 0, int(text.size()));
    endPos = std::clamp(endPos, startPos, int(text.size()));
    return text.mid(startPos, endPos - startPos);
}

std::vector<int> TLrCustomRichEdit::LineStarts() const
{
    std::vector<int> starts;
    for (QTextBlock b = document()->begin(); b.isValid(); b = b.next()) {
        const QTextLayout *layout = b.layout();
        if (FWordWrap && layout && layout->lineCount() > 1) {
            for (int i = 0; i < layout->lineCount(); ++i)
                starts.push_back(b.position() + layout->lineAt(i).textStart());
        } else {
            starts.push_back(b.position());
        }
    }
    return starts;
}

int TLrCustomRichEdit::GetLineCount() const { return int(LineStarts().size()); }

int TLrCustomRichEdit::LineFromChar(int charIndex) const
{
    const std::vector<int> starts = LineStarts();
    if (charIndex < 0)
        charIndex = GetSelection().first;
    auto it = std::upper_bound(starts.begin(), starts.end(), charIndex);
    return std::max(0, int(it - starts.begin()) - 1);
}

int TLrCustomRichEdit::GetLineIndex(int lineNo) const
{
    const std::vector<int> starts = LineStarts();
    if (lineNo < 0)
        lineNo = LineFromChar(-1);
    if (lineNo >= int(starts.size()))
        return -1;
    return starts[size_t(lineNo)];
}

int TLrCustomRichEdit::GetLineLength(int charIndex) const
{
    const std::vector<int> starts = LineStarts();
    const int line = LineFromChar(charIndex);
    const int start = starts[size_t(line)];
    const QTextBlock block = document()->findBlock(start);
    int end = block.position() + block.length() - 1;
    if (size_t(line + 1) < starts.size())
        end = std::min(end, starts[size_t(line + 1)]);
    return end - start;
}

QPoint TLrCustomRichEdit::GetCaretPos() const
{
    const int cpMax = GetSelection().second;
    const int line = LineFromChar(cpMax);
    return QPoint(cpMax - GetLineIndex(line), line);
}

QPoint TLrCustomRichEdit::GetCharPos(int charIndex) const
{
    QTextCursor c(document());
    c.setPosition(std::clamp(charIndex, 0, document()->characterCount() - 1));
    return cursorRect(c).topLeft();
}

QString TLrCustomRichEdit::WordAtCursor() const
{
    const QString text = Text();
    const int p = std::clamp(GetSelStart(), 0, int(text.size()));
    auto isDelimiter = [&](int i) { return i >= text.size() || !text.at(i).isLetterOrNumber(); };
    int start = p;
    if (p > 0) {
        if (isDelimiter(p)) {
            // Move left over delimiters, then to the start of the word before them.
            while (start > 0 && isDelimiter(start - 1))
                --start;
        }
        while (start > 0 && !isDelimiter(start - 1))
            --start;
    }
    while (start < text.size() && isDelimiter(start) && start < p)
        ++start;
    int end = p;
    while (end < text.size() && !isDelimiter(end))
        ++end;
    QString word = text.mid(start, std::max(0, end - start));
    while (!word.isEmpty() && word.front().unicode() <= 32)
        word.remove(0, 1);
    while (!word.isEmpty() && word.back().unicode() <= 32)
        word.chop(1);
    return word;
}

TRichSelection TLrCustomRichEdit::GetSelectionType() const
{
    const QString s = GetSelText();
    TRichSelection result = 0;
    const int objects = int(s.count(QChar::ObjectReplacementCharacter));
    const int chars = int(s.size()) - objects;
    if (chars > 0) result |= stText;
    if (chars > 1) result |= stMultiChar;
    if (objects > 0) result |= stObject;
    if (objects > 1) result |= stMultiObject;
    return result;
}

// ----- undo ------------------------------------------------------------------------------------

bool TLrCustomRichEdit::GetCanPaste() const { return canPaste(); }

bool TLrCustomRichEdit::GetCanRedo() const { return document()->isRedoAvailable(); }

void TLrCustomRichEdit::ClearUndo()
{
    document()->clearUndoRedoStacks();
    FUndoNames.clear();
}

TUndoName TLrCustomRichEdit::GetUndoName() const
{
    if (!document()->isUndoAvailable())
        return unUnknown;
    const auto it = FUndoNames.find(document()->availableUndoSteps());
    return it == FUndoNames.end() ? unUnknown : it->second;
}

TUndoName TLrCustomRichEdit::GetRedoName() const
{
    if (!document()->isRedoAvailable())
        return unUnknown;
    // The step redo brings back is the first one made after those undo would take back.
    const auto it = FUndoNames.upper_bound(document()->availableUndoSteps());
    return it == FUndoNames.end() ? unUnknown : it->second;
}

void TLrCustomRichEdit::KeepOneUndoLevel()
{
    // Qt keeps any number of undo steps. With a limit of one, only the newest step stays: it is
    // moved to the redo stack while the older ones are dropped, and comes back.
    if (FUndoLimit != 1 || FTrimmingUndo || document()->availableUndoSteps() <= 1)
        return;
    FTrimmingUndo = true;
    document()->undo();
    document()->clearUndoRedoStacks(QTextDocument::UndoStack);
    QTextCursor at = textCursor();
    document()->redo(&at);
    setTextCursor(at);
    const TUndoName newest = FUndoNames.empty() ? unUnknown : FUndoNames.rbegin()->second;
    FUndoNames = {{document()->availableUndoSteps(), newest}};
    FTrimmingUndo = false;
}

void TLrCustomRichEdit::SetUndoLimit(int value)
{
    if (value == FUndoLimit)
        return;
    FUndoLimit = value;
    // Qt keeps any depth of undo; a limit of 0 turns undo off.
    document()->setUndoRedoEnabled(value > 0);
}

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

namespace {
// The width of the selection bar, the margin left of the text that selects lines.
constexpr int kSelectionBarWidth = 8;
} // namespace

void TLrCustomRichEdit::UpdateSelectionBar() { setViewportMargins(FSelectionBar ? kSelectionBarWidth : 0, 0, 0, 0); }

std::pair<int, int> TLrCustomRichEdit::LineRangeAt(int y) const
{
    // The display line at that height (the first or last one above or below the text), with its
    // end: the paragraph mark of a paragraph's last line.
    const int position = document()->documentLayout()->hitTest(
        QPointF(0, y + verticalScrollBar()->value()), Qt::FuzzyHit);
    const QTextBlock block = document()->findBlock(std::max(position, 0));
    if (!block.isValid())
        return {0, 0};
    const QTextLayout *layout = block.layout();
    const int offset = std::max(position, 0) - block.position();
    const QTextLine line = layout ? layout->lineForTextPosition(offset) : QTextLine();
    if (!line.isValid())
        return {block.position(), block.position() + block.length() - (block.next().isValid() ? 0 : 1)};
    const int start = block.position() + line.textStart();
    int end = start + line.textLength();
    if (line.lineNumber() == layout->lineCount() - 1 && block.next().isValid())
        end = block.position() + block.length();
    return {start, end};
}

void TLrCustomRichEdit::SelectBarLines(int y)
{
    const auto line = LineRangeAt(y);
    QTextCursor c(document());
    if (line.first >= FBarAnchor.first) {
        c.setPosition(FBarAnchor.first);
        c.setPosition(line.second, QTextCursor::KeepAnchor);
    } else {
        c.setPosition(FBarAnchor.second);
        c.setPosition(line.first, QTextCursor::KeepAnchor);
    }
    setTextCursor(c);
}

bool TLrCustomRichEdit::event(QEvent *e)
{
    // Events on the margin reach the field itself, not its text area.
    if (FSelectionBar && (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseMove
                          || e->type() == QEvent::MouseButtonRelease || e->type() == QEvent::MouseButtonDblClick)) {
        auto *m = static_cast<QMouseEvent *>(e);
        const QPoint at = m->position().toPoint();
        const QRect area = viewport()->geometry();
        const bool inBar = at.x() < area.left() && at.x() >= area.left() - kSelectionBarWidth
            && at.y() >= area.top() && at.y() < area.bottom();
        const int y = at.y() - area.top();
        if ((e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonDblClick)
            && m->button() == Qt::LeftButton && inBar) {
            setFocus(Qt::MouseFocusReason);
            FBarAnchor = LineRangeAt(y);
            SelectBarLines(y);
            return true;
        }
        if (e->type() == QEvent::MouseMove && FBarAnchor.first >= 0 && (m->buttons() & Qt::LeftButton)) {
            SelectBarLines(std::clamp(y, 0, area.height() - 1));
            return true;
        }
        if (e->type() == QEvent::MouseButtonRelease && FBarAnchor.first >= 0) {
            FBarAnchor = {-1, -1};
            return true;
        }
    }
    return QTextEdit::event(e);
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
            insertPlain(c, plain);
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

void TLrCustomRichEdit::paintEvent(QPaintEvent *event)
{
    QTextEdit::paintEvent(event);
    // Qt draws one line under every underlined run: double underlines get their second one here.
    QPainter painter(viewport());
    const QPointF scroll(horizontalScrollBar()->value(), verticalScrollBar()->value());
    painter.translate(-scroll);
    DrawDoubleUnderlines(painter, *document(), QRectF(event->rect()).translated(scroll),
                         palette().color(QPalette::Text));
}

void TLrCustomRichEdit::NotifyClipboard(const QString &copied)
{
    // Called once this field's copy is on the clipboard: kept in mind with what it holds, for the
    // question the field asks when it closes.
    FClipboardObjects = int(copied.count(QChar::ObjectReplacementCharacter));
    FClipboardChars = int(copied.size()) - FClipboardObjects;
    FClipboardData = QGuiApplication::clipboard()->mimeData();
}

void TLrCustomRichEdit::copy()
{
    if (!textCursor().hasSelection())
        return;
    QTextEdit::copy();
    NotifyClipboard(GetSelText());
}

bool TLrCustomRichEdit::MayRemoveSelection(const QString &command)
{
    const auto sel = GetSelection();
    if (sel.first == sel.second || isReadOnly())
        return false;
    return !RangeIsProtected(sel.first, sel.second) || ProtectChange(command, sel.first, sel.second);
}

void TLrCustomRichEdit::cut()
{
    if (!MayRemoveSelection(QStringLiteral("Cut")))
        return;
    const QString copied = GetSelText();
    const TUndoName before = FPendingUndoName;
    FPendingUndoName = unCut;
    QTextEdit::cut();
    FPendingUndoName = before;
    NotifyClipboard(copied);
}

void TLrCustomRichEdit::ClearSelection()
{
    if (MayRemoveSelection(QStringLiteral("Clear")))
        textCursor().removeSelectedText();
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

bool TLrCustomRichEdit::canInsertFromMimeData(const QMimeData *source) const
{
    return source->hasFormat(QStringLiteral("text/rtf")) || source->hasFormat(QStringLiteral("application/rtf"))
        || QTextEdit::canInsertFromMimeData(source);
}

void TLrCustomRichEdit::insertFromMimeData(const QMimeData *source)
{
    // An empty clipboard (on X11 once the program that copied quits) pastes nothing; the text
    // control's own paste must never see it, it does not survive a clipboard without formats.
    if (!source || source->formats().isEmpty())
        return;
    const auto sel = GetSelection();
    if (RangeIsProtected(sel.first, sel.second) && !ProtectChange(QStringLiteral("Paste"), sel.first, sel.second))
        return;
    // A paste, or the drop of a drag that is one.
    const TUndoName before = FPendingUndoName;
    if (FPendingUndoName != unDragDrop)
        FPendingUndoName = unPaste;
    struct Restore {
        TUndoName &name, value;
        ~Restore() { name = value; }
    } restore{FPendingUndoName, before};
    QByteArray rtfData;
    if (!FPlainText) {
        for (const char *type : {"text/rtf", "application/rtf", "text/richtext"})
            if (source->hasFormat(QLatin1String(type))) {
                rtfData = source->data(QLatin1String(type));
                break;
            }
    }
    // The room MaxLength leaves once the selection is replaced.
    const int room = EffectiveMaxLength() - (document()->characterCount() - 1 - (sel.second - sel.first));
    if (room <= 0)
        return;
    if (!rtfData.isEmpty() && rtf::LooksLikeRtf(rtfData)) {
        QTextDocument probe;
        QTextCursor p(&probe);
        rtf::ReadRtf(rtfData, p);
        if (probe.characterCount() - 1 <= room) {
            QTextCursor c = textCursor();
            rtf::ReadRtf(rtfData, c);
            setTextCursor(c);
            return;
        }
        // Too long for the field: its text, cut to the room left.
        QTextCursor c = textCursor();
        c.beginEditBlock();
        c.removeSelectedText();
        insertPlain(c, probe.toPlainText().left(room));
        c.endEditBlock();
        setTextCursor(c);
        return;
    }
    if (source->hasImage() && !FPlainText && FAllowObjects) {
        // A pasted picture becomes an inline image, written as a PNG picture on saving.
        const QImage image = qvariant_cast<QImage>(source->imageData());
        if (!image.isNull()) {
            QTextImageFormat f;
            const QString name = QStringLiteral("quorvel-pasted:%1").arg(quintptr(image.cacheKey()));
            document()->addResource(QTextDocument::ImageResource, QUrl(name), image);
            f.setName(name);
            f.setWidth(image.width());
            f.setHeight(image.height());
            textCursor().insertImage(f);
            return;
        }
    }
    QString text;
    QTextDocumentFragment fragment;
    if (source->hasText()) {
        text = source->text();
    } else if (source->hasHtml()) {
        // HTML alone: as formatted text when it fits, else its text cut to the room left.
        fragment = QTextDocumentFragment::fromHtml(source->html(), document());
        text = fragment.toPlainText();
        if (FPlainText || !acceptRichText() || text.size() > room)
            fragment = QTextDocumentFragment();
    }
    // Nothing readable (only types this control does not know) pastes nothing.
    if (text.isEmpty())
        return;
    QTextCursor c = textCursor();
    c.beginEditBlock();
    c.removeSelectedText();
    if (!fragment.isEmpty())
        c.insertFragment(fragment);
    else
        insertPlain(c, text.left(room));
    c.endEditBlock();
    setTextCursor(c);
}

int TLrCustomRichEdit::PositionAt(const QPoint &point) const
{
    const QPointF docPoint = point + QPointF(horizontalScrollBar()->value(), verticalScrollBar()->value());
    return document()->documentLayout()->hitTest(docPoint, Qt::ExactHit);
}

std::pair<int, int> TLrCustomRichEdit::LinkRangeAt(int position) const
{
    if (position < 0 || position >= document()->characterCount() - 1)
        return {-1, -1};
    const QTextBlock block = document()->findBlock(position);
    // A link given by the text's own format: the run of characters with the same target.
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment f = it.fragment();
        if (position < f.position() || position >= f.position() + f.length())
            continue;
        const QTextCharFormat cf = f.charFormat();
        if (cf.isAnchor() || cf.boolProperty(rtf::PropLink)) {
            const QString href = cf.anchorHref();
            int start = f.position(), end = f.position() + f.length();
            for (auto j = block.begin(); !j.atEnd(); ++j) {
                const QTextFragment g = j.fragment();
                const QTextCharFormat gf = g.charFormat();
                const bool same = (gf.isAnchor() || gf.boolProperty(rtf::PropLink)) && gf.anchorHref() == href;
                if (same && g.position() + g.length() == start)
                    start = g.position();
            }
            for (auto j = block.begin(); !j.atEnd(); ++j) {
                const QTextFragment g = j.fragment();
                const QTextCharFormat gf = g.charFormat();
                const bool same = (gf.isAnchor() || gf.boolProperty(rtf::PropLink)) && gf.anchorHref() == href;
                if (same && g.position() == end)
                    end = g.position() + g.length();
            }
            return {start, end};
        }
    }
    if (!FAutoURLDetect)
        return {-1, -1};
    const QString text = block.text();
    const int offset = position - block.position();
    auto it = urlPattern().globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        const int start = int(m.capturedStart());
        const int length = trimmedUrlLength(text, start, int(m.capturedLength()));
        if (offset >= start && offset < start + length)
            return {block.position() + start, block.position() + start + length};
    }
    return {-1, -1};
}

QString TLrCustomRichEdit::LinkTarget(int startPos, int endPos) const
{
    // A link field names its target apart from the text it shows; the shown text may name
    // something else entirely. Its range is one run of the same target.
    const QTextBlock block = document()->findBlock(startPos);
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment f = it.fragment();
        if (startPos < f.position() || startPos >= f.position() + f.length())
            continue;
        const QTextCharFormat cf = f.charFormat();
        if (cf.isAnchor() && !cf.anchorHref().isEmpty())
            return cf.anchorHref();
        break;
    }
    return GetTextRange(startPos, endPos);
}

void TLrCustomRichEdit::mousePressEvent(QMouseEvent *event)
{
    FDragAnchor = -1;
    if (FWordSelection && event->button() == Qt::LeftButton && !(event->modifiers() & Qt::ShiftModifier)) {
        // A press inside the selection may start dragging it away: no word selection then.
        const int at = document()->documentLayout()->hitTest(
            event->position() + QPointF(horizontalScrollBar()->value(), verticalScrollBar()->value()), Qt::FuzzyHit);
        const auto sel = GetSelection();
        if (at >= 0 && !(sel.first != sel.second && at >= sel.first && at < sel.second))
            FDragAnchor = at;
    }
    const auto range = LinkRangeAt(PositionAt(event->pos()));
    if (range.first >= 0 && (event->button() == Qt::LeftButton || event->button() == Qt::RightButton)) {
        ClickRange = range;
        ClickButton = event->button() == Qt::LeftButton ? mbLeft : mbRight;
    }
    QTextEdit::mousePressEvent(event);
}

void TLrCustomRichEdit::mouseMoveEvent(QMouseEvent *event)
{
    QTextEdit::mouseMoveEvent(event);
    if (FDragAnchor >= 0 && (event->buttons() & Qt::LeftButton) && textCursor().hasSelection())
        SelectWholeWords(textCursor().position());
}

namespace {
// The word around position in text: letters, digits and the connecting marks, with the spaces
// that follow it; a run of other characters counts as one word.
std::pair<int, int> wordAround(const QTextDocument *document, int position)
{
    QTextCursor c(const_cast<QTextDocument *>(document));
    c.setPosition(position);
    c.movePosition(QTextCursor::StartOfWord);
    const int start = c.position();
    c.setPosition(position);
    c.movePosition(QTextCursor::EndOfWord);
    return {start, std::max(c.position(), position)};
}
} // namespace

void TLrCustomRichEdit::SelectWholeWords(int position)
{
    // Inside the word the drag began in, characters; past it, whole words from the one the drag
    // began in to the one it reached.
    const auto first = wordAround(document(), FDragAnchor);
    if (position >= first.first && position <= first.second)
        return;
    QTextCursor c(document());
    if (position > FDragAnchor) {
        c.setPosition(first.first);
        c.setPosition(wordAround(document(), position).second, QTextCursor::KeepAnchor);
    } else {
        c.setPosition(first.second);
        c.setPosition(wordAround(document(), position).first, QTextCursor::KeepAnchor);
    }
    setTextCursor(c);
}

void TLrCustomRichEdit::dropEvent(QDropEvent *event)
{
    const TUndoName before = FPendingUndoName;
    FPendingUndoName = unDragDrop;
    QTextEdit::dropEvent(event);
    FPendingUndoName = before;
}

void TLrCustomRichEdit::mouseReleaseEvent(QMouseEvent *event)
{
    FDragAnchor = -1;
    if (event->button() == Qt::LeftButton || event->button() == Qt::RightButton) {
        const auto range = LinkRangeAt(PositionAt(event->pos()));
        const TMouseButton button = event->button() == Qt::LeftButton ? mbLeft : mbRight;
        const auto pressed = ClickRange;
        const TMouseButton pressedButton = ClickButton;
        ClickRange = {-1, -1};
        if (range.first >= 0 && pressedButton == button && range == pressed) {
            QTextEdit::mouseReleaseEvent(event);
            URLClick(LinkTarget(range.first, range.second), button);
            return;
        }
    }
    QTextEdit::mouseReleaseEvent(event);
}

// ----- find, replace, print --------------------------------------------------------------------

int TLrCustomRichEdit::FindText(const QString &searchStr, int startPos, int length, TRichSearchTypes options)
{
    if (searchStr.isEmpty())
        return -1;
    const QString text = Text();
    const Qt::CaseSensitivity cs = options & stMatchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    auto wholeWordAt = [&](int i) {
        if (!(options & stWholeWord))
            return true;
        const bool before = i == 0 || !text.at(i - 1).isLetterOrNumber();
        const int e = i + int(searchStr.size());
        const bool after = e >= text.size() || !text.at(e).isLetterOrNumber();
        return before && after;
    };
    startPos = std::clamp(startPos, 0, int(text.size()));
    int found = -1;
    if (options & stBackward) {
        // Backward: the last match that ends at or before StartPos.
        int i = startPos - int(searchStr.size());
        while (i >= 0) {
            i = int(text.lastIndexOf(searchStr, i, cs));
            if (i < 0)
                break;
            if (wholeWordAt(i)) {
                found = i;
                break;
            }
            --i;
        }
    } else {
        const int end = std::min<qint64>(int(text.size()), qint64(startPos) + std::abs(qint64(length)));
        int i = startPos;
        while (i <= end - searchStr.size()) {
            i = int(text.indexOf(searchStr, i, cs));
            if (i < 0 || i + searchStr.size() > end)
                break;
            if (wholeWordAt(i)) {
                found = i;
                break;
            }
            ++i;
        }
    }
    if (found >= 0 && (options & stSetSelection))
        SetSelection(found, found + int(searchStr.size()), true);
    return found;
}

bool TLrCustomRichEdit::SearchStep(const QString &searchStr, bool down, TRichSearchTypes options, bool report)
{
    options |= stSetSelection;
    const auto sel = GetSelection();
    int startPos, length;
    if (down) {
        startPos = std::max(sel.first, sel.second);
        length = int(Text().size()) - startPos + 1;
        options &= ~stBackward;
    } else {
        options |= stBackward;
        startPos = std::min(sel.first, sel.second);
        length = startPos + 1;
    }
    const bool found = FindText(searchStr, startPos, length, options) >= 0;
    if (!found && report && OnTextNotFound)
        OnTextNotFound(this, searchStr);
    return found;
}

int TLrCustomRichEdit::ReplaceAll(const QString &searchStr, const QString &replaceStr, TRichSearchTypes options)
{
    int count = 0;
    {
        const TSuspendedHandler change(OnChange);
        const TSuspendedHandler selection(OnSelectionChange);
        while (SearchStep(searchStr, true, options, false)) {
            SetSelText(replaceStr);
            ++count;
        }
    }
    if (count > 0) {
        if (OnChange)
            OnChange(this);
        SelectionChange();
    } else if (OnTextNotFound) {
        OnTextNotFound(this, searchStr);
    }
    return count;
}

bool TLrCustomRichEdit::Replace(const QString &searchStr, const QString &replaceStr, TRichSearchTypes options)
{
    // The match the user sees selected (after Find Next) is the one replaced; with no match
    // selected, the next one after the selection is.
    const auto sel = GetSelection();
    const int selStart = std::min(sel.first, sel.second), selLength = std::abs(sel.second - sel.first);
    const TRichSearchTypes matchOnly = options & ~(stBackward | stSetSelection);
    const bool selectionIsMatch = selLength > 0 && selLength == int(searchStr.size())
        && FindText(searchStr, selStart, selLength, matchOnly) == selStart;
    if (!selectionIsMatch && !SearchStep(searchStr, true, options, true))
        return false;
    SetSelText(replaceStr);
    return true;
}

QRect TLrCustomRichEdit::PageRectTwips(int dpiX, int dpiY, QSize pagePixels) const
{
    dpiX = std::max(dpiX, 1);
    dpiY = std::max(dpiY, 1);
    if (PageRect.isEmpty())
        return QRect(QPoint(0, 0), QPoint(pagePixels.width() * 1440 / dpiX, pagePixels.height() * 1440 / dpiY));
    // PageRect holds the platform's (left, top, right, bottom); QRect's right() is one less.
    return QRect(QPoint(PageRect.left() * 1440 / dpiX, PageRect.top() * 1440 / dpiY),
                 QPoint((PageRect.right() + 1) * 1440 / dpiX, (PageRect.bottom() + 1) * 1440 / dpiY));
}

void TLrCustomRichEdit::Print(const QString &caption)
{
    QPrinter printer(QPrinter::HighResolution);
    PrintTo(printer, caption);
}

void TLrCustomRichEdit::PrintTo(QPrinter &printer, const QString &caption)
{
    printer.setDocName(caption);
    if (!PageRect.isEmpty()) {
        // PageRect is in printer pixels: it becomes the page's margins.
        const int dpi = std::max(1, printer.resolution());
        const QRect full = printer.pageLayout().fullRectPixels(dpi);
        auto points = [dpi](int pixels) { return std::max(0, pixels) * 72.0 / dpi; };
        printer.setPageMargins(QMarginsF(points(PageRect.left()), points(PageRect.top()),
                                         points(full.width() - PageRect.right()),
                                         points(full.height() - PageRect.bottom())),
                               QPageLayout::Point);
    }
    std::unique_ptr<QTextDocument> copy(document()->clone());
    PreparePrintCopy(*copy);
    copy->print(&printer);
}

QColor DisabledTextColour() { return QColor(128, 128, 128); }

void DrawDoubleUnderlines(QPainter &painter, const QTextDocument &document, const QRectF &clip,
                          const QColor &textColour)
{
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QTextLayout *layout = block.layout();
        if (!layout || !block.isVisible()
            || !document.documentLayout()->blockBoundingRect(block).intersects(clip))
            continue;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            const QTextCharFormat cf = f.charFormat();
            if (cf.intProperty(rtf::PropUnderlineType) != 3 || cf.boolProperty(rtf::PropHidden))
                continue;
            const QFontMetricsF metrics(cf.font(), painter.device());
            const qreal thickness = std::max<qreal>(1.0, metrics.lineWidth());
            QColor colour = cf.underlineColor();
            if (!colour.isValid())
                colour = cf.foreground().style() != Qt::NoBrush ? cf.foreground().color() : textColour;
            if (cf.boolProperty(rtf::PropDisabled))
                colour = DisabledTextColour();
            const int start = f.position() - block.position(), end = start + f.length();
            for (int i = 0; i < layout->lineCount(); ++i) {
                const QTextLine line = layout->lineAt(i);
                const int a = std::max(start, line.textStart());
                const int b = std::min(end, line.textStart() + line.textLength());
                if (a >= b)
                    continue;
                const qreal x1 = line.cursorToX(a), x2 = line.cursorToX(b);
                // The layout draws the first line at the underline position; the second lies
                // below it with a gap of two line widths between.
                const qreal y = layout->position().y() + line.y() + line.ascent() + metrics.underlinePos()
                    + 3 * thickness;
                painter.fillRect(QRectF(layout->position().x() + std::min(x1, x2), y, std::abs(x2 - x1), thickness),
                                 colour);
            }
        }
    }
}

void PreparePrintCopy(QTextDocument &document)
{
    // From the end, so that the positions still to visit stay where they were.
    std::vector<std::pair<int, int>> runs;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().boolProperty(rtf::PropHidden))
                runs.emplace_back(it.fragment().position(), it.fragment().position() + it.fragment().length());
    QTextCursor c(&document);
    for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
        c.setPosition(run->first);
        c.setPosition(run->second, QTextCursor::KeepAnchor);
        c.removeSelectedText();
    }
    // Disabled text is printed greyed, as the field shows it.
    std::vector<std::pair<int, int>> greyed;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().boolProperty(rtf::PropDisabled))
                greyed.emplace_back(it.fragment().position(), it.fragment().position() + it.fragment().length());
    QTextCharFormat grey;
    grey.setForeground(DisabledTextColour());
    for (const auto &run : greyed) {
        c.setPosition(run.first);
        c.setPosition(run.second, QTextCursor::KeepAnchor);
        c.mergeCharFormat(grey);
    }
}

// ----- find and replace dialogs ----------------------------------------------------------------

TRichFindDialog::TRichFindDialog(TLrCustomRichEdit *owner, bool replace) : QDialog(owner), FReplace(replace)
{
    setWindowTitle(replace ? QStringLiteral("Replace") : QStringLiteral("Find"));
    setModal(false);
    auto *grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Fi&nd what:"), this), 0, 0);
    FindEdit = new QLineEdit(this);
    grid->addWidget(FindEdit, 0, 1);
    int row = 1;
    if (replace) {
        grid->addWidget(new QLabel(QStringLiteral("Re&place with:"), this), 1, 0);
        ReplaceEdit = new QLineEdit(this);
        grid->addWidget(ReplaceEdit, 1, 1);
        row = 2;
    }
    WholeWord = new QCheckBox(QStringLiteral("Match &whole word only"), this);
    MatchCase = new QCheckBox(QStringLiteral("Match &case"), this);
    grid->addWidget(WholeWord, row, 0, 1, 2);
    grid->addWidget(MatchCase, row + 1, 0, 1, 2);
    auto *up = new QRadioButton(QStringLiteral("&Up"), this);
    DirectionDown = new QRadioButton(QStringLiteral("&Down"), this);
    DirectionDown->setChecked(true);
    grid->addWidget(up, row + 2, 0);
    grid->addWidget(DirectionDown, row + 2, 1);
    auto *findNext = new QPushButton(QStringLiteral("&Find Next"), this);
    findNext->setDefault(true);
    grid->addWidget(findNext, 0, 2);
    connect(findNext, &QPushButton::clicked, this, [this, owner] { owner->DialogSearchStep(this, true, true); });
    if (replace) {
        auto *one = new QPushButton(QStringLiteral("&Replace"), this);
        auto *all = new QPushButton(QStringLiteral("Replace &All"), this);
        grid->addWidget(one, 1, 2);
        grid->addWidget(all, 2, 2);
        connect(one, &QPushButton::clicked, this, [this, owner] { owner->Replace(FindText(), ReplaceText(), Options()); });
        connect(all, &QPushButton::clicked, this, [this, owner] { owner->ReplaceAll(FindText(), ReplaceText(), Options()); });
    }
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    grid->addWidget(cancel, replace ? 3 : 1, 2);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(this, &QDialog::finished, this, [this, owner] { owner->CloseFindDialog(this); });
}

QString TRichFindDialog::FindText() const { return FindEdit->text(); }
void TRichFindDialog::SetFindText(const QString &text) { FindEdit->setText(text); }
QString TRichFindDialog::ReplaceText() const { return ReplaceEdit ? ReplaceEdit->text() : QString(); }
void TRichFindDialog::SetReplaceText(const QString &text)
{
    if (ReplaceEdit)
        ReplaceEdit->setText(text);
}
bool TRichFindDialog::Down() const { return DirectionDown->isChecked(); }

TRichSearchTypes TRichFindDialog::Options() const
{
    TRichSearchTypes options = 0;
    if (MatchCase->isChecked())
        options |= stMatchCase;
    if (WholeWord->isChecked())
        options |= stWholeWord;
    return options;
}

TRichFindDialog *TLrCustomRichEdit::FindDialog(const QString &searchStr)
{
    if (!FFindDialog) {
        FFindDialog = new TRichFindDialog(this, false);
        if (FReplaceDialog)
            FFindDialog->SetFindText(FReplaceDialog->FindText());
    }
    if (!searchStr.isEmpty())
        FFindDialog->SetFindText(searchStr);
    FFindDialog->show();
    return FFindDialog;
}

TRichFindDialog *TLrCustomRichEdit::ReplaceDialog(const QString &searchStr, const QString &replaceStr)
{
    if (!FReplaceDialog) {
        FReplaceDialog = new TRichFindDialog(this, true);
        if (FFindDialog)
            FReplaceDialog->SetFindText(FFindDialog->FindText());
    }
    if (!searchStr.isEmpty())
        FReplaceDialog->SetFindText(searchStr);
    if (!replaceStr.isEmpty())
        FReplaceDialog->SetReplaceText(replaceStr);
    FReplaceDialog->show();
    return FReplaceDialog;
}

bool TLrCustomRichEdit::GetCanFindNext() const
{
    return FLastFindDialog && !FLastFindDialog->FindText().isEmpty();
}

bool TLrCustomRichEdit::FindNext()
{
    if (!GetCanFindNext())
        return false;
    return DialogSearchStep(FLastFindDialog, false, true);
}

bool TLrCustomRichEdit::DialogSearchStep(TRichFindDialog *dialog, bool moveDialog, bool report)
{
    const QString text = dialog->FindText();
    const bool found = SearchStep(text, dialog->Down(), dialog->Options(), false);
    if (!text.isEmpty())
        FLastFindDialog = dialog;
    if (found && moveDialog && dialog->isVisible()) {
        // Move the dialog off the match: below it when there is room, else above it.
        const QRect match = cursorRect().translated(viewport()->mapToGlobal(QPoint(0, 0)));
        const QRect screen = window()->screen() ? window()->screen()->availableGeometry() : QRect();
        QRect frame = dialog->frameGeometry();
        if (frame.intersects(match.adjusted(0, 0, 0, 20))) {
            if (match.top() + 40 + frame.height() <= screen.bottom())
                frame.moveTop(match.top() + 40);
            else
                frame.moveBottom(match.top() - 1);
            dialog->move(frame.topLeft());
        }
    }
    if (!found && report)
        TextNotFound(dialog);
    return found;
}

void TLrCustomRichEdit::TextNotFound(TRichFindDialog *dialog)
{
    if (OnTextNotFound)
        OnTextNotFound(this, dialog->FindText());
}

void TLrCustomRichEdit::CloseFindDialog(TRichFindDialog *dialog)
{
    if (OnCloseFindDialog)
        OnCloseFindDialog(this, dialog);
}
