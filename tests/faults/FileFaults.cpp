// The C library's file calls, defined in the test program so that they come first in the
// dynamic linker's search: while armed, a call on a watched file is counted and, at the chosen
// index, fails or ends the process (see FileFaults.h). The real call is found with
// dlsym(RTLD_NEXT), which also reaches a sanitizer's own interceptor where one is linked.
// The C library's inline checking wrappers would define open and openat themselves.
#undef _FORTIFY_SOURCE
#include "FileFaults.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {

enum class Mode { Count, Eio, Enospc, Kill };

struct State {
    std::mutex lock;
    std::atomic<bool> armed{false};
    Mode mode = Mode::Count;
    long at = 0;
    bool injected = false;
    std::vector<std::string> folders;
    std::vector<FileFaults::Operation> counted;
};

State &state()
{
    static State *s = new State; // never destroyed: calls come until the very end
    return *s;
}

// Descriptors opened on watched files, and the path each was opened on.
constexpr int kMaxFd = 4096;
std::atomic<bool> watchedFd[kMaxFd];
std::string fdPath[kMaxFd];

template <typename F> F real(const char *name)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

// The folder a descriptor stands for, through /proc.
std::string folderOf(int dirfd)
{
    if (dirfd == AT_FDCWD) {
        char cwd[4096];
        return ::getcwd(cwd, sizeof cwd) ? std::string(cwd) : std::string();
    }
    char link[64], target[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", dirfd);
    const ssize_t n = ::readlink(link, target, sizeof target - 1);
    return n > 0 ? std::string(target, static_cast<size_t>(n)) : std::string();
}

std::string absolute(int dirfd, const char *path)
{
    if (!path)
        return {};
    if (path[0] == '/')
        return path;
    return folderOf(dirfd) + "/" + path;
}

bool watchedPath(const std::string &path)
{
    for (const std::string &f : state().folders)
        if (path.size() > f.size() && path.compare(0, f.size(), f) == 0 && path[f.size()] == '/')
            return true;
    return false;
}

// Counts a call on a watched file; true when it must fail (errno set). A kill ends here.
bool fault(const char *kind, const std::string &path)
{
    State &s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    if (!s.armed)
        return false;
    s.counted.push_back({kind, path});
    if (s.mode == Mode::Count || static_cast<long>(s.counted.size()) != s.at)
        return false;
    s.injected = true;
    if (s.mode == Mode::Kill) {
        ::raise(SIGKILL);
        ::_exit(137);
    }
    errno = s.mode == Mode::Eio ? EIO : ENOSPC;
    return true;
}

bool faultPath(const char *kind, int dirfd, const char *path)
{
    if (!state().armed)
        return false;
    const std::string full = absolute(dirfd, path);
    return watchedPath(full) && fault(kind, full);
}

bool faultFd(const char *kind, int fd)
{
    if (!state().armed || fd < 0 || fd >= kMaxFd || !watchedFd[fd])
        return false;
    return fault(kind, fdPath[fd]);
}

void noteOpened(int fd, int dirfd, const char *path)
{
    if (fd < 0 || fd >= kMaxFd)
        return;
    const std::string full = absolute(dirfd, path);
    const bool watched = !state().folders.empty() && watchedPath(full);
    if (watched)
        fdPath[fd] = full;
    watchedFd[fd] = watched;
}

// A descriptor made from another (dup, fcntl) stands for the same file.
void noteDuplicated(int from, int to)
{
    if (to < 0 || to >= kMaxFd)
        return;
    const bool watched = from >= 0 && from < kMaxFd && watchedFd[from];
    if (watched)
        fdPath[to] = fdPath[from];
    watchedFd[to] = watched;
}

int openCommon(int dirfd, const char *path, int flags, mode_t mode)
{
    if (faultPath("open", dirfd, path))
        return -1;
    using At = int (*)(int, const char *, int, ...);
    static At openat64Real = real<At>("openat64");
    const int fd = openat64Real(dirfd, path, flags, mode);
    noteOpened(fd, dirfd, path);
    return fd;
}

mode_t modeArg(int flags, va_list &args)
{
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? static_cast<mode_t>(va_arg(args, int)) : 0;
}

} // namespace

namespace FileFaults {

void Arm()
{
    State &s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    s.folders.clear();
    const char *dirs = std::getenv("QUORVEL_FAULT_DIRS");
    for (std::string rest = dirs ? dirs : ""; !rest.empty();) {
        const size_t colon = rest.find(':');
        std::string folder = rest.substr(0, colon);
        char resolved[PATH_MAX];
        if (::realpath(folder.c_str(), resolved))
            folder = resolved;
        if (!folder.empty())
            s.folders.push_back(folder);
        rest = colon == std::string::npos ? std::string() : rest.substr(colon + 1);
    }
    const std::string mode = std::getenv("QUORVEL_FAULT_MODE") ? std::getenv("QUORVEL_FAULT_MODE") : "count";
    s.mode = mode == "eio" ? Mode::Eio : mode == "enospc" ? Mode::Enospc : mode == "kill" ? Mode::Kill : Mode::Count;
    s.at = std::getenv("QUORVEL_FAULT_AT") ? std::atol(std::getenv("QUORVEL_FAULT_AT")) : 0;
    s.counted.clear();
    s.injected = false;
    // Descriptors opened before arming on watched files count from now on as well.
    for (int fd = 0; fd < kMaxFd; ++fd) {
        const std::string path = folderOf(fd);
        bool watched = false;
        for (const std::string &f : s.folders)
            watched = watched || (path.size() > f.size() && path.compare(0, f.size(), f) == 0 && path[f.size()] == '/');
        if (watched)
            fdPath[fd] = path;
        watchedFd[fd] = watched;
    }
    s.armed = true;
}

void Disarm() { state().armed = false; }

std::vector<Operation> Counted()
{
    std::lock_guard<std::mutex> guard(state().lock);
    return state().counted;
}

bool Injected()
{
    std::lock_guard<std::mutex> guard(state().lock);
    return state().injected;
}

} // namespace FileFaults

// ---- the C library's names ----
extern "C" {

int open(const char *path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeArg(flags, args);
    va_end(args);
    return openCommon(AT_FDCWD, path, flags, mode);
}

int open64(const char *path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeArg(flags, args);
    va_end(args);
    return openCommon(AT_FDCWD, path, flags, mode);
}

int openat(int dirfd, const char *path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeArg(flags, args);
    va_end(args);
    return openCommon(dirfd, path, flags, mode);
}

int openat64(int dirfd, const char *path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeArg(flags, args);
    va_end(args);
    return openCommon(dirfd, path, flags, mode);
}

int __open_2(const char *path, int flags) { return openCommon(AT_FDCWD, path, flags, 0); }
int __open64_2(const char *path, int flags) { return openCommon(AT_FDCWD, path, flags, 0); }
int __openat_2(int dirfd, const char *path, int flags) { return openCommon(dirfd, path, flags, 0); }
int __openat64_2(int dirfd, const char *path, int flags) { return openCommon(dirfd, path, flags, 0); }

int creat(const char *path, mode_t mode) { return openCommon(AT_FDCWD, path, O_CREAT | O_WRONLY | O_TRUNC, mode); }
int creat64(const char *path, mode_t mode) { return openCommon(AT_FDCWD, path, O_CREAT | O_WRONLY | O_TRUNC, mode); }

int close(int fd)
{
    static auto closeReal = real<int (*)(int)>("close");
    if (fd >= 0 && fd < kMaxFd)
        watchedFd[fd] = false;
    return closeReal(fd);
}

int dup(int fd)
{
    static auto dupReal = real<int (*)(int)>("dup");
    const int copy = dupReal(fd);
    noteDuplicated(fd, copy);
    return copy;
}

int dup2(int fd, int to)
{
    static auto dup2Real = real<int (*)(int, int)>("dup2");
    const int copy = dup2Real(fd, to);
    noteDuplicated(fd, copy);
    return copy;
}

int dup3(int fd, int to, int flags)
{
    static auto dup3Real = real<int (*)(int, int, int)>("dup3");
    const int copy = dup3Real(fd, to, flags);
    noteDuplicated(fd, copy);
    return copy;
}

// The argument, when there is one, is passed on as the C library reads it: one word.
int fcntlCommon(const char *name, int fd, int cmd, void *arg)
{
    using Fcntl = int (*)(int, int, ...);
    static Fcntl fcntlReal = real<Fcntl>("fcntl");
    static Fcntl fcntl64Real = real<Fcntl>("fcntl64");
    const Fcntl call = std::strcmp(name, "fcntl64") == 0 && fcntl64Real ? fcntl64Real : fcntlReal;
    const int result = call(fd, cmd, arg);
    if (cmd == F_DUPFD || cmd == F_DUPFD_CLOEXEC)
        noteDuplicated(fd, result);
    return result;
}

int fcntl(int fd, int cmd, ...)
{
    va_list args;
    va_start(args, cmd);
    void *arg = va_arg(args, void *);
    va_end(args);
    return fcntlCommon("fcntl", fd, cmd, arg);
}

int fcntl64(int fd, int cmd, ...)
{
    va_list args;
    va_start(args, cmd);
    void *arg = va_arg(args, void *);
    va_end(args);
    return fcntlCommon("fcntl64", fd, cmd, arg);
}

ssize_t write(int fd, const void *buffer, size_t count)
{
    static auto writeReal = real<ssize_t (*)(int, const void *, size_t)>("write");
    if (faultFd("write", fd))
        return -1;
    return writeReal(fd, buffer, count);
}

ssize_t writev(int fd, const struct iovec *iov, int count)
{
    static auto writevReal = real<ssize_t (*)(int, const struct iovec *, int)>("writev");
    if (faultFd("write", fd))
        return -1;
    return writevReal(fd, iov, count);
}

ssize_t pwrite(int fd, const void *buffer, size_t count, off_t offset)
{
    static auto pwriteReal = real<ssize_t (*)(int, const void *, size_t, off_t)>("pwrite");
    if (faultFd("write", fd))
        return -1;
    return pwriteReal(fd, buffer, count, offset);
}

ssize_t pwrite64(int fd, const void *buffer, size_t count, off64_t offset)
{
    static auto pwriteReal = real<ssize_t (*)(int, const void *, size_t, off64_t)>("pwrite64");
    if (faultFd("write", fd))
        return -1;
    return pwriteReal(fd, buffer, count, offset);
}

int fsync(int fd)
{
    static auto fsyncReal = real<int (*)(int)>("fsync");
    if (faultFd("sync", fd))
        return -1;
    return fsyncReal(fd);
}

int fdatasync(int fd)
{
    static auto fdatasyncReal = real<int (*)(int)>("fdatasync");
    if (faultFd("sync", fd))
        return -1;
    return fdatasyncReal(fd);
}

int ftruncate(int fd, off_t length)
{
    static auto ftruncateReal = real<int (*)(int, off_t)>("ftruncate");
    if (faultFd("truncate", fd))
        return -1;
    return ftruncateReal(fd, length);
}

int ftruncate64(int fd, off64_t length)
{
    static auto ftruncateReal = real<int (*)(int, off64_t)>("ftruncate64");
    if (faultFd("truncate", fd))
        return -1;
    return ftruncateReal(fd, length);
}

int truncate(const char *path, off_t length)
{
    static auto truncateReal = real<int (*)(const char *, off_t)>("truncate");
    if (faultPath("truncate", AT_FDCWD, path))
        return -1;
    return truncateReal(path, length);
}

int truncate64(const char *path, off64_t length)
{
    static auto truncateReal = real<int (*)(const char *, off64_t)>("truncate64");
    if (faultPath("truncate", AT_FDCWD, path))
        return -1;
    return truncateReal(path, length);
}

int rename(const char *from, const char *to)
{
    static auto renameReal = real<int (*)(const char *, const char *)>("rename");
    if (faultPath("rename", AT_FDCWD, from) || (!watchedPath(absolute(AT_FDCWD, from)) && faultPath("rename", AT_FDCWD, to)))
        return -1;
    return renameReal(from, to);
}

int renameat(int fromDir, const char *from, int toDir, const char *to)
{
    static auto renameatReal = real<int (*)(int, const char *, int, const char *)>("renameat");
    if (faultPath("rename", fromDir, from) || (!watchedPath(absolute(fromDir, from)) && faultPath("rename", toDir, to)))
        return -1;
    return renameatReal(fromDir, from, toDir, to);
}

int renameat2(int fromDir, const char *from, int toDir, const char *to, unsigned int flags)
{
    static auto renameat2Real = real<int (*)(int, const char *, int, const char *, unsigned int)>("renameat2");
    if (faultPath("rename", fromDir, from) || (!watchedPath(absolute(fromDir, from)) && faultPath("rename", toDir, to)))
        return -1;
    return renameat2Real(fromDir, from, toDir, to, flags);
}

int link(const char *from, const char *to)
{
    static auto linkReal = real<int (*)(const char *, const char *)>("link");
    if (faultPath("rename", AT_FDCWD, to))
        return -1;
    return linkReal(from, to);
}

int linkat(int fromDir, const char *from, int toDir, const char *to, int flags)
{
    static auto linkatReal = real<int (*)(int, const char *, int, const char *, int)>("linkat");
    if (faultPath("rename", toDir, to))
        return -1;
    return linkatReal(fromDir, from, toDir, to, flags);
}

int unlink(const char *path)
{
    static auto unlinkReal = real<int (*)(const char *)>("unlink");
    if (faultPath("remove", AT_FDCWD, path))
        return -1;
    return unlinkReal(path);
}

int unlinkat(int dirfd, const char *path, int flags)
{
    static auto unlinkatReal = real<int (*)(int, const char *, int)>("unlinkat");
    if (faultPath("remove", dirfd, path))
        return -1;
    return unlinkatReal(dirfd, path, flags);
}

int remove(const char *path)
{
    static auto removeReal = real<int (*)(const char *)>("remove");
    if (faultPath("remove", AT_FDCWD, path))
        return -1;
    return removeReal(path);
}

} // extern "C"
