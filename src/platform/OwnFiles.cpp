#include "platform/OwnFiles.h"

#include "platform/BackgroundSync.h"
#include "platform/PartialFiles.h"

#include <QRandomGenerator>
#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace OwnFiles {

namespace {

std::atomic<TOperationHook> operationHook{nullptr};

// True (errno set) when the seam's hook fails the operation.
bool refused(TOperation operation, int fd, const std::string &name)
{
    const TOperationHook hook = operationHook.load(std::memory_order_acquire);
    if (!hook)
        return false;
    const int error = hook(operation, fd, name);
    if (error == 0)
        return false;
    errno = error;
    return true;
}

// The seam: every system call of this unit that opens, writes, syncs, truncates, renames, links or
// removes a file is one of these.
int sysOpenAt(int dir, const std::string &name, int flags, mode_t mode = 0)
{
    return refused(TOperation::Open, -1, name) ? -1 : ::openat(dir, name.c_str(), flags, mode);
}
ssize_t sysWrite(int fd, const void *data, size_t size)
{
    return refused(TOperation::Write, fd, std::string()) ? -1 : ::write(fd, data, size);
}
ssize_t sysWriteAt(int fd, const void *data, size_t size, off_t offset)
{
    return refused(TOperation::Write, fd, std::string()) ? -1 : ::pwrite(fd, data, size, offset);
}
int sysSync(int fd) { return refused(TOperation::Sync, fd, std::string()) ? -1 : ::fsync(fd); }
int sysTruncate(int fd, off_t size) { return refused(TOperation::Truncate, fd, std::string()) ? -1 : ::ftruncate(fd, size); }
int sysRenameAt(int fromDir, const std::string &from, int toDir, const std::string &to)
{
    return refused(TOperation::Rename, -1, from) ? -1 : ::renameat(fromDir, from.c_str(), toDir, to.c_str());
}
int sysLinkAt(int fromDir, const std::string &from, int toDir, const std::string &to)
{
    return refused(TOperation::Link, -1, from) ? -1 : ::linkat(fromDir, from.c_str(), toDir, to.c_str(), 0);
}
int sysUnlinkAt(int dir, const std::string &name)
{
    return refused(TOperation::Remove, -1, name) ? -1 : ::unlinkat(dir, name.c_str(), 0);
}

std::string baseName(const std::string &path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

struct HeldFolder::Entry {
    std::string Key; // the folder's path as folderKey gives it
    int Fd = -1;
    dev_t Dev = 0;
    ino_t Ino = 0;
    Entry() = default;
    Entry(const Entry &) = delete;
    Entry &operator=(const Entry &) = delete;
    ~Entry()
    {
        if (Fd >= 0)
            ::close(Fd);
    }
};

namespace {

using TEntry = std::shared_ptr<HeldFolder::Entry>;

// The held folders. Never destroyed, so that a hold that ends during the process's exit finds it.
std::mutex &heldMutex()
{
    static auto *mutex = new std::mutex;
    return *mutex;
}
std::vector<std::weak_ptr<HeldFolder::Entry>> &heldFolders()
{
    static auto *folders = new std::vector<std::weak_ptr<HeldFolder::Entry>>;
    return *folders;
}

// A folder's path in one spelling: absolute, no repeated "/", no "." component, no closing "/".
std::string folderKey(const std::string &folder)
{
    std::string path = folder;
    if (path.empty() || path[0] != '/') {
        char cwd[4096];
        if (!::getcwd(cwd, sizeof cwd))
            return {};
        path = std::string(cwd) + "/" + path;
    }
    std::string key;
    size_t at = 0;
    while (at < path.size()) {
        size_t next = path.find('/', at);
        if (next == std::string::npos)
            next = path.size();
        const std::string part = path.substr(at, next - at);
        if (!part.empty() && part != ".")
            key += "/" + part;
        at = next + 1;
    }
    return key.empty() ? std::string("/") : key;
}

// The held folder whose path is folder, if any (the latest hold of that path).
TEntry heldFolder(const std::string &folder)
{
    const std::lock_guard<std::mutex> guard(heldMutex());
    auto &held = heldFolders();
    if (held.empty())
        return nullptr;
    const std::string key = folderKey(folder);
    for (auto it = held.rbegin(); it != held.rend(); ++it)
        if (TEntry entry = it->lock(); entry && entry->Key == key)
            return entry;
    return nullptr;
}

// The folder of a path, opened as a descriptor (links on the way to it followed: the folder is the
// one the program chose) or, when it is held, the held folder; and the file's name in it. Every
// operation on the file goes relative to that descriptor, so that all of them reach the same folder.
class Folder {
public:
    explicit Folder(const std::string &path) : Name(baseName(path))
    {
        const std::string folder = path.substr(0, path.size() - Name.size());
        if (Name.empty() || Name == "." || Name == "..") {
            errno = EISDIR;
            return;
        }
        if ((Held = heldFolder(folder))) {
            Fd = Held->Fd;
            return;
        }
        Fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }
    ~Folder()
    {
        if (Fd >= 0 && !Held)
            ::close(Fd);
    }
    Folder(const Folder &) = delete;
    Folder &operator=(const Folder &) = delete;
    explicit operator bool() const { return Fd >= 0; }

    std::string Name;
    int Fd = -1;
    TEntry Held;
};

// A file this user may read as its own: a regular file of this user.
bool isOwn(const struct stat &st) { return S_ISREG(st.st_mode) && st.st_uid == ::geteuid(); }
// A file this user may take, write, empty or move as its own: one with no other name, so that a
// hard link someone made to another of this user's files (a lecture file) is never written
// through.
bool isTakeable(const struct stat &st) { return isOwn(st) && st.st_nlink == 1; }

int fail(int fd, int error)
{
    ::close(fd);
    errno = error;
    return -1;
}

// fd, opened with O_NONBLOCK so that a FIFO is never waited on, when it is no folder (EISDIR) and
// accept takes it (refusal otherwise); its reads and writes then wait as usual.
template <typename Accept> int keepIf(int fd, int refusal, Accept accept)
{
    if (fd < 0)
        return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return fail(fd, errno);
    if (S_ISDIR(st.st_mode))
        return fail(fd, EISDIR);
    if (!accept(st))
        return fail(fd, refusal);
    if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
        return fail(fd, errno);
    return fd;
}

// Opens the existing file name in folder as Open does.
int openIn(const Folder &folder, int flags)
{
    if (!folder)
        return -1;
    const bool truncate = (flags & O_TRUNC) != 0;
    const bool writing = truncate || (flags & O_ACCMODE) != O_RDONLY;
    const int fd = keepIf(sysOpenAt(folder.Fd, folder.Name, (flags & ~(O_TRUNC | O_CREAT | O_EXCL)) | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC),
                          EACCES, [&](const struct stat &st) { return writing ? isTakeable(st) : isOwn(st); });
    if (fd >= 0 && truncate && sysTruncate(fd, 0) != 0)
        return fail(fd, errno);
    return fd;
}

// True when what lies under folder's name, itself and not behind a link, passes accept (errno
// EACCES otherwise). The name is looked at through a descriptor of its own (O_PATH: nothing is
// opened for reading or writing, no pipe waited on).
template <typename Accept> bool nameIs(const Folder &folder, Accept accept)
{
    const int fd = sysOpenAt(folder.Fd, folder.Name, O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    const int error = ::fstat(fd, &st) != 0 ? errno : accept(st) ? 0 : EACCES;
    ::close(fd);
    errno = error;
    return error == 0;
}

} // namespace

void SetOperationHook(TOperationHook hook) { operationHook.store(hook, std::memory_order_release); }

HeldFolder::~HeldFolder() { Release(); }

HeldFolder::HeldFolder(HeldFolder &&other) noexcept : FEntry(std::move(other.FEntry)) {}

HeldFolder &HeldFolder::operator=(HeldFolder &&other) noexcept
{
    if (this != &other) {
        Release();
        FEntry = std::move(other.FEntry);
    }
    return *this;
}

bool HeldFolder::Take(const std::string &path)
{
    Release();
    const std::string key = folderKey(path);
    if (key.empty())
        return false;
    // A folder held already under this path is the one taken again, whatever the path leads to now.
    const TEntry already = heldFolder(key);
    const int fd = already ? ::openat(already->Fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                           : ::open(key.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    auto entry = std::make_shared<Entry>();
    entry->Key = key;
    entry->Fd = fd;
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return false;
    entry->Dev = st.st_dev;
    entry->Ino = st.st_ino;
    const std::lock_guard<std::mutex> guard(heldMutex());
    heldFolders().push_back(entry);
    FEntry = std::move(entry);
    return true;
}

void HeldFolder::Release()
{
    if (!FEntry)
        return;
    {
        const std::lock_guard<std::mutex> guard(heldMutex());
        auto &held = heldFolders();
        held.erase(std::remove_if(held.begin(), held.end(),
                                  [&](const std::weak_ptr<Entry> &e) { return e.expired() || e.lock() == FEntry; }),
                   held.end());
    }
    FEntry.reset();
}

int HeldFolder::Fd() const { return FEntry ? FEntry->Fd : -1; }

const std::string &HeldFolder::Path() const
{
    static const std::string none;
    return FEntry ? FEntry->Key : none;
}

bool HeldFolder::LeadsHere() const
{
    struct stat st {};
    return FEntry && ::stat(FEntry->Key.c_str(), &st) == 0 && st.st_dev == FEntry->Dev && st.st_ino == FEntry->Ino;
}

int Stat(const std::string &path, struct stat *st, bool follow)
{
    if (const TEntry held = heldFolder(path))
        return ::fstat(held->Fd, st);
    const std::string name = baseName(path);
    if (!name.empty() && name != "." && name != "..")
        if (const TEntry held = heldFolder(path.substr(0, path.size() - name.size())))
            return ::fstatat(held->Fd, name.c_str(), st, follow ? 0 : AT_SYMLINK_NOFOLLOW);
    return follow ? ::stat(path.c_str(), st) : ::lstat(path.c_str(), st);
}

int FolderFd(const std::string &folder)
{
    // A descriptor of its own (not a duplicate): a listing through it keeps its own place.
    if (const TEntry held = heldFolder(folder))
        return ::openat(held->Fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

DIR *OpenFolder(const std::string &folder)
{
    const int fd = FolderFd(folder);
    if (fd < 0)
        return nullptr;
    DIR *dir = ::fdopendir(fd);
    if (!dir) {
        const int error = errno;
        ::close(fd);
        errno = error;
    }
    return dir;
}

bool IsOwnName(const std::string &path)
{
    const std::string name = baseName(path);
    return name.rfind("~$", 0) == 0 || PartialFiles::IsPartialName(name);
}

int Open(const std::string &path, int flags) { return openIn(Folder(path), flags); }

namespace {

// Makes the new file name in folder (O_EXCL): never what lies there already.
int createIn(const Folder &folder, mode_t mode)
{
    if (!folder)
        return -1;
    return sysOpenAt(folder.Fd, folder.Name, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
}

} // namespace

int CreateNew(const std::string &path, mode_t mode) { return createIn(Folder(path), mode); }

int Take(const std::string &path, mode_t mode)
{
    const Folder folder(path);
    const int fd = createIn(folder, mode);
    if (fd >= 0 || errno != EEXIST)
        return fd;
    const int own = openIn(folder, O_RDWR);
    // Something not ours under the name is told as EEXIST; a failure of the system itself keeps
    // its own reason.
    if (own < 0 && errno != EISDIR && errno != EIO && errno != ENOSPC && errno != EDQUOT && errno != EROFS &&
        errno != EMFILE && errno != ENFILE && errno != ENOMEM)
        errno = EEXIST;
    return own;
}

int Create(const std::string &path, mode_t mode)
{
    const int fd = Take(path, mode);
    if (fd >= 0 && sysTruncate(fd, 0) != 0)
        return fail(fd, errno);
    return fd;
}

bool Truncate(const std::string &path, off_t size)
{
    const int fd = Open(path, O_WRONLY);
    if (fd < 0)
        return false;
    const bool done = sysTruncate(fd, size) == 0;
    const int error = errno;
    ::close(fd);
    errno = done ? 0 : error;
    return done;
}

bool Remove(const std::string &path)
{
    const Folder folder(path);
    if (!folder)
        return false;
    if (IsOwnName(path) && !nameIs(folder, isOwn))
        return false;
    return sysUnlinkAt(folder.Fd, folder.Name) == 0;
}

bool Rename(const std::string &from, const std::string &to)
{
    const Folder source(from), target(to);
    if (!source || !target)
        return false;
    if (IsOwnName(from) && !nameIs(source, isTakeable))
        return false;
    return sysRenameAt(source.Fd, source.Name, target.Fd, target.Name) == 0;
}

bool Rename(int fd, const std::string &from, const std::string &to)
{
    struct stat held {};
    if (::fstat(fd, &held) != 0)
        return false;
    const Folder source(from), target(to);
    if (!source || !target)
        return false;
    const auto same = [&](const struct stat &st) {
        return S_ISREG(st.st_mode) && st.st_dev == held.st_dev && st.st_ino == held.st_ino;
    };
    if (!nameIs(source, same))
        return false;
    return sysRenameAt(source.Fd, source.Name, target.Fd, target.Name) == 0;
}

bool Link(const std::string &from, const std::string &to)
{
    const Folder source(from), target(to);
    if (!source || !target || !nameIs(source, isOwn))
        return false;
    return sysLinkAt(source.Fd, source.Name, target.Fd, target.Name) == 0;
}

// fsync(2) through the seam; on the window's thread during a long file operation it runs aside
// while the window's events go on (BackgroundSync::SyncAside).
int syncAside(int fd)
{
    const int error = BackgroundSync::SyncAside(fd, [](int handle) { return sysSync(handle) == 0 ? 0 : errno; });
    if (error == 0)
        return 0;
    errno = error;
    return -1;
}

void SyncFolder(const std::string &folder)
{
    if (const TEntry held = heldFolder(folder)) {
        (void)syncAside(held->Fd);
        return;
    }
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        (void)syncAside(fd);
        ::close(fd);
    }
}

ssize_t Write(int fd, const void *data, size_t size) { return sysWrite(fd, data, size); }
ssize_t WriteAt(int fd, const void *data, size_t size, off_t offset) { return sysWriteAt(fd, data, size, offset); }
int Sync(int fd) { return syncAside(fd); }
int Resize(int fd, off_t size) { return sysTruncate(fd, size); }

bool IsOwn(const std::string &path)
{
    struct stat st {};
    return Stat(path, &st, false) == 0 && isOwn(st);
}

bool IsFree(const std::string &path)
{
    struct stat st {};
    if (Stat(path, &st, false) != 0)
        return errno == ENOENT;
    return isTakeable(st);
}

namespace {

// What FreeName puts after WorkingNamePrefix: a mark, a fixed number of hexadecimal digits and a
// dot ("~$mv~0123456789abcdef.open.cas").
constexpr char kFreeMark = '~';
constexpr size_t kFreeDigits = 16;

bool endsWith(const std::string &s, const char *tail)
{
    const size_t n = std::strlen(tail);
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

// A working folder's name that FreeName turns into the free-working shape: one beginning with
// WorkingNamePrefix whose rest is no save's temporary (those end in ".tmp": "~$<document>.tmp",
// "~$<document>.moved.tmp", and a document's name may begin with "mv").
bool isWorkingName(const std::string &name)
{
    return name.rfind(WorkingNamePrefix, 0) == 0 && name.size() > std::strlen(WorkingNamePrefix) && !endsWith(name, ".tmp");
}

std::string randomHex()
{
    static const char digits[] = "0123456789abcdef";
    const quint64 value = QRandomGenerator::global()->generate64();
    std::string text(kFreeDigits, '0');
    for (size_t i = 0; i < kFreeDigits; ++i)
        text[i] = digits[(value >> (4 * (kFreeDigits - 1 - i))) & 0xF];
    return text;
}

} // namespace

std::string FreeName(const std::string &path) { return IsFree(path) ? path : NewFreeName(path); }

std::string NewFreeName(const std::string &path)
{
    const std::string name = baseName(path);
    const std::string folder = path.substr(0, path.size() - name.size());
    const bool working = isWorkingName(name);
    const size_t lead = working                                                    ? std::strlen(WorkingNamePrefix)
                        : name.rfind("~$", 0) == 0 || name.rfind(".~", 0) == 0 ? 2
                        : name.rfind('.', 0) == 0                              ? 1
                                                                               : 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string number = working ? kFreeMark + randomHex() : std::to_string(QRandomGenerator::global()->generate());
        const std::string candidate = folder + name.substr(0, lead) + number + "." + name.substr(lead);
        struct stat st {};
        if (Stat(candidate, &st, false) != 0 && errno == ENOENT)
            return candidate;
    }
    return path;
}

bool IsFreeWorkingName(const std::string &name)
{
    const size_t lead = std::strlen(WorkingNamePrefix);
    const size_t dot = lead + 1 + kFreeDigits;
    if (name.size() <= dot + 1 || name.compare(0, lead, WorkingNamePrefix) != 0 || name[lead] != kFreeMark || name[dot] != '.'
        || endsWith(name, ".tmp"))
        return false;
    return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(lead) + 1, name.begin() + static_cast<std::ptrdiff_t>(dot),
                       [](unsigned char c) { return std::isdigit(c) != 0 || (c >= 'a' && c <= 'f'); });
}

int CreateError(const std::string &folder, const std::string &name)
{
    const std::string probe = FreeName((folder.empty() ? std::string("./") : folder.back() == '/' ? folder : folder + "/") + name);
    const int fd = Take(probe, 0600);
    if (fd < 0)
        return errno;
    ::close(fd);
    Remove(probe);
    return 0;
}

int OpenRegular(const std::string &path, int flags, mode_t mode)
{
    const std::string name = baseName(path);
    const TEntry held = name.empty() ? nullptr : heldFolder(path.substr(0, path.size() - name.size()));
    const int fd = refused(TOperation::Open, -1, path)
                       ? -1
                       : ::openat(held ? held->Fd : AT_FDCWD, held ? name.c_str() : path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, mode);
    return keepIf(fd, ENXIO, [](const struct stat &st) { return S_ISREG(st.st_mode); });
}

FILE *OpenStream(const std::string &path, const char *mode)
{
    const bool plus = std::strchr(mode, '+') != nullptr;
    int fd = -1;
    switch (mode[0]) {
    case 'r': fd = IsOwnName(path) ? Open(path, plus ? O_RDWR : O_RDONLY) : OpenRegular(path, plus ? O_RDWR : O_RDONLY); break;
    case 'w': fd = IsOwnName(path) ? Create(path, 0600) : OpenRegular(path, (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC); break;
    default: errno = EINVAL; return nullptr;
    }
    if (fd < 0)
        return nullptr;
    FILE *stream = ::fdopen(fd, mode);
    if (!stream) {
        const int error = errno;
        ::close(fd);
        errno = error;
    }
    return stream;
}

bool OpenQFile(QFile &file, QIODevice::OpenMode mode)
{
    const std::string path = QFile::encodeName(file.fileName()).toStdString();
    const bool write = (mode & QIODevice::WriteOnly) != 0;
    int fd = -1;
    if (IsOwnName(path)) {
        fd = !write ? Open(path, O_RDONLY) : (mode & QIODevice::Truncate) != 0 ? Create(path, 0600) : Take(path, 0600);
    } else {
        // As QFile opens it: written alone, a file is emptied unless appended to.
        const bool read = (mode & QIODevice::ReadOnly) != 0, append = (mode & QIODevice::Append) != 0;
        const bool truncate = (mode & QIODevice::Truncate) != 0 || (write && !read && !append && !(mode & QIODevice::NewOnly));
        fd = OpenRegular(path, (read && write ? O_RDWR : write ? O_WRONLY : O_RDONLY) | (write && !(mode & QIODevice::ExistingOnly) ? O_CREAT : 0)
                                   | (truncate ? O_TRUNC : 0) | (append ? O_APPEND : 0) | (mode & QIODevice::NewOnly ? O_EXCL : 0));
    }
    if (fd < 0)
        return false;
    if (file.open(fd, mode & ~QIODevice::Truncate, QFileDevice::AutoCloseHandle))
        return true;
    ::close(fd);
    return false;
}

} // namespace OwnFiles
