#pragma once
// Small routines of the main unit: menu captions without their accelerator marks, and the paths
// of the shell's special folders.
#include <string>

// The text with every "&" removed.
std::string StripAmpersands(const std::string &text);
// The folder's path as the shell gives it, or the empty text when it has none.
std::string GetShellFolderPath(int csidl);
// As GetShellFolderPath, but the folder is created when it is missing.
std::string GetSpecialFolderPath(int csidl);
