#pragma once
// Texts stored in a document's parts are in the ANSI code page; the fields hold Unicode.
#include <QString>
#include <string>

// Characters the code page cannot show become "?".
std::string AnsiFromQString(const QString &text);
QString QStringFromAnsi(const std::string &bytes);
