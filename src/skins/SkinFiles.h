#pragma once
// Files of a skin set. Skin definitions name their files in mixed case ("KIVA.BMP", "delM.bmp"),
// so every lookup ignores case.
#include <QPoint>
#include <array>
#include <string>
#include <vector>

// True when path names a regular file (after symbolic links). Paths a setting or a skin names are
// read only then: opening a FIFO or a device blocks, or never ends.
bool IsRegularFile(const std::string &path);

// The path of the file in folder (ending in "/") whose name equals name without regard to case;
// the exact name when it exists; otherwise folder + name (which does not exist).
std::string FindFileNoCase(const std::string &folder, const std::string &name);

// The skin sets of a program folder: the names of the "Skin/*.set" files (without ".set"),
// sorted, each only when its folder holds a KIVA.bmp.
std::vector<std::string> FindSkinSets(const std::string &programFolder);

// The main window's outline: 53 corners of a 641 x 461 rectangle with stepped corners, closed by
// repeating the first point. The information window copies it.
inline constexpr int DefaultOutlinePointCount = 53;
extern const std::array<QPoint, DefaultOutlinePointCount> DefaultWindowOutline;

// The title image's link when the user set none: the program's home page.
inline constexpr const char *DefaultUserURL = "https://www.quorvel.org/";
// The maker's short name: the title image's hint, and the logo setting meaning "the skin's own".
inline constexpr const char *MakerShortName = "Morvanta";
