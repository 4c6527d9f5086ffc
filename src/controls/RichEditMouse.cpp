// The rich edit under the mouse: the selection bar that selects whole lines, whole words while
// a drag passes beyond the word it began in, and clicks on links.
#include "controls/LrRichEdit.h"

#include "controls/RichEditText.h"
#include "controls/rtf/RtfFormat.h"

#include <QAbstractTextDocumentLayout>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>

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
    auto it = richedit::UrlPattern().globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        const int start = int(m.capturedStart());
        const int length = richedit::TrimmedUrlLength(text, start, int(m.capturedLength()));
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
