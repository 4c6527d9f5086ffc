#pragma once
// Code-page conversion for rich text: RTF names its 8-bit text by Windows code page (from
// \ansicpg, \fcharset or \cpg); these routines decode and encode such bytes through iconv.
#include <QByteArray>
#include <QString>

namespace rtf {

// The Windows code page of a font character set number; 0 when the set has none of its own
// (DEFAULT_CHARSET 1 and unknown numbers), so that the document's code page applies.
int CodePageOfCharset(int charset);

// True for code pages where a lead byte introduces a two-byte character.
bool IsDoubleByteCodePage(int codePage);

// Decodes bytes of a code page; undecodable bytes become U+FFFD. Unknown pages decode as 1252.
QString DecodeCodePage(const QByteArray &bytes, int codePage);

// Encodes one UTF-16 character (no surrogates) in a code page. Returns false when the page
// cannot represent it exactly.
bool EncodeCharInCodePage(char16_t ch, int codePage, QByteArray &out);

} // namespace rtf
