#pragma once
// Where the settings live in the store.
#include <string>

// "Software\Morvanta\Quorvel"
std::string ProgramKeyPath();
// "Software\Morvanta\Quorvel\<version>"
std::string SettingsKeyPath(const std::string &version);
// The start-with-login key and value name.
inline constexpr const char *RunKeyPath = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr const char *RunValueName = "KIV";
