#pragma once
// The single-line edit with wide text, wide selection positions and a wide password character.
#include "Components/Uc/UcControls.h"
#include "Components/Uc/UcSystem.h"

#include <QLineEdit>

class QProxyStyle;

class TUcCustomEdit : public QLineEdit {
public:
    explicit TUcCustomEdit(QWidget *owner = nullptr);
    ~TUcCustomEdit() override;

    WideString GetText() const;
    void SetText(const WideString &text);
    WideString GetHint() const { return UcControl_GetHint(this); }
    void SetHint(const WideString &hint) { UcControl_SetHint(this, hint); }

    // Positions count UTF-16 units; setting the start collapses the selection there.
    int GetSelStart() const;
    void SetSelStart(int start);
    int GetSelLength() const;
    void SetSelLength(int length);
    WideString GetSelText() const;
    void SetSelText(const WideString &text);

    // 0 shows the text; any other character masks every character of it.
    WideChar GetPasswordChar() const { return FPasswordChar; }
    void SetPasswordChar(WideChar value);
    // The 8-bit form of the password character: itself up to 255, else "*".
    static char NarrowPasswordChar(WideChar value);

private:
    WideChar FPasswordChar = 0;
    QProxyStyle *FPasswordStyle = nullptr;
};

class TUcEdit : public TUcCustomEdit {
public:
    using TUcCustomEdit::TUcCustomEdit;
};
