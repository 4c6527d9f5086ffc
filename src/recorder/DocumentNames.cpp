/*
 * Builds and checks lecture file names as plain strings, without touching the disk itself. Whether
 * a name is taken is asked through a callback, so callers decide what counts as taken.
 * RecoverableName picks a usable name and RecoveredName can then mark it as recovered.
 */
#include "recorder/DocumentNames.h"

#include <cstdio>

#include "base/SysUtils.h"

namespace DocumentNames {

std::string DefaultFileName(const std::string &folder, double now, const ExistsFn &exists)
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
    DecodeDate(now, year, month, day);
    DecodeTime(now, hour, minute, second, msec);
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%02d-%02d-%04d %02d-%02d", day, month, year, hour, minute);
    const std::string base = folder + "Untitled " + stamp;
    std::string name = base + ".kiv";
    // The plain name is tried first; with it and "(2)" taken, the result ends in "(3).kiv".
    for (int n = 2; exists(name) && n <= 65535; ++n)
        name = base + "(" + std::to_string(n) + ").kiv";
    return name;
}

std::string ProposedSaveName(const std::string &currentName, const std::string &course)
{
    const std::string folder = ExtractFilePath(currentName);
    const std::string file = ExtractFileName(currentName);
    if (file.rfind("Untitled", 0) != 0 || Trim(course).empty())
        return currentName;
    std::string clean = course;
    // The unsigned cast keeps bytes of UTF-8 letters, negative in a signed char, from counting as
    // control characters.
    for (char &c : clean)
        if (c == '/' || static_cast<unsigned char>(c) < 0x20)
            c = ' ';
    // "Untitled" is 8 characters long, so "Untitled x.kiv" with the course "Physics" becomes
    // "Physics x.kiv".
    return folder + clean + file.substr(8);
}

std::string WithKivExtension(const std::string &path)
{
    const std::string file = ExtractFileName(path);
    const auto dot = file.rfind('.');
    if (dot == std::string::npos)
        return path + ".kiv";
    // For "a/b.tar.kiv" this keeps 11 - 9 + 5 = 7 characters, "a/b.tar", so dots in folder names
    // never matter.
    return path.substr(0, path.size() - file.size() + dot) + ".kiv";
}

namespace {
// The name without the extension of its file part.
std::string withoutExtension(const std::string &path)
{
    const std::string file = ExtractFileName(path);
    const auto dot = file.rfind('.');
    return dot == std::string::npos ? path : path.substr(0, path.size() - file.size() + dot);
}
} // namespace

std::string RecoverableName(const std::string &document, const std::string &fallback)
{
    // A name of dots alone (".", "..", ".kiv") would be a hidden file, or a folder.
    const std::string stem = ExtractFileName(withoutExtension(document));
    // An empty stem also fails here, since the search finds no character; fallback itself is not
    // checked.
    const bool plain = document.find('\0') == std::string::npos && stem.find_first_not_of('.') != std::string::npos;
    return WithKivExtension(plain ? document : fallback);
}

std::string RecoveredName(const std::string &name, const ExistsFn &taken)
{
    const std::string base = withoutExtension(name) + " (recovered";
    std::string candidate = base + ").kiv";
    for (int n = 2; taken(candidate) && n <= 65535; ++n)
        candidate = base + " " + std::to_string(n) + ").kiv";
    return candidate;
}

bool HasKivExtension(const std::string &path)
{
    // The size test comes first because size() - 3 would wrap around on a shorter path.
    return path.size() >= 3 && UpperCase(path.substr(path.size() - 3)) == "KIV";
}

} // namespace DocumentNames
