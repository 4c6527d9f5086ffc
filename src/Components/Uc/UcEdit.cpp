/*
 * Adds wide text, UTF-16 selection handling and a selectable mask character to QLineEdit. Text
 * goes in and out as WideString, while selection calls are clamped to the text held. Masking works
 * through a small proxy style that answers one style hint, and the edit owns that style.
 */
#include "Components/Uc/UcEdit.h"

#include <QProxyStyle>

#include <algorithm>

namespace {

// Draws the edit's chosen mask character in place of the style's own.
class PasswordCharStyle : public QProxyStyle {
public:
    explicit PasswordCharStyle(WideChar ch) : FChar(ch) {}
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == SH_LineEdit_PasswordCharacter)
            return FChar;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }

private:
    WideChar FChar;
};

} // namespace

TUcCustomEdit::TUcCustomEdit(QWidget *owner) : QLineEdit(owner) {}

TUcCustomEdit::~TUcCustomEdit()
{
    if (FPasswordStyle) {
        // A widget does not own the style set on it, so the style is detached first and then
        // deleted here.
        setStyle(nullptr);
        delete FPasswordStyle;
    }
}

WideString TUcCustomEdit::GetText() const { return QStringToWide(text()); }

void TUcCustomEdit::SetText(const WideString &text)
{
    const QString value = WideToQString(text);
    // Setting equal text would still move the cursor to the end and drop the undo history, so it
    // is skipped.
    if (value != this->text())
        setText(value);
}

int TUcCustomEdit::GetSelStart() const { return hasSelectedText() ? selectionStart() : cursorPosition(); }

void TUcCustomEdit::SetSelStart(int start)
{
    deselect();
    setCursorPosition(std::clamp(start, 0, static_cast<int>(text().size())));
}

int TUcCustomEdit::GetSelLength() const { return hasSelectedText() ? selectionLength() : 0; }

void TUcCustomEdit::SetSelLength(int length)
{
    const int start = GetSelStart();
    // A length past the end is cut: start 3 and length 10 in a 5-character text select 2; a
    // negative length selects nothing.
    const int end = std::clamp(start + std::max(length, 0), start, static_cast<int>(text().size()));
    setSelection(start, end - start);
}

WideString TUcCustomEdit::GetSelText() const { return QStringToWide(selectedText()); }

void TUcCustomEdit::SetSelText(const WideString &text) { insert(WideToQString(text)); }

char TUcCustomEdit::NarrowPasswordChar(WideChar value) { return value <= 255 ? static_cast<char>(value) : '*'; }

void TUcCustomEdit::SetPasswordChar(WideChar value)
{
    if (value == FPasswordChar)
        return;
    FPasswordChar = value;
    // The style's character is fixed at construction, so a new mask needs a new style.
    if (FPasswordStyle) {
        setStyle(nullptr);
        delete FPasswordStyle;
        FPasswordStyle = nullptr;
    }
    if (value == 0) {
        setEchoMode(Normal);
        return;
    }
    FPasswordStyle = new PasswordCharStyle(value);
    setStyle(FPasswordStyle);
    setEchoMode(Password);
    update();
}
