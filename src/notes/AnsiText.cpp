/*
 * Converts between Qt text and ANSI bytes, going through wide strings.
 */
#include "AnsiText.h"

#include "Components/Uc/UcSystem.h"

std::string AnsiFromQString(const QString &text) { return WideToAnsi(QStringToWide(text)); }

QString QStringFromAnsi(const std::string &bytes) { return WideToQString(AnsiToWide(bytes)); }
