/*
 * Makes folders with mode 0700. Make() also takes a folder that already exists, so it judges what
 * lies under the name afterwards, while MakeUnique() always gets a fresh one from mkdtemp.
 */
#include "PrivateFolder.h"

#include "platform/FolderAccess.h"
#include "platform/HeldFolder.h"

#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace PrivateFolder {

bool Make(const std::string &path)
{
    if (path.empty())
        return false;
    std::string folder = path;
    // With a slash left at the end, absolutePath() would name the folder itself and mkpath would
    // create it with the default mode. "/a/b/" becomes "/a/b", whose parent is "/a"; a lone "/"
    // stays.
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    const QString parent = QFileInfo(QString::fromStdString(folder)).absolutePath();
    QDir().mkpath(parent);
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    // Judged on the folder itself (no link at its name), opened and checked to be the one named,
    // by its mode and its access-control list.
    struct stat named {}, opened {};
    if (OwnFiles::Stat(folder, &named, false) != 0 || !S_ISDIR(named.st_mode))
        return false;
    const int fd = OwnFiles::FolderFd(folder);
    const bool alone = fd >= 0 && ::fstat(fd, &opened) == 0 && opened.st_dev == named.st_dev && opened.st_ino == named.st_ino &&
                       FolderAccess::Private(fd);
    if (fd >= 0)
        ::close(fd);
    return alone;
}

std::string MakeUnique(const std::string &parent, const std::string &prefix)
{
    std::string pattern = parent;
    if (pattern.empty() || pattern.back() != '/')
        pattern += '/';
    pattern += prefix + "XXXXXX";
    // mkdtemp writes the chosen letters over the six X in place, so it needs a writable buffer
    // with a closing zero.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (!::mkdtemp(name.data()))
        return {};
    return std::string(name.data());
}

} // namespace PrivateFolder
