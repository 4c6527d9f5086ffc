#pragma once
// The rules of the notes' formatting toolbar, without any window: which of its three states each
// of the six buttons shows for the formatting at the caret of the active notes field, what a
// click on a button or a choice in the two boxes does to those states, and the one change each of
// them writes into the field.
//
// Each control writes only its own attribute: bold over a selection of several fonts and sizes
// keeps them (and their colours), the name box writes only the name, the size box only the size,
// and a paragraph's alignment changes only by an alignment button, so a fully justified paragraph
// stays justified when a word of it is made bold.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "base/Graphics.h"

enum TButtonStatus : uint8_t { bsPressed, bsUnpressedOK, bsUnpressedNO };

// The six buttons, in the order of their states and pictures.
enum TFormatButton : uint8_t { fbBold, fbItalic, fbUnderline, fbLeft, fbCenter, fbRight };
inline constexpr int FormatButtonCount = 6;

// The kind of the active field: none yet, one of the four single-line header fields (one font for
// the whole field), or the digest or the notes (attributes of the selection and paragraphs).
enum class TFormatTarget : uint8_t { None, HeaderField, RichText };

enum class TFormatAlignment : uint8_t { Left, Center, Right, Justified };

// The formatting at the caret, or of a selection's first character, of the active field.
struct TFieldFormat {
    std::string FontName;
    int Size = 0; // points
    TFontStyles Style = 0;
    TFormatAlignment Alignment = TFormatAlignment::Left; // rich text only
};

// The one attribute a control writes into the active field.
struct TFormatChange {
    std::optional<std::string> FontName;
    std::optional<int> Size;
    TFontStyles Style = 0; // fsBold, fsItalic or fsUnderline switched to StyleOn; 0 for none
    bool StyleOn = false;
    std::optional<TFormatAlignment> Alignment;
};

class TFormatToolbarRules {
public:
    // The name box shows this font while no field has been entered.
    static constexpr const char *NoFieldFontName = "Arial";
    // The entries of the size box, in order.
    static const std::array<int, 16> &FontSizes();
    // The size box's entry for a size; -1 when the list has none.
    static int SizeIndex(int points);
    // The size a text of the size box names when it is one of the entries; none otherwise.
    static std::optional<int> ListedSize(const std::string &text);

    // Shows the active field's formatting: with no field every button is unusable; a header
    // field shows its styles with the alignment buttons unusable; rich text shows the styles and
    // presses the button of the paragraph's alignment (none for justified text).
    void Show(TFormatTarget target, const TFieldFormat &format);

    // A click on a button: the change to write, or none when the button is unusable. Bold,
    // italic and underline toggle; an alignment button becomes (or stays) the pressed one.
    std::optional<TFormatChange> Click(TFormatButton button);
    // A font name chosen in the name box; none with no field or no name.
    std::optional<TFormatChange> ChooseFontName(const std::string &name) const;
    // A size chosen or typed in the size box; none with no field or when the text is not one of
    // the list's entries.
    std::optional<TFormatChange> ChooseSize(const std::string &text) const;

    TButtonStatus State(TFormatButton button) const { return FStates[button]; }
    void SetState(TFormatButton button, TButtonStatus state) { FStates[button] = state; }
    TFormatTarget Target() const { return FTarget; }

private:
    TFormatTarget FTarget = TFormatTarget::None;
    std::array<TButtonStatus, FormatButtonCount> FStates{bsUnpressedNO, bsUnpressedNO, bsUnpressedNO,
                                                         bsUnpressedNO, bsUnpressedNO, bsUnpressedNO};
};
