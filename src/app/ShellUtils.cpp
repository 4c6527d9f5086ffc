#include "ShellUtils.h"

#include "platform/Shell.h"

std::string StripAmpersands(const std::string &text)
{
    std::string result;
    result.reserve(text.size());
    for (char c : text)
        if (c != '&')
            result += c;
    return result;
}

std::string GetShellFolderPath(int csidl) { return Shell::FolderPath(csidl, false); }

std::string GetSpecialFolderPath(int csidl) { return Shell::FolderPath(csidl, true); }
