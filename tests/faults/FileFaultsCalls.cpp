// The C library's calls that read, write, sync, rename, truncate, remove, reserve, change the
// mode or owner of, make folders of, and ask the free space of the watched files (FileFaults.h).
#undef _FORTIFY_SOURCE
#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <algorithm>
#include <unistd.h>
#include <vector>

#include "FileFaultsGate.h"
#include "PowerCut.h"

using namespace FileFaults::Inner;

namespace {

// A write on a descriptor opened for synchronous writes makes the file durable.
ssize_t afterWrite(int fd, ssize_t written)
{
    // A result of 0 or -1 made nothing durable. errno is put back because Synced may change it
    // after a write that succeeded.
    if (written > 0 && SyncWrites(fd)) {
        const int error = errno;
        Synced(fd);
        errno = error;
    }
    return written;
}

// The first half of the bytes of iov (at least one byte less), for a short write; empty with
// errno set when there is no such half.
std::vector<iovec> shorterVector(const iovec *iov, int count)
{
    // Buffers of 3, 5 and 4 bytes add up to 12, so 6 are kept: the first whole, 3 bytes of the
    // second, and the third is left out. The entries point into the caller's buffers; no bytes are
    // copied.
    size_t total = 0;
    for (int i = 0; i < count; ++i)
        total += iov[i].iov_len;
    size_t keep = Shorter(total);
    std::vector<iovec> part;
    // A keep of 0 ends the loop at once, and the empty result tells the caller to fail with the
    // errno that Shorter set.
    for (int i = 0; i < count && keep > 0; ++i) {
        const size_t n = std::min(keep, iov[i].iov_len);
        part.push_back({iov[i].iov_base, n});
        keep -= n;
    }
    return part;
}

// A call that moves bytes from one descriptor to another is a write when it writes a watched
// file, else a read when it reads one.
const char *moveKind(int out) { return WatchedFd(out) ? "write" : "read"; }
// Must choose the same side as moveKind, so that the kind and the path counted belong together.
// With both ends watched the call is one write on out; with neither, the gate on in counts
// nothing.
int moveFd(int in, int out) { return WatchedFd(out) ? out : in; }

// A rename or a link is one call, on the name it takes away, or on the name it makes when only
// that one is watched.
struct NameGate {
    // Asks for the old name first and for the new one if the old is not watched. A rename inside
    // the watched folders is counted on the old name, one that moves a file in from outside on the
    // new name.
    NameGate(const char *kind, int fromDir, const char *from, int toDir, const char *to)
    {
        gate.emplace(kind, fromDir, from);
        // A gate that is not watched has given out no number, so asking a second time cannot count
        // the rename twice.
        if (!gate->Watched()) {
            gate.reset();
            gate.emplace(kind, toDir, to);
        }
    }
    bool Fails() const { return gate->Fails(); }
    // Optional so that the second gate can take the first one's place. It lives as long as the
    // NameGate, so the real rename runs while the gate still marks it as running.
    std::optional<Gate> gate;
};

// A free-space question a full disk answers: nothing free.
template <typename S> void nothingFree(S *s)
{
    // The size of the file system is left as reported, so the caller sees a full disk and not a
    // missing one. The statvfs and statfs structures share these field names, which lets one
    // template serve both.
    s->f_bavail = 0;
    s->f_bfree = 0;
}

// Asks the C library unless the gate fails; a full disk answers with nothing free.
template <typename S, typename Call> int freeSpace(const Gate &gate, S *s, Call call)
{
    // Relies on errno being what the gate set a moment ago, so no other call may come between the
    // gate and this test. EIO fails the question here; ENOSPC goes on to the real call.
    if (gate.Fails() && errno != ENOSPC)
        return -1;
    // The real call still fills in the other fields. If it fails, its own error goes back to the
    // caller and the structure is left alone.
    const int result = call();
    if (result == 0 && gate.Fails())
        nothingFree(s);
    return result;
}

} // namespace

extern "C" {

// ---- write ----

ssize_t write(int fd, const void *buffer, size_t count)
{
    // Looked up on the first call and kept; C++ makes the initialisation of a local static safe
    // between threads. The other wrappers here do the same.
    static auto writeReal = Real<ssize_t (*)(int, const void *, size_t)>("write");
    Gate gate("write", fd);
    // Shorter cuts the count and sets errno in one step: 10 bytes become 5 and the write goes on,
    // while 1 byte becomes 0 and the call returns -1 with ENOSPC. Fails is tested first, so a
    // failed call does not reach Shorter.
    if (gate.Fails() || (gate.Short() && (count = Shorter(count)) == 0))
        return -1;
    // The gate lives until the return, so a power cut in another thread waits for the write and
    // for the note that it is durable.
    return afterWrite(fd, writeReal(fd, buffer, count));
}

// The offset stays as given, so a short write puts the first half where the whole would have
// begun.
ssize_t pwrite(int fd, const void *buffer, size_t count, off_t offset)
{
    static auto pwriteReal = Real<ssize_t (*)(int, const void *, size_t, off_t)>("pwrite");
    Gate gate("write", fd);
    if (gate.Fails() || (gate.Short() && (count = Shorter(count)) == 0))
        return -1;
    return afterWrite(fd, pwriteReal(fd, buffer, count, offset));
}

ssize_t pwrite64(int fd, const void *buffer, size_t count, off64_t offset)
{
    // Has its own lookup because the 64-bit name takes off64_t, which can differ from off_t in
    // size.
    static auto pwriteReal = Real<ssize_t (*)(int, const void *, size_t, off64_t)>("pwrite64");
    Gate gate("write", fd);
    if (gate.Fails() || (gate.Short() && (count = Shorter(count)) == 0))
        return -1;
    return afterWrite(fd, pwriteReal(fd, buffer, count, offset));
}

ssize_t writev(int fd, const struct iovec *iov, int count)
{
    static auto writevReal = Real<ssize_t (*)(int, const struct iovec *, int)>("writev");
    Gate gate("write", fd);
    if (gate.Fails())
        return -1;
    // A vector write is cut by its total and not per buffer, as the C library reports one byte
    // count for the whole call.
    if (gate.Short()) {
        const std::vector<iovec> part = shorterVector(iov, count);
        // The part has no more entries than the caller's vector, so a count the C library accepts
        // stays acceptable.
        return part.empty() ? -1 : afterWrite(fd, writevReal(fd, part.data(), static_cast<int>(part.size())));
    }
    return afterWrite(fd, writevReal(fd, iov, count));
}

// One body for the four positioned vector writes. The part is declared outside the test because
// iov points into it until the real call returns. Extra parameters reach the signature through
// __VA_ARGS__, while __VA_OPT__ adds the commas, and the flags in the call, only when there are
// some.
#define QUORVEL_PWRITEV(name, Offset, ...)                                                                      \
    ssize_t name(int fd, const struct iovec *iov, int count, Offset offset __VA_OPT__(, ) __VA_ARGS__)         \
    {                                                                                                          \
        using Call = ssize_t (*)(int, const struct iovec *, int, Offset __VA_OPT__(, int));                    \
        static auto real = Real<Call>(#name);                                                                  \
        Gate gate("write", fd);                                                                                \
        if (gate.Fails())                                                                                      \
            return -1;                                                                                         \
        std::vector<iovec> part;                                                                               \
        if (gate.Short() && (part = shorterVector(iov, count)).empty())                                        \
            return -1;                                                                                         \
        if (gate.Short())                                                                                      \
            iov = part.data(), count = static_cast<int>(part.size());                                          \
        return afterWrite(fd, real(fd, iov, count, offset __VA_OPT__(, flags)));                               \
    }
// The first two pass no extra parameter. The other two must name theirs flags, because the macro's
// body uses that name.
QUORVEL_PWRITEV(pwritev, off_t)
QUORVEL_PWRITEV(pwritev64, off64_t)
QUORVEL_PWRITEV(pwritev2, off_t, int flags)
QUORVEL_PWRITEV(pwritev64v2, off64_t, int flags)
#undef QUORVEL_PWRITEV

ssize_t copy_file_range(int in, off64_t *inOffset, int out, off64_t *outOffset, size_t count, unsigned int flags)
{
    // A short verdict comes only for a "write", so a copy from a watched file to an unwatched one
    // is counted as a read and keeps its full count.
    static auto real = Real<ssize_t (*)(int, off64_t *, int, off64_t *, size_t, unsigned int)>("copy_file_range");
    Gate gate(moveKind(out), moveFd(in, out));
    if (gate.Fails() || (gate.Short() && (count = Shorter(count)) == 0))
        return -1;
    // The durability test is on out, the file that received the bytes.
    return afterWrite(out, real(in, inOffset, out, outOffset, count, flags));
}

// Here out comes before in, the reverse of copy_file_range and splice, while moveFd takes in
// first. Swapping them would count the call on the wrong file.
ssize_t sendfile(int out, int in, off_t *offset, size_t count)
{
    static auto real = Real<ssize_t (*)(int, int, off_t *, size_t)>("sendfile");
    Gate gate(moveKind(out), moveFd(in, out));
    if (gate.Fails() || (gate.Short() && (count = Shorter(count)) == 0))
        return -1;
    return afterWrite(out, real(out, in, offset, count));
}

ssize_t sendfile64(int out, int in, off64_t *offset, size_t count)
{
    // The same steps as sendfile, with the 64-bit offset in the pointer type the real function
    // expects.
    static auto real = Real<ssize_t (*)(int, int, off64_t *, size_t)>("sendfile64");
    Gate gate(moveKind(out), moveFd(in, out));
    if (gate.Fails() || (gate.Short() && (count = Shorter(count)) == 0))
        return -1;
    return afterWrite(out, real(out, in, offset, count));
}

ssize_t splice(int in, off64_t *inOffset, int out, off64_t *outOffset, size_t count, unsigned int flags)
{
    // One end of a splice is a pipe, so in ordinary use the file at the other end decides whether
    // this counts as a read or a write.
    static auto real = Real<ssize_t (*)(int, off64_t *, int, off64_t *, size_t, unsigned int)>("splice");
    Gate gate(moveKind(out), moveFd(in, out));
    if (gate.Fails() || (gate.Short() && (count = Shorter(count)) == 0))
        return -1;
    return afterWrite(out, real(in, inOffset, out, outOffset, count, flags));
}

// ---- read ----

ssize_t read(int fd, void *buffer, size_t count)
{
    // Has no short case, since applies limits that mode to writes, and enospc leaves reads alone
    // too. Of the failing modes, that leaves eio.
    static auto real = Real<ssize_t (*)(int, void *, size_t)>("read");
    Gate gate("read", fd);
    return gate.Fails() ? -1 : real(fd, buffer, count);
}

// The checking name goes through read above, so the call passes one gate and is counted once.
ssize_t __read_chk(int fd, void *buffer, size_t count, size_t) { return read(fd, buffer, count); }

ssize_t pread(int fd, void *buffer, size_t count, off_t offset)
{
    static auto real = Real<ssize_t (*)(int, void *, size_t, off_t)>("pread");
    Gate gate("read", fd);
    return gate.Fails() ? -1 : real(fd, buffer, count, offset);
}

ssize_t pread64(int fd, void *buffer, size_t count, off64_t offset)
{
    static auto real = Real<ssize_t (*)(int, void *, size_t, off64_t)>("pread64");
    Gate gate("read", fd);
    return gate.Fails() ? -1 : real(fd, buffer, count, offset);
}

// Like __read_chk, these two go through the plain names and add no count of their own.
ssize_t __pread_chk(int fd, void *buffer, size_t count, off_t offset, size_t) { return pread(fd, buffer, count, offset); }
ssize_t __pread64_chk(int fd, void *buffer, size_t count, off64_t offset, size_t)
{
    return pread64(fd, buffer, count, offset);
}

// One call counts once, however many buffers it fills, and an injected failure leaves them
// untouched.
ssize_t readv(int fd, const struct iovec *iov, int count)
{
    static auto real = Real<ssize_t (*)(int, const struct iovec *, int)>("readv");
    Gate gate("read", fd);
    return gate.Fails() ? -1 : real(fd, iov, count);
}

ssize_t preadv(int fd, const struct iovec *iov, int count, off_t offset)
{
    static auto real = Real<ssize_t (*)(int, const struct iovec *, int, off_t)>("preadv");
    Gate gate("read", fd);
    return gate.Fails() ? -1 : real(fd, iov, count, offset);
}

// Keeps the 64-bit offset type from the caller through to the real function.
ssize_t preadv64(int fd, const struct iovec *iov, int count, off64_t offset)
{
    static auto real = Real<ssize_t (*)(int, const struct iovec *, int, off64_t)>("preadv64");
    Gate gate("read", fd);
    return gate.Fails() ? -1 : real(fd, iov, count, offset);
}

// The flags are passed on as given and play no part in the count.
ssize_t preadv2(int fd, const struct iovec *iov, int count, off_t offset, int flags)
{
    static auto real = Real<ssize_t (*)(int, const struct iovec *, int, off_t, int)>("preadv2");
    Gate gate("read", fd);
    return gate.Fails() ? -1 : real(fd, iov, count, offset, flags);
}

ssize_t preadv64v2(int fd, const struct iovec *iov, int count, off64_t offset, int flags)
{
    static auto real = Real<ssize_t (*)(int, const struct iovec *, int, off64_t, int)>("preadv64v2");
    Gate gate("read", fd);
    return gate.Fails() ? -1 : real(fd, iov, count, offset, flags);
}

// ---- sync ----

int fsync(int fd)
{
    // An injected failure returns before the real call, so the file is neither synced nor recorded
    // as durable.
    static auto real = Real<int (*)(int)>("fsync");
    Gate gate("sync", fd);
    if (gate.Fails())
        return -1;
    // The gate is still alive while Synced runs, so a power cut waits for the record as well as
    // for the sync itself.
    const int result = real(fd);
    if (result == 0)
        Synced(fd); // a watched folder's descriptor is made durable here too
    return result;
}

int fdatasync(int fd)
{
    // Recorded for a power cut in the same way as fsync.
    static auto real = Real<int (*)(int)>("fdatasync");
    Gate gate("sync", fd);
    if (gate.Fails())
        return -1;
    const int result = real(fd);
    if (result == 0)
        Synced(fd);
    return result;
}

// Starts the write-back of a range: it makes nothing durable.
int sync_file_range(int fd, off64_t offset, off64_t count, unsigned int flags)
{
    static auto real = Real<int (*)(int, off64_t, off64_t, unsigned int)>("sync_file_range");
    Gate gate("sync", fd);
    // PowerCut is not told even when this succeeds, so bytes covered just by this call are not
    // taken as durable.
    return gate.Fails() ? -1 : real(fd, offset, count, flags);
}

int syncfs(int fd)
{
    // Counted on the path of the one descriptor, but a success is recorded for the whole watched
    // set and not for that file alone.
    static auto real = Real<int (*)(int)>("syncfs");
    Gate gate("sync", fd);
    if (gate.Fails())
        return -1;
    const int result = real(fd);
    // Needs its own test of PowerArmed, because SyncedAll is called directly and not through the
    // Synced helper, which has that test inside.
    if (result == 0 && PowerArmed())
        PowerCut::SyncedAll();
    return result;
}

// Not counted (it names no file), but everything is durable after it.
void sync()
{
    static auto real = Real<void (*)()>("sync");
    // The real call comes first, so the record is made after the data was handed over. sync
    // returns no result, so there is none to test.
    real();
    if (PowerArmed())
        PowerCut::SyncedAll();
}

// ---- truncate ----

int ftruncate(int fd, off_t length)
{
    // Nothing is told to PowerCut: the new length is not durable until a sync of the file follows.
    static auto real = Real<int (*)(int, off_t)>("ftruncate");
    Gate gate("truncate", fd);
    return gate.Fails() ? -1 : real(fd, length);
}

int ftruncate64(int fd, off64_t length)
{
    static auto real = Real<int (*)(int, off64_t)>("ftruncate64");
    Gate gate("truncate", fd);
    return gate.Fails() ? -1 : real(fd, length);
}

// Works on a name, so the gate takes the path form, with a relative name read from the current
// folder.
int truncate(const char *path, off_t length)
{
    static auto real = Real<int (*)(const char *, off_t)>("truncate");
    Gate gate("truncate", AT_FDCWD, path);
    return gate.Fails() ? -1 : real(path, length);
}

int truncate64(const char *path, off64_t length)
{
    static auto real = Real<int (*)(const char *, off64_t)>("truncate64");
    Gate gate("truncate", AT_FDCWD, path);
    return gate.Fails() ? -1 : real(path, length);
}

// ---- names ----

int rename(const char *from, const char *to)
{
    // A failure returns before the real call, so both names stay as they were.
    static auto real = Real<int (*)(const char *, const char *)>("rename");
    NameGate gate("rename", AT_FDCWD, from, AT_FDCWD, to);
    return gate.Fails() ? -1 : real(from, to);
}

// Each name is joined to its own folder descriptor, so the two may lie in different folders.
int renameat(int fromDir, const char *from, int toDir, const char *to)
{
    static auto real = Real<int (*)(int, const char *, int, const char *)>("renameat");
    NameGate gate("rename", fromDir, from, toDir, to);
    return gate.Fails() ? -1 : real(fromDir, from, toDir, to);
}

int renameat2(int fromDir, const char *from, int toDir, const char *to, unsigned int flags)
{
    // The flags do not change the count: a rename that exchanges two names is one call too.
    static auto real = Real<int (*)(int, const char *, int, const char *, unsigned int)>("renameat2");
    NameGate gate("rename", fromDir, from, toDir, to);
    return gate.Fails() ? -1 : real(fromDir, from, toDir, to, flags);
}

// A link is counted on the name it makes.
int link(const char *from, const char *to)
{
    // Uses a plain Gate and not NameGate, because a link takes no name away. A link made outside
    // the watched folders to a file inside them is not counted.
    static auto real = Real<int (*)(const char *, const char *)>("link");
    Gate gate("rename", AT_FDCWD, to);
    return gate.Fails() ? -1 : real(from, to);
}

int linkat(int fromDir, const char *from, int toDir, const char *to, int flags)
{
    // Follows link: the gate looks at toDir and to, and the source matters to the real call alone.
    static auto real = Real<int (*)(int, const char *, int, const char *, int)>("linkat");
    Gate gate("rename", toDir, to);
    return gate.Fails() ? -1 : real(fromDir, from, toDir, to, flags);
}

int unlink(const char *path)
{
    // An injected failure leaves the name in place, as a refused removal would.
    static auto real = Real<int (*)(const char *)>("unlink");
    Gate gate("remove", AT_FDCWD, path);
    return gate.Fails() ? -1 : real(path);
}

int unlinkat(int dirfd, const char *path, int flags)
{
    // Counted as "remove" whether the flags ask for a file or, with AT_REMOVEDIR, for a folder.
    static auto real = Real<int (*)(int, const char *, int)>("unlinkat");
    Gate gate("remove", dirfd, path);
    return gate.Fails() ? -1 : real(dirfd, path, flags);
}

int remove(const char *path)
{
    // Takes files and empty folders, so it shares its kind with unlink and rmdir.
    static auto real = Real<int (*)(const char *)>("remove");
    Gate gate("remove", AT_FDCWD, path);
    return gate.Fails() ? -1 : real(path);
}

int rmdir(const char *path)
{
    static auto real = Real<int (*)(const char *)>("rmdir");
    Gate gate("remove", AT_FDCWD, path);
    return gate.Fails() ? -1 : real(path);
}

int mkdir(const char *path, mode_t mode)
{
    // The new folder need not exist for the gate to recognise it, since the path is compared as
    // text.
    static auto real = Real<int (*)(const char *, mode_t)>("mkdir");
    Gate gate("mkdir", AT_FDCWD, path);
    return gate.Fails() ? -1 : real(path, mode);
}

int mkdirat(int dirfd, const char *path, mode_t mode)
{
    // A relative name is completed from dirfd, so a folder made below a watched descriptor is
    // counted under its full path.
    static auto real = Real<int (*)(int, const char *, mode_t)>("mkdirat");
    Gate gate("mkdir", dirfd, path);
    return gate.Fails() ? -1 : real(dirfd, path, mode);
}

// ---- reservation ----

int fallocate(int fd, int mode, off_t offset, off_t length)
{
    // With enospc the real call is not made, so no space is reserved and the file keeps its size.
    // Short mode lets reservations through, as it acts on writes.
    static auto real = Real<int (*)(int, int, off_t, off_t)>("fallocate");
    Gate gate("alloc", fd);
    return gate.Fails() ? -1 : real(fd, mode, offset, length);
}

int fallocate64(int fd, int mode, off64_t offset, off64_t length)
{
    // The same kind as fallocate, so the two names share one place in a sweep by kind.
    static auto real = Real<int (*)(int, int, off64_t, off64_t)>("fallocate64");
    Gate gate("alloc", fd);
    return gate.Fails() ? -1 : real(fd, mode, offset, length);
}

// posix_fallocate returns its error instead of setting errno.
int posix_fallocate(int fd, off_t offset, off_t length)
{
    // On a failure errno still holds what the gate put there, EIO or ENOSPC, and that number
    // becomes the result. Returning -1 here would hand the caller a value that is no error number.
    static auto real = Real<int (*)(int, off_t, off_t)>("posix_fallocate");
    Gate gate("alloc", fd);
    return gate.Fails() ? errno : real(fd, offset, length);
}

int posix_fallocate64(int fd, off64_t offset, off64_t length)
{
    // Returns the gate's errno directly, like posix_fallocate above.
    static auto real = Real<int (*)(int, off64_t, off64_t)>("posix_fallocate64");
    Gate gate("alloc", fd);
    return gate.Fails() ? errno : real(fd, offset, length);
}

// ---- mode and owner ----

int chmod(const char *path, mode_t mode)
{
    // Changes of mode have a kind of their own, apart from "chown", so that a test can tell which
    // of the two steps it made fail.
    static auto real = Real<int (*)(const char *, mode_t)>("chmod");
    Gate gate("chmod", AT_FDCWD, path);
    return gate.Fails() ? -1 : real(path, mode);
}

int fchmod(int fd, mode_t mode)
{
    // The path counted is the one recorded for the descriptor, so the call is recognised without
    // naming the file again.
    static auto real = Real<int (*)(int, mode_t)>("fchmod");
    Gate gate("chmod", fd);
    return gate.Fails() ? -1 : real(fd, mode);
}

int fchmodat(int dirfd, const char *path, mode_t mode, int flags)
{
    // The flags go to the real call and are not looked at by the gate.
    static auto real = Real<int (*)(int, const char *, mode_t, int)>("fchmodat");
    Gate gate("chmod", dirfd, path);
    return gate.Fails() ? -1 : real(dirfd, path, mode, flags);
}

int chown(const char *path, uid_t owner, gid_t group)
{
    static auto real = Real<int (*)(const char *, uid_t, gid_t)>("chown");
    Gate gate("chown", AT_FDCWD, path);
    return gate.Fails() ? -1 : real(path, owner, group);
}

int lchown(const char *path, uid_t owner, gid_t group)
{
    // Acts on a symbolic link itself where chown follows it, but both count as "chown" under the
    // name the caller gave.
    static auto real = Real<int (*)(const char *, uid_t, gid_t)>("lchown");
    Gate gate("chown", AT_FDCWD, path);
    return gate.Fails() ? -1 : real(path, owner, group);
}

int fchown(int fd, uid_t owner, gid_t group)
{
    static auto real = Real<int (*)(int, uid_t, gid_t)>("fchown");
    Gate gate("chown", fd);
    return gate.Fails() ? -1 : real(fd, owner, group);
}

int fchownat(int dirfd, const char *path, uid_t owner, gid_t group, int flags)
{
    // With an empty path and AT_EMPTY_PATH the descriptor itself is meant; the gate then uses the
    // path that /proc gives for it.
    static auto real = Real<int (*)(int, const char *, uid_t, gid_t, int)>("fchownat");
    Gate gate("chown", dirfd, path);
    return gate.Fails() ? -1 : real(dirfd, path, owner, group, flags);
}

// ---- free space ----

int statvfs(const char *path, struct statvfs *s)
{
    // The real call is passed as a lambda so that freeSpace can read the gate's verdict, and the
    // errno that came with it, before the C library is asked.
    static auto real = Real<int (*)(const char *, struct statvfs *)>("statvfs");
    Gate gate("statfs", AT_FDCWD, path);
    return freeSpace(gate, s, [&] { return real(path, s); });
}

int statvfs64(const char *path, struct statvfs64 *s)
{
    // The 64-bit name fills a structure type of its own, for which the template makes a separate
    // version.
    static auto real = Real<int (*)(const char *, struct statvfs64 *)>("statvfs64");
    Gate gate("statfs", AT_FDCWD, path);
    return freeSpace(gate, s, [&] { return real(path, s); });
}

int fstatvfs(int fd, struct statvfs *s)
{
    // Finds the watched file by descriptor, so it is counted only if that descriptor was recorded
    // as watched.
    static auto real = Real<int (*)(int, struct statvfs *)>("fstatvfs");
    Gate gate("statfs", fd);
    return freeSpace(gate, s, [&] { return real(fd, s); });
}

int fstatvfs64(int fd, struct statvfs64 *s)
{
    static auto real = Real<int (*)(int, struct statvfs64 *)>("fstatvfs64");
    Gate gate("statfs", fd);
    return freeSpace(gate, s, [&] { return real(fd, s); });
}

int statfs(const char *path, struct statfs *s)
{
    // Counted as "statfs" like the statvfs family, so code may ask for free space through either
    // without changing the kind a test sees.
    static auto real = Real<int (*)(const char *, struct statfs *)>("statfs");
    Gate gate("statfs", AT_FDCWD, path);
    return freeSpace(gate, s, [&] { return real(path, s); });
}

int statfs64(const char *path, struct statfs64 *s)
{
    static auto real = Real<int (*)(const char *, struct statfs64 *)>("statfs64");
    Gate gate("statfs", AT_FDCWD, path);
    return freeSpace(gate, s, [&] { return real(path, s); });
}

int fstatfs(int fd, struct statfs *s)
{
    static auto real = Real<int (*)(int, struct statfs *)>("fstatfs");
    Gate gate("statfs", fd);
    return freeSpace(gate, s, [&] { return real(fd, s); });
}

int fstatfs64(int fd, struct statfs64 *s)
{
    // As in the calls above, an injected ENOSPC still returns 0 when the real call succeeds, with
    // the free counts set to zero; an injected EIO returns -1 and leaves the structure unfilled.
    static auto real = Real<int (*)(int, struct statfs64 *)>("fstatfs64");
    Gate gate("statfs", fd);
    return freeSpace(gate, s, [&] { return real(fd, s); });
}

} // extern "C"
