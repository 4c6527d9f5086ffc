/*
 * Answers questions about free space, write permission and file versions, and replaces files
 * whole. Free space, read-only locations and priority go through a replaceable backend kept under
 * a mutex; the replace check, the atomic write and the stamp bypass it, so a substituted backend
 * does not affect them. Failures come back as return values, and the atomic write also preserves
 * errno for its caller.
 */
#include "Files.h"

#include "platform/OwnFiles.h"

#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

// Drops one trailing component at a time until stat succeeds: with only /media present,
// /media/x/new becomes /media/x and then /media. Searching from the second-last character skips a
// trailing slash; a relative path that runs out of slashes ends at the current folder.
std::string nearestExisting(std::string path)
{
    struct stat st {};
    while (!path.empty() && ::stat(path.c_str(), &st) != 0) {
        const auto slash = path.find_last_of('/', path.size() > 1 ? path.size() - 2 : 0);
        if (slash == std::string::npos)
            return ".";
        path = slash == 0 ? "/" : path.substr(0, slash);
    }
    return path.empty() ? "." : path;
}

class RealFiles : public FilesBackend {
public:
    int64_t FreeSpace(const std::string &path) override
    {
        struct statvfs vfs {};
        if (::statvfs(nearestExisting(path).c_str(), &vfs) != 0)
            return -1;
        // f_bavail leaves out blocks reserved for the superuser and counts in units of f_frsize:
        // 1000 blocks of 4096 bytes give 4,096,000.
        return static_cast<int64_t>(vfs.f_bavail) * static_cast<int64_t>(vfs.f_frsize);
    }

    bool IsReadOnlyLocation(const std::string &path) override
    {
        const std::string existing = nearestExisting(path);
        struct statvfs vfs {};
        if (::statvfs(existing.c_str(), &vfs) == 0 && (vfs.f_flag & ST_RDONLY))
            return true;
        struct stat st {};
        // For an existing file its folder is tested, since a replacement is created and renamed
        // there.
        const std::string folder = (::stat(existing.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
                                       ? existing
                                       : existing.substr(0, existing.find_last_of('/') + 1);
        return ::access(folder.empty() ? "." : folder.c_str(), W_OK) != 0;
    }

    void SetHighPriority(bool high) override
    {
        // Raising the priority needs privileges most users lack; lowering back always works.
        (void)::setpriority(PRIO_PROCESS, 0, high ? -10 : 0);
    }
};

std::mutex backendMutex;
std::shared_ptr<FilesBackend> &backend()
{
    static std::shared_ptr<FilesBackend> b = std::make_shared<RealFiles>();
    return b;
}

// Hands out a counted reference, so the call itself runs outside the lock and the backend survives
// being replaced meanwhile.
std::shared_ptr<FilesBackend> currentBackend()
{
    std::lock_guard lock(backendMutex);
    return backend();
}

} // namespace

namespace Files {

std::shared_ptr<FilesBackend> SetBackend(std::shared_ptr<FilesBackend> b)
{
    std::lock_guard lock(backendMutex);
    auto old = backend();
    backend() = b ? std::move(b) : std::make_shared<RealFiles>();
    return old;
}

int64_t FreeSpace(const std::string &path) { return currentBackend()->FreeSpace(path); }
bool IsReadOnlyLocation(const std::string &path) { return currentBackend()->IsReadOnlyLocation(path); }
void SetHighPriority(bool high) { currentBackend()->SetHighPriority(high); }

bool MayReplace(const std::string &path)
{
    struct stat st {};
    if (OwnFiles::Stat(path, &st) != 0)
        return errno == ENOENT;
    if (::geteuid() == 0)
        return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
    return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

bool WriteFileAtomically(const std::string &path, const std::string &data)
{
    // The temporary is made as every other of the program's own: under a free name beside path,
    // as a file of this user's own. Something else under the first choice of name (a link, a
    // folder, another user's file) is left alone and stops nothing.
    const std::string temp = OwnFiles::FreeName(path + ".tmp~" + std::to_string(::getpid()));
    const int fd = OwnFiles::Create(temp, 0600);
    if (fd < 0) {
        // A create that made the file and then failed (emptying it) leaves nothing behind.
        const int err = errno;
        OwnFiles::Remove(temp);
        errno = err;
        return false;
    }
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = OwnFiles::Write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        // A write that takes nothing without an error is reported as a full disk, which also keeps
        // the loop from spinning.
        if (n <= 0) {
            const int err = n < 0 ? errno : ENOSPC;
            ::close(fd);
            OwnFiles::Remove(temp);
            errno = err;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    // The data must reach the disk before the rename, or a crash could leave path naming
    // incomplete contents. EINVAL means this file does not support syncing and is tolerated.
    if (OwnFiles::Sync(fd) != 0 && errno != EINVAL) {
        const int err = errno;
        ::close(fd);
        OwnFiles::Remove(temp);
        errno = err;
        return false;
    }
    // close may report a late write error; the rename is then skipped and the old file stays.
    if (::close(fd) != 0 || !OwnFiles::Rename(temp, path)) {
        const int err = errno;
        OwnFiles::Remove(temp);
        errno = err;
        return false;
    }
    // The new name lasts once the folder is on the disk.
    const size_t slash = path.rfind('/');
    OwnFiles::SyncFolder(slash == std::string::npos ? std::string() : path.substr(0, slash + 1));
    return true;
}

std::optional<Stamp> StampOf(const std::string &path)
{
    struct stat st {};
    if (OwnFiles::Stat(path, &st) != 0)
        return std::nullopt;
    // Filled by position, so the order must follow the fields of Stamp; swapped times would still
    // compile.
    return Stamp{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino), static_cast<int64_t>(st.st_size),
                 static_cast<int64_t>(st.st_mtim.tv_sec), static_cast<int64_t>(st.st_mtim.tv_nsec),
                 static_cast<int64_t>(st.st_ctim.tv_sec), static_cast<int64_t>(st.st_ctim.tv_nsec)};
}

} // namespace Files
