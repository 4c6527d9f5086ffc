// The rich edit and the clipboard: copy, cut and delete of the selection (protected text
// refused unless allowed), and pasting or dropping RTF, pictures and text within MaxLength.
#include "controls/LrRichEdit.h"

#include "controls/RichEditText.h"
#include "controls/rtf/RtfReader.h"

#include <QClipboard>
#include <QDropEvent>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QUrl>

bool TLrCustomRichEdit::GetCanPaste() const { return canPaste(); }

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
        richedit::InsertPlain(c, probe.toPlainText().left(room));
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
        richedit::InsertPlain(c, text.left(room));
    c.endEditBlock();
    setTextCursor(c);
}

void TLrCustomRichEdit::dropEvent(QDropEvent *event)
{
    const TUndoName before = FPendingUndoName;
    FPendingUndoName = unDragDrop;
    QTextEdit::dropEvent(event);
    FPendingUndoName = before;
}
