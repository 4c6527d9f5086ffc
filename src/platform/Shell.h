#pragma once
// The desktop shell: special folders, the temporary folder and opening links or files. Tests
// replace the opener to record what would have been opened.
#include <functional>
#include <string>

namespace Shell {

// Folder numbers the program asks for, numbered as the shell numbers them.
inline constexpr int CSIDL_DESKTOP = 0x0000;
inline constexpr int CSIDL_PERSONAL = 0x0005;
inline constexpr int CSIDL_MYMUSIC = 0x000d;
inline constexpr int CSIDL_DESKTOPDIRECTORY = 0x0010;
inline constexpr int CSIDL_APPDATA = 0x001a;
inline constexpr int CSIDL_LOCAL_APPDATA = 0x001c;
inline constexpr int CSIDL_MYPICTURES = 0x0027;

// The folder's path without a trailing "/", or the empty text for a number without a counterpart.
// With create set, a missing folder is made first (the empty text when that fails).
std::string FolderPath(int csidl, bool create);
// The temporary folder, ending in "/".
std::string TempPath();

// Opens an http, https or mailto link, or an existing local file, with the desktop's handler.
// Anything else is refused, and so are files the desktop would run (executables, launchers). A
// mail link is handed over with its addresses, subject and body only. Returns false when
// refused or when nothing could open it.
// A target that is not refused is reported to ended, when given, with whether it was opened: at
// once when no opener could be started, else when the desktop's opener (xdg-open) has ended,
// through the event loop. That opener ends in failure when the desktop has no program for the
// target, or the program it started failed.
using OpenEnded = std::function<void(bool opened)>;
bool Open(const std::string &target, OpenEnded ended = {});
// Replaces the opener (nullptr restores the desktop's); returns nothing.
void SetOpener(std::function<bool(const std::string &)> opener);

} // namespace Shell
