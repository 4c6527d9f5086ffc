/*
 * Keeps the kind of the active field and the six button states, and turns each toolbar action into
 * at most one TFormatChange. Show sets both from the field's formatting; until it has run with a
 * field, clicks and choices yield nothing. Click updates the states itself, while the two box
 * choices leave them alone. Writing the change into the field is left to the caller.
 */
#include "notes/FormatToolbarRules.h"

#include <algorithm>

namespace {

TButtonStatus pressedIf(bool on) { return on ? bsPressed : bsUnpressedOK; }

// The 0 for an alignment button is what Click uses to tell the two groups of buttons apart.
TFontStyles styleOf(TFormatButton button)
{
    switch (button) {
    case fbBold: return fsBold;
    case fbItalic: return fsItalic;
    case fbUnderline: return fsUnderline;
    default: return 0;
    }
}

} // namespace

const std::array<int, 16> &TFormatToolbarRules::FontSizes()
{
    static const std::array<int, 16> sizes{8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};
    return sizes;
}

// The index doubles as the entry's position in the size box, which is filled from FontSizes() in
// the same order: 12 gives 4, 13 gives -1.
int TFormatToolbarRules::SizeIndex(int points)
{
    const auto &sizes = FontSizes();
    const auto found = std::find(sizes.begin(), sizes.end(), points);
    return found == sizes.end() ? -1 : int(found - sizes.begin());
}

std::optional<int> TFormatToolbarRules::ListedSize(const std::string &text)
{
    // Exactly an entry's text: "12" is, "012", "12pt" and "" are not.
    for (int size : FontSizes())
        if (text == std::to_string(size))
            return size;
    return std::nullopt;
}

void TFormatToolbarRules::Show(TFormatTarget target, const TFieldFormat &format)
{
    FTarget = target;
    if (target == TFormatTarget::None) {
        FStates.fill(bsUnpressedNO);
        return;
    }
    FStates[fbBold] = pressedIf(format.Style & fsBold);
    FStates[fbItalic] = pressedIf(format.Style & fsItalic);
    FStates[fbUnderline] = pressedIf(format.Style & fsUnderline);
    if (target == TFormatTarget::HeaderField) {
        FStates[fbLeft] = FStates[fbCenter] = FStates[fbRight] = bsUnpressedNO;
        return;
    }
    // Justified matches none of the three, so all become bsUnpressedOK: none looks pressed, yet
    // each can be clicked.
    FStates[fbLeft] = pressedIf(format.Alignment == TFormatAlignment::Left);
    FStates[fbCenter] = pressedIf(format.Alignment == TFormatAlignment::Center);
    FStates[fbRight] = pressedIf(format.Alignment == TFormatAlignment::Right);
}

std::optional<TFormatChange> TFormatToolbarRules::Click(TFormatButton button)
{
    if (FTarget == TFormatTarget::None || FStates[button] == bsUnpressedNO)
        return std::nullopt;
    TFormatChange change;
    if (const TFontStyles style = styleOf(button)) {
        // The new state is stored first and StyleOn read from it: a pressed bold button becomes
        // bsUnpressedOK and the change switches fsBold off.
        FStates[button] = FStates[button] == bsPressed ? bsUnpressedOK : bsPressed;
        change.Style = style;
        change.StyleOn = FStates[button] == bsPressed;
        return change;
    }
    // The three act as one group. Clicking the button already pressed leaves it pressed and still
    // returns a change with its alignment.
    for (TFormatButton b : {fbLeft, fbCenter, fbRight})
        FStates[b] = b == button ? bsPressed : bsUnpressedOK;
    change.Alignment = button == fbLeft     ? TFormatAlignment::Left
                       : button == fbCenter ? TFormatAlignment::Center
                                            : TFormatAlignment::Right;
    return change;
}

std::optional<TFormatChange> TFormatToolbarRules::ChooseFontName(const std::string &name) const
{
    if (FTarget == TFormatTarget::None || name.empty())
        return std::nullopt;
    TFormatChange change;
    change.FontName = name;
    return change;
}

std::optional<TFormatChange> TFormatToolbarRules::ChooseSize(const std::string &text) const
{
    // The text must match a list entry exactly, so "13" yields no change even with a field active.
    const std::optional<int> size = ListedSize(text);
    if (FTarget == TFormatTarget::None || !size)
        return std::nullopt;
    TFormatChange change;
    change.Size = size;
    return change;
}
