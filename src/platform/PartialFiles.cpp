#include "platform/PartialFiles.h"

#include "platform/OwnFiles.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cctype>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace PartialFiles {

namespace {

bool endsWith(const std::string &s, const std::string &tail)
{
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// A save's partial file: this lead, a random mark of this many lowercase hexadecimal digits, a
// dot, and the target's name with ".tmp" after it.
constexpr const char *SaveLead = "~$~";
constexpr size_t SaveMarkDigits = 16;

bool isSaveName(const std::string &name)
{
    const size_t lead = std::strlen(SaveLead), dot = lead + SaveMarkDigits;
    if (name.size() <= dot + 1 + 8 || name.compare(0, lead, SaveLead) != 0 || name[dot] != '.' || !endsWith(name, ".kiv.tmp"))
        return false;
    return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(lead), name.begin() + static_cast<std::ptrdiff_t>(dot),
                       [](unsigned char c) { return std::isdigit(c) != 0 || (c >= 'a' && c <= 'f'); });
}

} // namespace

std::string SaveName(const std::string &target)
{
    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string name = target.substr(folder.size());
    std::string candidate;
    for (int attempt = 0; attempt < 100; ++attempt) {
        char mark[SaveMarkDigits + 1];
        std::snprintf(mark, sizeof mark, "%016llx",
                      static_cast<unsigned long long>(QRandomGenerator::global()->generate64()));
        candidate = folder + SaveLead + mark + "." + name + ".tmp";
        struct stat st {};
        if (::lstat(candidate.c_str(), &st) != 0 && errno == ENOENT)
            break;
    }
    return candidate;
}

bool IsPartialName(const std::string &name)
{
    if (name.rfind("~$", 0) == 0)
        return isSaveName(name);
    if (name.size() < 3 || name[0] != '.' || !endsWith(name, ".part"))
        return false;
    if (name.rfind(".~", 0) == 0)
        return name.size() > 2 + 5;
    // ".<name>.<number>.part"
    const std::string stem = name.substr(1, name.size() - 1 - 5);
    const size_t dot = stem.rfind('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == stem.size())
        return false;
    return std::all_of(stem.begin() + static_cast<std::ptrdiff_t>(dot) + 1, stem.end(),
                       [](unsigned char c) { return std::isdigit(c) != 0; });
}

Lock::Lock(const std::string &path)
{
    // A cleaner may remove the file between its creation here and the lock; a lock on a file
    // that has no name any more is let go and taken again on a new one.
    for (int attempt = 0; attempt < 10; ++attempt) {
        const int fd = OwnFiles::Take(path, 0644);
        if (fd < 0)
            return;
        struct stat st {};
        if (::flock(fd, LOCK_EX) == 0 && ::fstat(fd, &st) == 0 && st.st_nlink > 0) {
            FFd = fd;
            return;
        }
        ::close(fd);
    }
}

Lock::~Lock()
{
    if (FFd >= 0)
        ::close(FFd);
}

int RemoveStale(const std::string &folder)
{
    const std::string base = folder.empty() ? std::string("./") : (folder.back() == '/' ? folder : folder + "/");
    DIR *dir = OwnFiles::OpenFolder(base);
    if (!dir)
        return 0;
    int removed = 0;
    while (const dirent *e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (!IsPartialName(name))
            continue;
        const std::string path = base + name;
        // Only a regular file of this user (OwnFiles::Open checks it) that no writer locks, and
        // that is still the one under that name: another user's file is none of ours, however it
        // is named.
        const int fd = OwnFiles::Open(path, O_RDONLY);
        if (fd < 0)
            continue;
        struct stat held {}, named {};
        if (::fstat(fd, &held) == 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0
            && OwnFiles::Stat(path, &named, false) == 0 && named.st_ino == held.st_ino && named.st_dev == held.st_dev
            && OwnFiles::Remove(path))
            ++removed;
        ::close(fd);
    }
    ::closedir(dir);
    return removed;
}

} // namespace PartialFiles
