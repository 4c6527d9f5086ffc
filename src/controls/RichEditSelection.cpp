// The rich edit's selection and lines: setting, reading and replacing the selection, the
// display lines in character positions, and the word at the caret.
#include "controls/LrRichEdit.h"

#include "controls/RichEditText.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>

// Setters, getters and line queries here all work in document positions, with the widget's text
// cursor holding the selection. Writes to the selection end in SetSelection, which clamps them,
// and reads go through GetSelection, which returns the lower position first. The line methods rest
// on LineStarts, an ascending list built anew for each call, so no line cache can go stale after
// an edit. SetSelText also depends on LinesUpdating, the flag ReplaceRange raises while Lines
// changes the text.
void TLrCustomRichEdit::SetSelection(int startPos, int endPos, bool scrollCaret)
{
    // The count includes the final paragraph mark, so the last valid position is one less: "abc"
    // counts 4 and gives 3.
    const int last = document()->characterCount() - 1;
    // A negative end selects to the end of the text, as the control does.
    if (endPos < 0)
        endPos = last;
    startPos = std::clamp(startPos, 0, last);
    endPos = std::clamp(endPos, 0, last);
    QTextCursor c(document());
    c.setPosition(startPos);
    // The caret lands on endPos, so a start above the end gives a backward selection, which
    // GetSelection still reports in ascending order.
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
    // Protected text is replaced only if ProtectChange agrees; a refusal leaves text, selection
    // and undo history untouched.
    if (RangeIsProtected(s.first, s.second) && !ProtectChange(QStringLiteral("ReplaceSel"), s.first, s.second))
        return;
    // The replacement is a step undo takes back only with more than one undo level and outside
    // Lines. Otherwise it is not undoable, and the older steps go with it: their positions no
    // longer fit the text.
    const bool undoable = FUndoLimit > 1 && !LinesUpdating;
    if (!undoable) {
        // Turning undo off also empties the document's own undo stack, so the list of names is
        // cleared with it.
        document()->setUndoRedoEnabled(false);
        FUndoNames.clear();
    }
    QTextCursor c = textCursor();
    const int start = c.selectionStart();
    c.beginEditBlock();
    c.removeSelectedText();
    // Read after the removal, so the new text takes the format in force at the insertion point.
    const QTextCharFormat f = c.charFormat();
    richedit::InsertPlain(c, text, &f);
    c.endEditBlock();
    if (!undoable)
        document()->setUndoRedoEnabled(FUndoLimit > 0);
    // Selects the inserted text, from the old start to where the cursor stopped.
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
    // The end is clamped against the clamped start, so a reversed range yields an empty string.
    endPos = std::clamp(endPos, startPos, int(text.size()));
    return text.mid(startPos, endPos - startPos);
}

std::vector<int> TLrCustomRichEdit::LineStarts() const
{
    std::vector<int> starts;
    for (QTextBlock b = document()->begin(); b.isValid(); b = b.next()) {
        const QTextLayout *layout = b.layout();
        // Wrapped paragraphs give one start for each display line; one without a layout, or not
        // yet laid out, counts as a single line.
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
    // A negative number means the line where the selection starts.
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
    // The end leaves out the paragraph mark. A wrapped line ends earlier, where the next display
    // line starts, hence the minimum below.
    int end = block.position() + block.length() - 1;
    if (size_t(line + 1) < starts.size())
        end = std::min(end, starts[size_t(line + 1)]);
    return end - start;
}

QPoint TLrCustomRichEdit::GetCaretPos() const
{
    const int cpMax = GetSelection().second;
    const int line = LineFromChar(cpMax);
    // x is the column within the line and y the line number, both counted from 0.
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
    // The end of the text counts as a delimiter, so a caret behind the last letter still finds its
    // word.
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
    // If only delimiters lie to the left, start has run back to 0 and returns to the caret here,
    // which gives an empty word.
    while (start < text.size() && isDelimiter(start) && start < p)
        ++start;
    int end = p;
    while (end < text.size() && !isDelimiter(end))
        ++end;
    QString word = text.mid(start, std::max(0, end - start));
    // With the caret on the second of two spaces after "foo", the range is "foo" and one space;
    // trimming leaves "foo".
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
    // An embedded object occupies one replacement character in the text, so objects and real
    // characters are counted apart.
    const int objects = int(s.count(QChar::ObjectReplacementCharacter));
    const int chars = int(s.size()) - objects;
    if (chars > 0) result |= stText;
    if (chars > 1) result |= stMultiChar;
    if (objects > 0) result |= stObject;
    if (objects > 1) result |= stMultiObject;
    return result;
}
