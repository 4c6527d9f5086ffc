#pragma once
// Section titles and names are stored as 8-bit text in the lecture file's own code page,
// Windows-1252 (so "€", "Œ", "š" and the typographic quotes keep their places). This unit turns
// them into text for the screen, UTF-8 for Vorbis comments and the ticker, and back, and holds
// the rule every stored name follows, typed or imported.
#include <QString>

#include <cstdint>
#include <string>

namespace TitleCodePage {

inline constexpr uint32_t CodePage = 1252;

// The stored bytes of a text; a character Windows-1252 has no place for becomes "?", and the
// characters so replaced are listed once each in *unstorable.
std::string FromText(const QString &text, QString *unstorable = nullptr);
QString ToText(const std::string &bytes);
std::string ToUtf8(const std::string &bytes);
std::string FromUtf8(const std::string &utf8);
// A name as it is stored: "|" and "%" (the title's separators) and control characters (a CR
// would end the title early) become blanks.
std::string CleanName(const std::string &bytes);

} // namespace TitleCodePage
