#pragma once
// The multi-line memo. Its text, positions and lines follow the classic edit control: a line
// break is CR LF and counts two positions, and the lines form a wide string list.
#include "Components/Uc/UcClasses.h"
#include "Components/Uc/UcControls.h"
#include "Components/Uc/UcSystem.h"

#include <QPlainTextEdit>

#include <memory>

class TUcCustomMemo;

// The memo's lines as a wide string list.
class TUcMemoStrings : public TUcStrings {
public:
    explicit TUcMemoStrings(TUcCustomMemo &memo) : FMemo(memo) {}

    // A missing line reads empty.
    WideString Get(int index) const override;
    // A trailing empty line after the last break is not counted.
    int GetCount() const override;
    void Clear() override;
    void Delete(int index) override;
    // At an existing line: the text and a break go before it. Past the last line: a break and
    // the text go after the line before, unless that line is empty or missing too.
    void Insert(int index, const WideString &s) override;
    // Replaces an existing line's text, keeping its break; a missing line is left alone.
    void Put(int index, const WideString &s) override;
    WideString GetTextStr() const override;
    // Breaks become CR LF; an equal text leaves the memo (and its undo) untouched.
    void SetTextStr(const WideString &text) override;

protected:
    void SetUpdateState(bool updating) override;

private:
    TUcCustomMemo &FMemo;
};

class TUcCustomMemo : public QPlainTextEdit {
public:
    explicit TUcCustomMemo(QWidget *owner = nullptr);
    ~TUcCustomMemo() override;

    // The whole text with CR LF breaks.
    WideString GetText() const;
    void SetText(const WideString &text);
    WideString GetHint() const { return UcControl_GetHint(this); }
    void SetHint(const WideString &hint) { UcControl_SetHint(this, hint); }

    TUcStrings &Lines() { return *FLines; }
    void SetLines(const TUcStrings &lines) { FLines->Assign(lines); }

    // Positions count UTF-16 units with two per line break.
    int GetSelStart() const;
    void SetSelStart(int start);
    int GetSelLength() const;
    void SetSelLength(int length);
    WideString GetSelText() const;
    void SetSelText(const WideString &text);

    // Where line Index starts, or -1 when there is no such line.
    int LineStart(int index) const;
    // The length of the line that starts at startPos (or of line Index when startPos is -1).
    int LineLength(int index, int startPos = -1) const;

    // Conversions between positions counted with CR LF and the document's own.
    int ToDocumentPos(int pos) const;
    int FromDocumentPos(int pos) const;

private:
    friend class TUcMemoStrings;
    void ReplaceRange(int start, int end, const WideString &text);

    std::unique_ptr<TUcMemoStrings> FLines;
};

class TUcMemo : public TUcCustomMemo {
public:
    using TUcCustomMemo::TUcCustomMemo;
};
