#pragma once
// Small routines of the main unit: menu captions without their accelerator marks, the paths of
// the shell's special folders, and the help keys of the dialogs.
#include <string>

class QKeyEvent;

// The text with every "&" removed.
std::string StripAmpersands(const std::string &text);
// The folder's path as the shell gives it, or the empty text when it has none.
std::string GetShellFolderPath(int csidl);
// As GetShellFolderPath, but the folder is created when it is missing.
std::string GetSpecialFolderPath(int csidl);
// F1, F11 and Alt+H open the help pages kept in programFolder; true when the key was one of them.
bool OpenHelpOnKey(const QKeyEvent *event, const std::string &programFolder);
