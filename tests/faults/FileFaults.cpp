// The injected faults' state, the gate every interposed call passes, and the calls that make
// descriptors (open, dup, fcntl, close): see FileFaults.h. The C library's other file calls are
// defined in FileFaultsCalls.cpp and FileFaultsStdio.cpp. The real call is found with
// dlsym(RTLD_NEXT), which also reaches a sanitizer's own interceptor where one is linked.
// The C library's inline checking wrappers would define open and openat themselves.
#undef _FORTIFY_SOURCE
#include "FileFaults.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <sys/types.h>
#include <thread>
#include <unistd.h>

#include "FileFaultsGate.h"
#include "PowerCut.h"

using namespace FileFaults::Inner;

namespace {

// Count records calls and injects nothing; the other modes act on the one call whose number was
// chosen. A name that modeNamed does not know becomes Count, so a misspelt setting injects
// nothing.
enum class Mode { Count, Eio, Enospc, Short, Kill, Power };

// Arm fills this in, and decide then changes it under the lock, so that a call's number and the
// fault chosen for it are settled in one step.
struct State {
    std::mutex lock;
    // Atomic because the gates test it without the lock, which keeps unarmed calls cheap; decide
    // tests it again once it holds the lock.
    std::atomic<bool> armed{false};
    Mode mode = Mode::Count;
    // Numbered from 1. A value of 0 matches no call, because the list already holds the current
    // call when the two are compared.
    long at = 0;
    bool injected = false;
    std::string full; // the file a short write filled: its next write fails with ENOSPC
    std::vector<std::string> folders;
    std::vector<FileFaults::Operation> counted;
    std::atomic<int> running{0}; // counted calls now in the C library
};

// Made on first use, so a file call made while other globals are still being constructed finds it
// ready.
State &state()
{
    static State *s = new State; // never destroyed: calls come until the very end
    return *s;
}

// Set while this thread does the harness's own file work, which must not be counted. It is per
// thread, so calls made meanwhile by other threads still count.
thread_local bool tInside = false;

// Descriptors opened on watched files, the path each was opened on, and whether its writes are
// synchronous (O_SYNC, O_DSYNC).
constexpr int kMaxFd = 4096;
// Indexed by descriptor number. A path in fdPath has meaning only while the watchedFd entry of the
// same number is true.
std::atomic<bool> watchedFd[kMaxFd];
std::atomic<bool> syncFd[kMaxFd];
std::string fdPath[kMaxFd];

// The folder a descriptor stands for, through /proc.
std::string folderOf(int dirfd)
{
    // AT_FDCWD is a marker and no real descriptor, so it has no entry under /proc/self/fd.
    if (dirfd == AT_FDCWD) {
        char cwd[4096];
        return ::getcwd(cwd, sizeof cwd) ? std::string(cwd) : std::string();
    }
    char link[64], target[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", dirfd);
    // readlink adds no terminating zero, so the string is built from the length. A number that is
    // not open gives -1 and so an empty path, which Arm relies on when it scans the whole table.
    const ssize_t n = ::readlink(link, target, sizeof target - 1);
    return n > 0 ? std::string(target, static_cast<size_t>(n)) : std::string();
}

// Turns a name as the at-calls take it into one path: "log" with a descriptor on "/w/d" becomes
// "/w/d/log", and a name starting with '/' ignores the descriptor.
std::string absolute(int dirfd, const char *path)
{
    if (!path)
        return {};
    if (path[0] == '/')
        return path;
    if (path[0] == '\0')
        return folderOf(dirfd); // AT_EMPTY_PATH: the descriptor itself
    return folderOf(dirfd) + "/" + path;
}

// A watched folder itself, or anything inside one.
bool watchedPath(const std::vector<std::string> &folders, const std::string &path)
{
    // The character after the prefix must end the name or be a slash: with "/a/b" watched, "/a/b"
    // and "/a/b/c" match, while "/a/bc" does not.
    for (const std::string &f : folders)
        if (path.size() >= f.size() && path.compare(0, f.size(), f) == 0 &&
            (path.size() == f.size() || path[f.size()] == '/'))
            return true;
    return false;
}
bool watchedPath(const std::string &path) { return watchedPath(state().folders, path); }

// Where this is false for the chosen call, the call goes through and no later one takes its place,
// since its number has gone by.
bool applies(Mode mode, const std::string &kind)
{
    switch (mode) {
    case Mode::Count:
        return false;
    case Mode::Enospc:
        return kind != "read"; // a full disk refuses no read
    case Mode::Short:
        return kind == "write";
    default:
        return true;
    }
}

Mode modeNamed(const std::string &name)
{
    if (name == "eio")
        return Mode::Eio;
    if (name == "enospc")
        return Mode::Enospc;
    if (name == "short")
        return Mode::Short;
    if (name == "kill")
        return Mode::Kill;
    if (name == "power")
        return Mode::Power;
    return Mode::Count;
}

// Also runs while not armed. An unwatched file writes false here, which clears the mark an earlier
// file left on the same number.
void noteOpened(int fd, int dirfd, const char *path, int flags)
{
    if (fd < 0 || fd >= kMaxFd)
        return;
    const std::string full = absolute(dirfd, path);
    const bool watched = !state().folders.empty() && watchedPath(full);
    if (watched)
        fdPath[fd] = full;
    syncFd[fd] = watched && (flags & O_DSYNC) != 0; // O_SYNC includes O_DSYNC
    // Set after the path, so that whoever sees the mark on a newly used number finds the path
    // stored.
    watchedFd[fd] = watched;
}

// A descriptor made from another (dup, fcntl) stands for the same file.
void noteDuplicated(int from, int to)
{
    if (to < 0 || to >= kMaxFd)
        return;
    // The target takes over the source's marks, so a watched number overwritten by dup2 from an
    // unwatched one stops being watched. With from equal to to, nothing changes.
    const bool watched = from >= 0 && from < kMaxFd && watchedFd[from];
    if (watched)
        fdPath[to] = fdPath[from];
    syncFd[to] = watched && syncFd[from];
    watchedFd[to] = watched;
}

// The open and creat names end here and go on through openat64, so one open is counted once,
// whichever name the caller used.
int openCommon(int dirfd, const char *path, int flags, mode_t mode)
{
    using At = int (*)(int, const char *, int, ...);
    static At openat64Real = Real<At>("openat64");
    Gate gate("open", dirfd, path);
    if (gate.Fails())
        return -1;
    // A power cut needs to know a file made now from one that was there before.
    const bool tmpfile = (flags & O_TMPFILE) == O_TMPFILE;
    // Asked before the open, because afterwards the file is there in both cases. The conditions
    // are ordered so that the extra fstatat is made just for watched files while a power cut is
    // prepared.
    struct stat st {};
    const bool creates = gate.Watched() && PowerArmed() &&
                         (tmpfile || ((flags & O_CREAT) && ::fstatat(dirfd, path, &st, AT_SYMLINK_NOFOLLOW) != 0));
    const int fd = openat64Real(dirfd, path, flags, mode);
    // The bookkeeping below makes calls of its own that may change errno, and the caller must see
    // the value the open left.
    const int error = errno;
    noteOpened(fd, dirfd, path, flags);
    if (fd >= 0 && creates)
        PowerCut::Created(fd);
    errno = error;
    return fd;
}

// Reading a variadic argument that was not passed is undefined, so the mode is read just where the
// flags require one. O_TMPFILE contains the O_DIRECTORY bit, hence the comparison with the whole
// mask: O_DIRECTORY alone brings no mode.
mode_t modeArg(int flags, va_list &args)
{
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? static_cast<mode_t>(va_arg(args, int)) : 0;
}

} // namespace

namespace FileFaults::Inner {

// The range test must come before the table is indexed. A call turned away here gets no number.
Gate::Gate(const char *kind, int fd)
{
    if (!state().armed || tInside || fd < 0 || fd >= kMaxFd || !watchedFd[fd])
        return;
    decide(kind, fdPath[fd]);
}

// The path is worked out only once the cheap tests have passed, since it can cost a getcwd or a
// readlink.
Gate::Gate(const char *kind, int dirfd, const char *path)
{
    if (!state().armed || tInside)
        return;
    const std::string full = absolute(dirfd, path);
    if (watchedPath(full))
        decide(kind, full);
}

// Gives the call its number and its verdict. For a failure it also sets errno, so the wrapper has
// just to return its failure value. The kind is stored as a pointer, so it must outlive the list,
// as a string literal does.
void Gate::decide(const char *kind, const std::string &path)
{
    State &s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    // Disarm may have run while this thread waited for the lock.
    if (!s.armed)
        return;
    watched = true;
    s.counted.push_back({kind, path});
    const bool write = std::strcmp(kind, "write") == 0;
    // Tested before the number, so the file stays full for later writes whatever their place in
    // the count. They are still counted.
    if (write && !s.full.empty() && path == s.full) {
        errno = ENOSPC; // the disk a short write filled
        verdict = Verdict::Fail;
        return;
    }
    // The list already holds this call, so its size is the call's number: with at = 3, the third
    // watched call finds 3.
    if (static_cast<long>(s.counted.size()) != s.at || !applies(s.mode, kind)) {
        running = true;
        ++s.running;
        return;
    }
    s.injected = true;
    switch (s.mode) {
    case Mode::Kill:
        // HarnessKill does not return, so neither this case nor the power cut falls through to the
        // next.
        FileFaults::HarnessKill();
    case Mode::Power: {
        // Every other thread stops at its next call (on this lock); the calls already in the C
        // library end first, so that the cut sees what they left.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // This call has not added itself to running, so the count can reach zero. The limit of
        // five seconds keeps a blocked call from holding up the cut for good.
        while (s.running > 0 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        PowerCut::Cut();
        FileFaults::HarnessKill("power-cut");
    }
    case Mode::Short:
        // If the chosen write asks for 100 bytes, the wrapper moves 50, and the next write on this
        // path fails above.
        s.full = path;
        verdict = Verdict::Short;
        running = true;
        ++s.running;
        return;
    default:
        errno = s.mode == Mode::Eio ? EIO : ENOSPC;
        verdict = Verdict::Fail;
        return;
    }
}

// Lowers the count without the lock on purpose: a power cut holds the lock while it waits for this
// count, and would otherwise wait out its whole limit.
Gate::~Gate()
{
    if (running)
        --state().running;
}

// 5 becomes 2 and 2 becomes 1; 1 and 0 give 0 with ENOSPC. The result is below any count above
// zero, so a short write really is short.
size_t Shorter(size_t count)
{
    if (count < 2) {
        errno = ENOSPC;
        return 0;
    }
    return count / 2;
}

// For a descriptor that did not come through openCommon. The flags are given as 0, so its writes
// are not taken as synchronous.
void NoteOpened(int fd, const char *path, bool created)
{
    noteOpened(fd, AT_FDCWD, path, 0);
    if (fd >= 0 && created)
        PowerCut::Created(fd);
}

void Forget(int fd)
{
    if (fd >= 0 && fd < kMaxFd)
        watchedFd[fd] = false;
}

bool Inside() { return tInside; }
// The old value is kept and put back, so an inner scope that ends does not switch counting on
// again inside an outer one.
InsideScope::InsideScope() : was(tInside) { tInside = true; }
InsideScope::~InsideScope() { tInside = was; }

bool WatchedFd(int fd) { return fd >= 0 && fd < kMaxFd && watchedFd[fd]; }
bool SyncWrites(int fd) { return fd >= 0 && fd < kMaxFd && syncFd[fd]; }

bool PowerArmed() { return state().armed && !tInside && PowerCut::Started(); }

void Synced(int fd)
{
    if (PowerArmed())
        PowerCut::Synced(fd);
}

} // namespace FileFaults::Inner

namespace FileFaults {

// The order matters: settings, then descriptors, then the power cut's start, and armed last, so
// that on a first arming no call is counted against half-made state.
void Arm()
{
    State &s = state();
    std::unique_lock<std::mutex> guard(s.lock);
    s.folders.clear();
    const char *dirs = std::getenv("QUORVEL_FAULT_DIRS");
    for (std::string rest = dirs ? dirs : ""; !rest.empty();) {
        // "/a::/b" gives "/a", an empty piece and "/b". Without a colon, substr takes the whole
        // rest and the loop ends.
        const size_t colon = rest.find(':');
        std::string folder = rest.substr(0, colon);
        char resolved[PATH_MAX];
        // Resolved because the paths read from /proc are resolved too. A folder that realpath
        // cannot resolve is kept as written.
        if (::realpath(folder.c_str(), resolved))
            folder = resolved;
        // An empty folder would be a prefix of each absolute path and so would watch the whole
        // file system.
        if (!folder.empty())
            s.folders.push_back(folder);
        rest = colon == std::string::npos ? std::string() : rest.substr(colon + 1);
    }
    s.mode = modeNamed(std::getenv("QUORVEL_FAULT_MODE") ? std::getenv("QUORVEL_FAULT_MODE") : "count");
    s.at = std::getenv("QUORVEL_FAULT_AT") ? std::atol(std::getenv("QUORVEL_FAULT_AT")) : 0;
    s.counted.clear();
    s.injected = false;
    s.full.clear();
    // Descriptors opened before arming on watched files count from now on as well.
    for (int fd = 0; fd < kMaxFd; ++fd) {
        const std::string path = folderOf(fd);
        const bool watched = watchedPath(s.folders, path);
        if (watched)
            fdPath[fd] = path;
        const int flags = watched ? ::fcntl(fd, F_GETFL) : -1;
        syncFd[fd] = flags >= 0 && (flags & O_DSYNC) != 0;
        watchedFd[fd] = watched;
    }
    // Copied under the lock, because Start runs after it is released.
    const std::vector<std::string> folders = s.folders;
    const bool power = s.mode == Mode::Power;
    guard.unlock();
    if (power)
        PowerCut::Start(folders);
    s.armed = true;
}

void Disarm()
{
    // Cleared first, so that new calls pass straight through before the power cut's records are
    // stopped.
    state().armed = false;
    PowerCut::Stop();
}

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

bool Applies(const std::string &mode, const std::string &kind) { return applies(modeNamed(mode), kind); }

// Uses the real open and write: decide calls this with the lock held, and a counted call would
// wait for that lock forever. The "out" folder must exist already, as the open makes just the
// file. The exit code after raise is 128 plus 9, the number of SIGKILL.
void HarnessKill(const char *before)
{
    using Open = int (*)(const char *, int, ...);
    using Write = ssize_t (*)(int, const void *, size_t);
    static Open openReal = Real<Open>("open");
    static Write writeReal = Real<Write>("write");
    if (const char *root = std::getenv("QUORVEL_FAULT_ROOT")) {
        const std::string progress = std::string(root) + "/out/progress";
        const int fd = openReal(progress.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        // Written in one call and in append mode, so the lines stay together after what the file
        // already holds.
        const std::string lines = (before ? std::string(before) + "\n" : std::string()) + "harness-kill\n";
        if (fd >= 0 && writeReal(fd, lines.data(), lines.size()) < 0)
            std::fputs("the harness's kill could not be noted\n", stderr);
    }
    ::raise(SIGKILL);
    ::_exit(137);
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

// The C library's checking names, which take no mode because they serve opens whose flags ask for
// none.
int __open_2(const char *path, int flags) { return openCommon(AT_FDCWD, path, flags, 0); }
int __open64_2(const char *path, int flags) { return openCommon(AT_FDCWD, path, flags, 0); }
int __openat_2(int dirfd, const char *path, int flags) { return openCommon(dirfd, path, flags, 0); }
int __openat64_2(int dirfd, const char *path, int flags) { return openCommon(dirfd, path, flags, 0); }

// A folder opened for its list of names.
DIR *opendir(const char *path)
{
    static auto opendirReal = Real<DIR *(*)(const char *)>("opendir");
    Gate gate("open", AT_FDCWD, path);
    return gate.Fails() ? nullptr : opendirReal(path);
}

int creat(const char *path, mode_t mode) { return openCommon(AT_FDCWD, path, O_CREAT | O_WRONLY | O_TRUNC, mode); }
int creat64(const char *path, mode_t mode) { return openCommon(AT_FDCWD, path, O_CREAT | O_WRONLY | O_TRUNC, mode); }

int close(int fd)
{
    static auto closeReal = Real<int (*)(int)>("close");
    // Cleared before the real close: once the number is free, another thread's open may get it,
    // and a later clearing would wipe that file's mark.
    if (fd >= 0 && fd < kMaxFd)
        watchedFd[fd] = false;
    return closeReal(fd);
}

int dup(int fd)
{
    static auto dupReal = Real<int (*)(int)>("dup");
    // The copy is not counted as a call. When it fails, the result is -1 and noteDuplicated
    // ignores it.
    const int copy = dupReal(fd);
    noteDuplicated(fd, copy);
    return copy;
}

int dup2(int fd, int to)
{
    static auto dup2Real = Real<int (*)(int, int)>("dup2");
    const int copy = dup2Real(fd, to);
    noteDuplicated(fd, copy);
    return copy;
}

int dup3(int fd, int to, int flags)
{
    static auto dup3Real = Real<int (*)(int, int, int)>("dup3");
    const int copy = dup3Real(fd, to, flags);
    noteDuplicated(fd, copy);
    return copy;
}

// The argument, when there is one, is passed on as the C library reads it: one word.
static int fcntlCommon(const char *name, int fd, int cmd, void *arg)
{
    using Fcntl = int (*)(int, int, ...);
    static Fcntl fcntlReal = Real<Fcntl>("fcntl");
    static Fcntl fcntl64Real = Real<Fcntl>("fcntl64");
    // Falls back to plain fcntl where the lookup finds no fcntl64.
    const Fcntl call = std::strcmp(name, "fcntl64") == 0 && fcntl64Real ? fcntl64Real : fcntlReal;
    const int result = call(fd, cmd, arg);
    // Only these two commands return a new descriptor; the result of another command must not be
    // taken for one.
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

} // extern "C"
