#pragma once
// The character sets a font setting names (the class library's charset numbers, kept in
// DefaultFont.Charset) and the scripts the font dialog offers: the script name the settings
// dialog shows for a charset, and the charset a chosen writing system stands for.
#include <QFontDatabase>
#include <QString>
#include <cstdint>
#include <optional>

// The script name of a charset ("Western", "Cyrillic", ...); empty for a number without one.
QString CharsetScriptName(uint8_t charset);
// The writing system a font must support for the charset; none for the charsets that are no
// script of their own (default, OEM, Mac).
std::optional<QFontDatabase::WritingSystem> CharsetWritingSystem(uint8_t charset);
// The charset a writing system chosen in the font dialog stands for; none for "Any" and for
// writing systems without a charset (the charset then stays as it was).
std::optional<uint8_t> WritingSystemCharset(QFontDatabase::WritingSystem system);
// What the "Script:" label shows for a font: its charset's script name when the family
// supports that script, else "Default".
QString FontScriptLabel(const QString &family, uint8_t charset);
