#pragma once
// How the settings dialog shows a sound device's name in a control of limited width: without a
// parenthesised suffix, and cut to "first characters..." when still too wide.
#include <QString>
#include <functional>

// The name as shown: cut at its last "(" and trimmed; then, while wider than width (as measured
// by textWidth), its first length - 4 characters followed by "...". The cutting stops once
// nothing but "..." is left, so a control too narrow for any text ends the loop.
QString ShortenDeviceName(const QString &name, int width, const std::function<int(const QString &)> &textWidth);
