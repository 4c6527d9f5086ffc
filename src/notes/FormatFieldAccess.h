#pragma once
// Reads the formatting the toolbar shows from a notes field and writes one toolbar change into it:
// a header field (a line edit) has one font for the whole field; the digest and the notes (rich
// edits) take the change on the selection, or on the text typed next when nothing is selected,
// and the alignment on the selected paragraphs.
#include "base/Graphics.h"
#include "notes/FormatToolbarRules.h"

#include <cstdint>

class QLineEdit;
class TLrRichEdit;

TFieldFormat ReadFieldFormat(const QLineEdit &field);
TFieldFormat ReadFieldFormat(const TLrRichEdit &field);

void WriteFieldFormat(QLineEdit &field, const TFormatChange &change);
// Text typed next (an empty selection) also takes the default charset and colour of the notes;
// a selection keeps the charsets and colours it has.
void WriteFieldFormat(TLrRichEdit &field, const TFormatChange &change, uint8_t defaultCharset, TColor defaultColor);
