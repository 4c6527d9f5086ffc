#include "Components/Uc/UcMemo.h"

#include "Components/Uc/UcSysUtils.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace {

// The document holds a break as one block separator: CR LF and lone CR or LF become LF.
QString ToDocumentText(const WideString &text) { return WideToQString(UcAdjustLineBreaks(text, tlbsLF)); }

} // namespace

WideString TUcMemoStrings::Get(int index) const
{
    // A missing line has length 0 as well, so it leaves here just as an empty one does.
    if (FMemo.LineLength(index) == 0)
        return {};
    return QStringToWide(FMemo.document()->findBlockByNumber(index).text());
}

int TUcMemoStrings::GetCount() const
{
    const QTextDocument *doc = FMemo.document();
    int count = doc->blockCount();
    // A block's length includes its separator, so 1 means empty: "a", CR LF has two blocks but
    // counts one line, and an empty memo counts none.
    if (doc->lastBlock().length() <= 1)
        --count;
    return count;
}

void TUcMemoStrings::Clear() { FMemo.clear(); }

void TUcMemoStrings::Delete(int index)
{
    const int start = FMemo.LineStart(index);
    if (start < 0)
        return;
    // Ending at the next line's start takes the break along. The last line has no next one, so
    // only its text goes and the break before it stays.
    int end = FMemo.LineStart(index + 1);
    if (end < 0)
        end = start + FMemo.LineLength(index, start);
    FMemo.ReplaceRange(start, end, {});
}

void TUcMemoStrings::Insert(int index, const WideString &s)
{
    if (index < 0)
        return;
    const int start = FMemo.LineStart(index);
    if (start >= 0) {
        FMemo.ReplaceRange(start, start, s + u"\r\n");
        return;
    }
    // When the line before is missing too, this is -1; LineLength then looks the line up itself,
    // fails again and gives 0.
    const int previous = FMemo.LineStart(index - 1);
    const int length = FMemo.LineLength(index - 1, previous);
    if (length == 0)
        return;
    FMemo.ReplaceRange(previous + length, previous + length, u"\r\n" + s);
}

void TUcMemoStrings::Put(int index, const WideString &s)
{
    const int start = FMemo.LineStart(index);
    if (start < 0)
        return;
    FMemo.ReplaceRange(start, start + FMemo.LineLength(index, start), s);
}

WideString TUcMemoStrings::GetTextStr() const { return FMemo.GetText(); }

void TUcMemoStrings::SetTextStr(const WideString &text)
{
    // The memo's text has CR LF breaks, so the new text must have them before the comparison;
    // otherwise lone LFs would make equal texts look different.
    const WideString value = UcAdjustLineBreaks(text, tlbsCRLF);
    if (value != GetTextStr())
        FMemo.SetText(value);
}

void TUcMemoStrings::SetUpdateState(bool updating) { FMemo.setUpdatesEnabled(!updating); }

TUcCustomMemo::TUcCustomMemo(QWidget *owner) : QPlainTextEdit(owner), FLines(std::make_unique<TUcMemoStrings>(*this)) {}

TUcCustomMemo::~TUcCustomMemo() = default;

WideString TUcCustomMemo::GetText() const
{
    WideString text;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        if (block != document()->begin())
            text += u"\r\n";
        text += QStringToWide(block.text());
    }
    return text;
}

void TUcCustomMemo::SetText(const WideString &text)
{
    if (text != GetText())
        setPlainText(ToDocumentText(text));
}

// A position between CR and LF goes to the end of its line, and one past the text to the end of
// the last line. In "ab", CR LF, "cd", position 3 gives 2 and position 4, the "c", gives 3.
int TUcCustomMemo::ToDocumentPos(int pos) const
{
    int memoStart = 0;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        const int length = block.length() - 1;
        if (pos <= memoStart + length + 1 || !block.next().isValid())
            return block.position() + std::clamp(pos - memoStart, 0, length);
        memoStart += length + 2;
    }
    return 0;
}

int TUcCustomMemo::FromDocumentPos(int pos) const
{
    // Every block before the one holding pos adds one position for its two-unit break.
    return pos + document()->findBlock(pos).blockNumber();
}

int TUcCustomMemo::LineStart(int index) const
{
    if (index < 0 || index >= document()->blockCount())
        return -1;
    return FromDocumentPos(document()->findBlockByNumber(index).position());
}

int TUcCustomMemo::LineLength(int index, int startPos) const
{
    if (startPos == -1)
        startPos = LineStart(index);
    if (startPos < 0)
        return 0;
    // The block holding the position is measured, so any position inside the line gives the whole
    // line's length, without its separator.
    return document()->findBlock(ToDocumentPos(startPos)).length() - 1;
}

int TUcCustomMemo::GetSelStart() const { return FromDocumentPos(textCursor().selectionStart()); }

void TUcCustomMemo::SetSelStart(int start)
{
    QTextCursor cursor = textCursor();
    // Moving without KeepAnchor drops the selection, so the start must be set before the length.
    cursor.setPosition(ToDocumentPos(std::max(start, 0)));
    setTextCursor(cursor);
}

int TUcCustomMemo::GetSelLength() const
{
    const QTextCursor cursor = textCursor();
    // Each end is converted by itself, so a break inside counts two: all of "ab", CR LF, "cd" runs
    // from 0 to 5 in the document and gives 6.
    return FromDocumentPos(cursor.selectionEnd()) - FromDocumentPos(cursor.selectionStart());
}

void TUcCustomMemo::SetSelLength(int length)
{
    const int start = GetSelStart();
    QTextCursor cursor = textCursor();
    cursor.setPosition(ToDocumentPos(start));
    cursor.setPosition(ToDocumentPos(start + std::max(length, 0)), QTextCursor::KeepAnchor);
    setTextCursor(cursor);
}

WideString TUcCustomMemo::GetSelText() const { return GetText().substr(GetSelStart(), GetSelLength()); }

void TUcCustomMemo::SetSelText(const WideString &text)
{
    const int start = GetSelStart();
    ReplaceRange(start, start + GetSelLength(), text);
}

void TUcCustomMemo::ReplaceRange(int start, int end, const WideString &text)
{
    QTextCursor cursor(document());
    cursor.setPosition(ToDocumentPos(start));
    cursor.setPosition(ToDocumentPos(end), QTextCursor::KeepAnchor);
    cursor.insertText(ToDocumentText(text));
    // The cursor now stands behind the inserted text with nothing selected, so edits made through
    // the string list move the memo's caret too.
    setTextCursor(cursor);
}
