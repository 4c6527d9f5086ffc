#pragma once
// Properties that rich text carries in a QTextDocument beyond what Qt's formats name. The RTF
// reader sets them and the writer reads them back, so a document keeps them across a save.
#include <QTextFormat>

namespace rtf {

enum CharProperty {
    // Font character set (int, 0..255) of the run; chooses the code page of its 8-bit text.
    PropCharset = QTextFormat::UserProperty + 1,
    // Underline kind as the rich edit control names it: 1 solid, 2 word, 3 double, 4 dotted, 5 wave.
    PropUnderlineType,
    // Raised (positive) or lowered (negative) baseline offset in half-points.
    PropOffset,
    PropProtected,
    PropHidden,
    PropDisabled,
    PropRevAuthor,
    // The link effect (text the control treats as a link, with or without a target).
    PropLink,
    // Bytes of a {\pict} or {\object} group read from a file, written back unchanged.
    PropRawGroup,
    // 1 for a kept {\object} group, 0 or absent for a picture.
    PropIsObject,
};

enum BlockProperty {
    // Line spacing rule 0..5 (single, one and a half, double, at least, exactly, multiple) and
    // its spacing value in twips (for "multiple": twentieths of a line).
    PropLineSpacingRule = QTextFormat::UserProperty + 40,
    PropLineSpacing,
    // Numbering style word of a numbered paragraph and the first number.
    PropNumberingStyle,
    PropNumberingStart,
    // Table effect bits of a paragraph (0x4000 cell, 0x8000 cell end, both: row).
    PropTableEffects,
    // The numbering tab in twips and all 32 tab positions in twips (positions past the tab count
    // are kept as the control keeps them).
    PropNumberingTab,
    PropTabArray,
};

// Lengths: the document uses pixels at 96 per inch, 15 twips each.
inline constexpr double kTwipsPerPixel = 15.0;

} // namespace rtf
