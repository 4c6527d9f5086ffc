/*
 * Carries out Win32-style file, search, library, text and string-resource calls with POSIX and Qt.
 * A wide file name first passes through nativePath, which checks it and turns it into UTF-8, and a
 * failing system call's errno is translated to a Win32 code that the calling thread reads back
 * with GetLastError. Success usually leaves that code as it was, so it has meaning only right
 * after a failure. File handles are plain descriptors, while search and library handles are heap
 * objects the caller owns until the matching close or free call. Registered strings sit in one
 * process-wide table guarded by a mutex.
 */
#include "Components/Uc/Ucwindows.h"
#include "Components/Uc/UcSysUtils.h"
#include "platform/Shell.h"

#include <QChar>
#include <QCollator>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QLocale>
#include <QString>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

// Kept per thread, so a failure in one thread cannot overwrite the code another thread is about to
// read.
thread_local uint32_t tLastError = 0;

// A wide name as a native (UTF-8) path; a lone surrogate or an empty name cannot be one.
bool nativePath(const WideChar *name, std::string &path)
{
    if (!name || !*name) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    WideString w(name);
    // Valid pairs are stepped over as one character. A lone surrogate has to be caught before
    // encoding, because UTF8Encode would write it as a 3-byte sequence and a name that is not
    // valid UTF-8 would reach the file system.
    for (size_t i = 0; i < w.size(); ++i) {
        const char16_t u = w[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < w.size() && w[i + 1] >= 0xDC00 && w[i + 1] <= 0xDFFF) {
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            SetLastError(ERROR_INVALID_NAME);
            return false;
        }
    }
    path = UTF8Encode(w);
    // The limit counts UTF-8 bytes, not wide units, and PATH_MAX includes the terminator, hence
    // >=. A character such as U+4E2D is one unit in the name but takes three bytes here.
    if (path.size() >= PATH_MAX) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return false;
    }
    return true;
}

void setErrno(int error) { SetLastError(Win32ErrorFromErrno(error)); }

// Copies text into a caller's buffer of size units: the length when it fits (with terminator),
// else the size needed including the terminator, the buffer left alone.
uint32_t toBuffer(const WideString &text, WideChar *buffer, uint32_t size)
{
    // For a text of 5 units, size 6 copies it and returns 5, while size 5 returns 6 because the
    // terminator has no room. A null buffer also returns 6, even when size is larger, so callers
    // that test the result against size must test the buffer as well.
    if (text.size() < size && buffer) {
        std::memcpy(buffer, text.data(), text.size() * sizeof(WideChar));
        buffer[text.size()] = 0;
        return static_cast<uint32_t>(text.size());
    }
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return static_cast<uint32_t>(text.size() + 1);
}

// 11644473600 is the number of seconds between 1601 and 1970, so the Unix time 0 becomes
// 116444736000000000. Nanoseconds are divided by 100 and the remainder is dropped.
int64_t toFileTime(const struct timespec &t)
{
    // 100 ns units since 1601-01-01 UTC.
    return (static_cast<int64_t>(t.tv_sec) + 11644473600LL) * 10000000LL + t.tv_nsec / 100;
}

// Derives the attributes from the mode bits and the last part of the path. Only the owner's write
// bit decides about read-only, whoever the process runs as.
uint32_t attributesOf(const std::string &path, const struct stat &st)
{
    uint32_t attr = 0;
    if (S_ISDIR(st.st_mode))
        attr |= FILE_ATTRIBUTE_DIRECTORY;
    else
        attr |= FILE_ATTRIBUTE_ARCHIVE;
    if (!(st.st_mode & S_IWUSR))
        attr |= FILE_ATTRIBUTE_READONLY;
    const auto slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // A leading dot marks a hidden name, as in ".profile". The size test leaves out "." and the
    // last test leaves out "..", which are folder links and not hidden entries.
    if (name.size() > 1 && name[0] == '.' && name != "..")
        attr |= FILE_ATTRIBUTE_HIDDEN;
    return attr;
}

} // namespace

uint32_t GetLastError() { return tLastError; }
void SetLastError(uint32_t code) { tLastError = code; }

// Several errno values share one Win32 code, so the mapping cannot be reversed. Callers that need
// a finer meaning change the errno value first or pick the code themselves: a missing parent
// folder is passed in as ENOTDIR, and file creation reports EEXIST as ERROR_FILE_EXISTS.
uint32_t Win32ErrorFromErrno(int error)
{
    switch (error) {
    case 0: return ERROR_SUCCESS;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES: case EPERM: case EISDIR: return ERROR_ACCESS_DENIED;
    case EEXIST: return ERROR_ALREADY_EXISTS;
    case ENOSPC: case EDQUOT: return ERROR_DISK_FULL;
    case EROFS: return 19; // write-protected
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case EBUSY: case ETXTBSY: return ERROR_SHARING_VIOLATION;
    case EXDEV: return ERROR_NOT_SAME_DEVICE;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case EMFILE: case ENFILE: return 4; // too many open files
    case EBADF: return ERROR_INVALID_HANDLE;
    case ENOMEM: return 8;
    case EILSEQ: return ERROR_INVALID_NAME;
    default: return 31; // a device attached to the system is not functioning
    }
}

WideString SysErrorMessage(uint32_t code)
{
    switch (code) {
    case ERROR_SUCCESS: return u"The operation completed successfully.";
    case ERROR_FILE_NOT_FOUND: return u"The system cannot find the file specified.";
    case ERROR_PATH_NOT_FOUND: return u"The system cannot find the path specified.";
    case ERROR_ACCESS_DENIED: return u"Access is denied.";
    case ERROR_INVALID_HANDLE: return u"The handle is invalid.";
    case ERROR_NOT_SAME_DEVICE: return u"The system cannot move the file to a different disk drive.";
    case ERROR_NO_MORE_FILES: return u"There are no more files.";
    case ERROR_SHARING_VIOLATION:
        return u"The process cannot access the file because it is being used by another process.";
    case ERROR_NOT_SUPPORTED: return u"The request is not supported.";
    case ERROR_FILE_EXISTS: return u"The file exists.";
    case ERROR_INVALID_PARAMETER: return u"The parameter is incorrect.";
    case ERROR_DISK_FULL: return u"There is not enough space on the disk.";
    case ERROR_INSUFFICIENT_BUFFER: return u"The data area passed to a system call is too small.";
    case ERROR_INVALID_NAME: return u"The filename, directory name, or volume label syntax is incorrect.";
    case ERROR_DIR_NOT_EMPTY: return u"The directory is not empty.";
    case ERROR_ALREADY_EXISTS: return u"Cannot create a file when that file already exists.";
    case ERROR_FILENAME_EXCED_RANGE: return u"The filename or extension is too long.";
    case ERROR_RESOURCE_NAME_NOT_FOUND: return u"The specified resource name cannot be found in the image file.";
    // Codes without a text of their own still give a usable message, for example "System error
    // 126." for a library that failed to load.
    default: return u"System error " + QStringToWide(QString::number(code)) + u".";
    }
}

// ---- Files and folders ------------------------------------------------------------------------

int Uc_CreateFileW(const WideChar *name, uint32_t access, uint32_t, void *, uint32_t disposition, uint32_t,
                   int)
{
    std::string path;
    if (!nativePath(name, path))
        return INVALID_HANDLE_VALUE;
    int flags = O_CLOEXEC;
    const bool read = access & GENERIC_READ, write = access & GENERIC_WRITE;
    // Asking for neither read nor write access still opens the file read-only, since POSIX has no
    // open mode without either.
    flags |= read && write ? O_RDWR : write ? O_WRONLY : O_RDONLY;
    switch (disposition) {
    // O_EXCL makes the existence test and the creation one step, so two processes cannot both
    // create the same new file.
    case CREATE_NEW: flags |= O_CREAT | O_EXCL; break;
    case CREATE_ALWAYS: flags |= O_CREAT | O_TRUNC; break;
    case OPEN_EXISTING: break;
    case OPEN_ALWAYS: flags |= O_CREAT; break;
    case TRUNCATE_EXISTING: flags |= O_TRUNC; break;
    default: SetLastError(ERROR_INVALID_PARAMETER); return INVALID_HANDLE_VALUE;
    }
    int fd;
    // A signal can interrupt open before it has done anything; the call is then simply repeated.
    do {
        fd = ::open(path.c_str(), flags, 0644);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        // EEXIST can only come from CREATE_NEW here and is reported as ERROR_FILE_EXISTS, not as
        // the ERROR_ALREADY_EXISTS of the general mapping.
        SetLastError(errno == EEXIST ? ERROR_FILE_EXISTS : Win32ErrorFromErrno(errno));
        return INVALID_HANDLE_VALUE;
    }
    struct stat st {};
    // POSIX opens a folder for reading without complaint, so it is recognised afterwards and
    // refused. Opening a folder for writing already fails with EISDIR, which maps to the same
    // ERROR_ACCESS_DENIED.
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    SetLastError(ERROR_SUCCESS);
    return fd;
}

bool Uc_CloseHandle(int handle)
{
    // The sign test also turns away INVALID_HANDLE_VALUE, so the result of a failed open never
    // reaches close.
    if (handle < 0 || ::close(handle) != 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    return true;
}

uint32_t Uc_GetFileAttributesW(const WideChar *name)
{
    std::string path;
    if (!nativePath(name, path))
        return INVALID_FILE_ATTRIBUTES;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        setErrno(errno);
        return INVALID_FILE_ATTRIBUTES;
    }
    return attributesOf(path, st);
}

// Only FILE_ATTRIBUTE_READONLY has an effect; other bits are accepted and ignored.
bool Uc_SetFileAttributesW(const WideChar *name, uint32_t attributes)
{
    std::string path;
    if (!nativePath(name, path))
        return false;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        setErrno(errno);
        return false;
    }
    mode_t mode = st.st_mode & 07777;
    // Read-only removes the write bit of owner, group and others, but clearing it gives write
    // access back to the owner alone: 0664 becomes 0444 and then 0644.
    mode = (attributes & FILE_ATTRIBUTE_READONLY) ? (mode & ~mode_t(0222)) : (mode | S_IWUSR);
    // chmod is skipped when the mode would stay the same, so a call that changes nothing also
    // succeeds on a file the process does not own.
    if (mode != (st.st_mode & 07777) && ::chmod(path.c_str(), mode) != 0) {
        setErrno(errno);
        return false;
    }
    return true;
}

bool Uc_CreateDirectoryW(const WideChar *name, void *)
{
    std::string path;
    if (!nativePath(name, path))
        return false;
    if (::mkdir(path.c_str(), 0777) != 0) {
        // For mkdir, ENOENT means that a parent folder is missing, so it is turned into the errno
        // value that maps to ERROR_PATH_NOT_FOUND.
        setErrno(errno == ENOENT ? ENOTDIR : errno);
        return false;
    }
    return true;
}

bool Uc_RemoveDirectoryW(const WideChar *name)
{
    std::string path;
    if (!nativePath(name, path))
        return false;
    if (::rmdir(path.c_str()) != 0) {
        setErrno(errno);
        return false;
    }
    return true;
}

namespace {

// Copies a regular file's bytes; creates the target (exclusively when asked). On failure the
// partial target is removed and the errno value returned.
int copyFileBytes(const std::string &from, const std::string &to, bool exclusive)
{
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return errno;
    struct stat st {};
    if (::fstat(in, &st) != 0 || S_ISDIR(st.st_mode)) {
        // After a failed fstat st is still zeroed, so S_ISDIR is false and errno is taken. The
        // value is saved before close, which may change errno.
        const int e = S_ISDIR(st.st_mode) ? EISDIR : errno;
        ::close(in);
        return e;
    }
    // The new file takes the source's permission bits, less the process's umask. A failure here
    // returns before the unlink at the end, so an existing target refused by O_EXCL is not
    // deleted.
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (exclusive ? O_EXCL : O_TRUNC),
                           st.st_mode & 0777);
    if (out < 0) {
        const int e = errno;
        ::close(in);
        return e;
    }
    std::vector<char> buffer(1 << 20);
    int error = 0;
    for (;;) {
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = errno;
            break;
        }
        if (n == 0)
            break;
        ssize_t done = 0;
        // write may accept only part of the block, so the rest is offered again from done onwards.
        // A result of 0 counts as a full disk, since repeating it could loop forever.
        while (done < n) {
            const ssize_t w = ::write(out, buffer.data() + done, size_t(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0) {
                error = w < 0 ? errno : ENOSPC;
                break;
            }
            done += w;
        }
        if (error)
            break;
    }
    // fsync brings out write errors that the system has only buffered so far. EINVAL means that
    // the target does not support syncing and is not a failed copy.
    if (!error && ::fsync(out) != 0 && errno != EINVAL)
        error = errno;
    // close can report a late write error too, but the first error found is the one kept.
    if (::close(out) != 0 && !error)
        error = errno;
    ::close(in);
    if (error)
        ::unlink(to.c_str());
    return error;
}

} // namespace

bool Uc_MoveFileW(const WideChar *oldName, const WideChar *newName)
{
    std::string from, to;
    if (!nativePath(oldName, from) || !nativePath(newName, to))
        return false;
    // RENAME_NOREPLACE makes the kernel refuse an existing target in the same step as the rename,
    // where plain rename would silently replace it.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    int error = errno;
    if (error == EINVAL) {
        // The file system cannot refuse to replace by itself: check, then rename.
        struct stat st {};
        // lstat does not follow links, so a symbolic link whose target is gone still counts as an
        // existing name.
        if (::lstat(to.c_str(), &st) == 0) {
            SetLastError(ERROR_ALREADY_EXISTS);
            return false;
        }
        if (::rename(from.c_str(), to.c_str()) == 0)
            return true;
        // The fallback rename can itself fail with EXDEV, so its error goes on to the copy below.
        // A folder cannot move that way: copyFileBytes gives EISDIR, reported as
        // ERROR_ACCESS_DENIED.
        error = errno;
    }
    if (error == EXDEV) {
        // Another file system: copy to the target (which must not exist), then remove the source.
        error = copyFileBytes(from, to, true);
        if (!error) {
            if (::unlink(from.c_str()) == 0)
                return true;
            // If the source cannot be removed, the fresh copy is deleted again, so a failed move
            // leaves the file only in its old place. errno is saved first because unlink may
            // overwrite it.
            error = errno;
            ::unlink(to.c_str());
        }
    }
    setErrno(error);
    return false;
}

bool Uc_CopyFileW(const WideChar *source, const WideChar *destination, bool failIfExists)
{
    std::string from, to;
    if (!nativePath(source, from) || !nativePath(destination, to))
        return false;
    const int error = copyFileBytes(from, to, failIfExists);
    if (error) {
        SetLastError(error == EEXIST ? ERROR_FILE_EXISTS : Win32ErrorFromErrno(error));
        return false;
    }
    return true;
}

bool Uc_DeleteFileW(const WideChar *name)
{
    std::string path;
    if (!nativePath(name, path))
        return false;
    struct stat st {};
    // Folders are refused up front, so the error does not depend on what unlink reports for them.
    // lstat looks at the name itself, so a link to a folder is removed like a file.
    if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    if (::unlink(path.c_str()) != 0) {
        setErrno(errno);
        return false;
    }
    return true;
}

bool Uc_SetCurrentDirectoryW(const WideChar *name)
{
    std::string path;
    if (!nativePath(name, path))
        return false;
    // The current folder belongs to the whole process, so this changes how relative names resolve
    // in every thread.
    if (::chdir(path.c_str()) != 0) {
        setErrno(errno);
        return false;
    }
    return true;
}

bool Uc_GetDiskFreeSpaceW(const WideChar *root, uint32_t *sectorsPerCluster, uint32_t *bytesPerSector,
                          uint32_t *freeClusters, uint32_t *totalClusters)
{
    std::string path = "/";
    // A null or empty root is not passed to nativePath, which would reject it; the root file
    // system is measured instead.
    if (root && *root && !nativePath(root, path))
        return false;
    struct statvfs vfs {};
    if (::statvfs(path.c_str(), &vfs) != 0) {
        setErrno(errno);
        return false;
    }
    // Report 512-byte sectors in clusters of the block size; counts are capped at 32 bits.
    const uint64_t block = vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize;
    // A 4096-byte block gives 8 sectors, so callers get bytes as clusters * 8 * 512. Blocks under
    // 512 bytes still count as one sector, which keeps that product from being zero.
    const uint32_t sectors = static_cast<uint32_t>(block >= 512 ? block / 512 : 1);
    // With 4096-byte clusters the cap is reached at about 16 TiB; larger volumes report that size
    // and do not wrap around to a small one.
    auto cap = [](uint64_t v) { return static_cast<uint32_t>(std::min<uint64_t>(v, 0xFFFFFFFFu)); };
    if (sectorsPerCluster) *sectorsPerCluster = sectors;
    if (bytesPerSector) *bytesPerSector = 512;
    // f_bavail leaves out the blocks reserved for privileged users, so this is the space an
    // ordinary process can use.
    if (freeClusters) *freeClusters = cap(vfs.f_bavail);
    if (totalClusters) *totalClusters = cap(vfs.f_blocks);
    return true;
}

uint32_t Uc_GetFullPathNameW(const WideChar *name, uint32_t size, WideChar *buffer, WideChar **filePart)
{
    std::string path;
    if (!nativePath(name, path))
        return 0;
    const QString absolute = QDir::cleanPath(QDir::current().absoluteFilePath(QString::fromUtf8(path)));
    WideString full = QStringToWide(absolute);
    // cleanPath drops a trailing slash, which is put back so that a name given as a folder stays
    // one. In /home, "a/../b/" becomes "/home/b/". The root already ends in a slash and gets no
    // second one.
    if (path.back() == '/' && full.back() != u'/')
        full += u'/';
    const uint32_t result = toBuffer(full, buffer, size);
    if (filePart) {
        *filePart = nullptr;
        // filePart points into the caller's buffer, so it is set only if the text was really
        // copied there. For "/tmp/a.txt" the last slash is at 4 and the pointer is buffer + 5; a
        // name ending in a slash has no file part and leaves it null.
        if (result < size && buffer && full.back() != u'/')
            *filePart = buffer + full.rfind(u'/') + 1;
    }
    return result;
}

uint32_t Uc_GetShortPathNameW(const WideChar *name, WideChar *buffer, uint32_t size)
{
    // No short names here: an existing path is its own short form.
    if (Uc_GetFileAttributesW(name) == INVALID_FILE_ATTRIBUTES)
        return 0;
    return toBuffer(WideString(name), buffer, size);
}

// A null module means the running program; otherwise it must be a handle from Uc_LoadLibraryExW,
// because it is cast to QLibrary.
uint32_t Uc_GetModuleFileNameW(const void *module, WideChar *buffer, uint32_t size)
{
    QString path;
    if (!module) {
        char link[PATH_MAX + 1];
        const ssize_t n = ::readlink("/proc/self/exe", link, PATH_MAX);
        if (n <= 0) {
            setErrno(errno);
            return 0;
        }
        // readlink writes no terminator, so the length n has to be passed along.
        path = QString::fromUtf8(link, n);
    } else {
        path = static_cast<const QLibrary *>(module)->fileName();
    }
    const WideString text = QStringToWide(path);
    // A path of 10 units with size 11 is copied whole and returns 10. With size 10 it takes the
    // branch below and returns 10 as well, so a result equal to size is the sign of a cut text.
    if (text.size() < size) {
        return toBuffer(text, buffer, size);
    }
    // Too small: the buffer is filled without terminator and its size returned.
    if (buffer && size)
        std::memcpy(buffer, text.data(), size * sizeof(WideChar));
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
}

uint32_t Uc_GetTempPathW(uint32_t size, WideChar *buffer)
{
    return toBuffer(UTF8Decode(Shell::TempPath()), buffer, size);
}

uint32_t Uc_GetWindowsDirectoryW(WideChar *, uint32_t)
{
    SetLastError(ERROR_NOT_SUPPORTED);
    return 0;
}

uint32_t Uc_GetSystemDirectoryW(WideChar *, uint32_t)
{
    SetLastError(ERROR_NOT_SUPPORTED);
    return 0;
}

// ---- Finding files ----------------------------------------------------------------------------

namespace {

// The state behind a search handle. It owns the open directory stream, so an early return in
// Uc_FindFirstFileW closes it through the destructor, and Uc_FindClose does so by deleting the
// object.
struct FindState {
    DIR *dir = nullptr;
    std::string folder;
    WideString pattern;
    ~FindState()
    {
        if (dir)
            ::closedir(dir);
    }
};

WideChar foldCase(WideChar c) { return QChar(c).toCaseFolded().unicode(); }

// Matches one unit at a time, ignoring case, until both texts end together. For "*.txt" and
// "a.txt" the star is skipped, the rest fails at "a" and then matches from ".". A "?" stands for
// one 16-bit unit, so a character stored as a surrogate pair needs two.
bool wildcardMatch(const WideChar *p, const WideChar *pe, const WideChar *s, const WideChar *se)
{
    while (p < pe) {
        if (*p == u'*') {
            while (p < pe && *p == u'*')
                ++p;
            if (p == pe)
                return true;
            // How much the star covers is unknown, so the rest of the pattern is tried at each
            // position, the shortest cover first.
            for (const WideChar *t = s; t <= se; ++t)
                if (wildcardMatch(p, pe, t, se))
                    return true;
            return false;
        }
        if (s == se)
            return false;
        if (*p != u'?' && foldCase(*p) != foldCase(*s))
            return false;
        ++p;
        ++s;
    }
    return s == se;
}

// With the extension rule, "read*.*" finds "readme": the name has no dot, so only "read*" is
// compared.
bool matchesPattern(const WideString &pattern, const WideString &name)
{
    // A shortcut for the two commonest patterns; the rules below would accept the same names.
    if (pattern == u"*.*" || pattern == u"*")
        return true;
    // "name.*" also matches "name" without an extension, as the Windows rule has it.
    if (pattern.size() >= 2 && pattern.compare(pattern.size() - 2, 2, u".*") == 0
        && name.find(u'.') == WideString::npos
        && wildcardMatch(pattern.data(), pattern.data() + pattern.size() - 2, name.data(), name.data() + name.size()))
        return true;
    return wildcardMatch(pattern.data(), pattern.data() + pattern.size(), name.data(), name.data() + name.size());
}

bool nextMatch(FindState &state, TWin32FindDataW *data)
{
    errno = 0;
    while (dirent *entry = ::readdir(state.dir)) {
        const WideString name = UTF8Decode(entry->d_name);
        if (!matchesPattern(state.pattern, name))
            continue;
        // The path is built from the raw bytes of the entry, not from the decoded name, so a file
        // whose name is not valid UTF-8 can still be examined.
        const std::string full = state.folder + "/" + entry->d_name;
        struct stat st {};
        // stat follows links, so a link shows the data of its target; a broken one falls back to
        // the link itself and stays listed. An entry deleted since it was read fails both calls
        // and is skipped.
        if (::stat(full.c_str(), &st) != 0 && ::lstat(full.c_str(), &st) != 0)
            continue;
        if (data) {
            data->dwFileAttributes = attributesOf(full, st);
            data->ftCreationTime = toFileTime(st.st_ctim);
            data->ftLastAccessTime = toFileTime(st.st_atim);
            data->ftLastWriteTime = toFileTime(st.st_mtim);
            data->nFileSize = S_ISDIR(st.st_mode) ? 0 : static_cast<uint64_t>(st.st_size);
            data->cFileName = name;
            data->cAlternateFileName.clear();
        }
        return true;
    }
    SetLastError(ERROR_NO_MORE_FILES);
    return false;
}

} // namespace

void *Uc_FindFirstFileW(const WideChar *pattern, TWin32FindDataW *data)
{
    std::string path;
    if (!nativePath(pattern, path))
        return nullptr;
    auto state = std::make_unique<FindState>();
    const auto slash = path.find_last_of('/');
    state->folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    state->pattern = UTF8Decode(slash == std::string::npos ? path : path.substr(slash + 1));
    if (state->pattern.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    state->dir = ::opendir(state->folder.c_str());
    if (!state->dir) {
        setErrno(errno == ENOENT ? ENOTDIR : errno);
        return nullptr;
    }
    if (!nextMatch(*state, data)) {
        // nextMatch has just set ERROR_NO_MORE_FILES; a first search without a hit reports
        // ERROR_FILE_NOT_FOUND instead, so this has to come after it.
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    // Ownership passes to the caller, who must give the pointer to Uc_FindClose.
    return state.release();
}

bool Uc_FindNextFileW(void *search, TWin32FindDataW *data)
{
    if (!search) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    return nextMatch(*static_cast<FindState *>(search), data);
}

bool Uc_FindClose(void *search)
{
    if (!search) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    delete static_cast<FindState *>(search);
    return true;
}

// ---- Libraries --------------------------------------------------------------------------------

void *Uc_LoadLibraryW(const WideChar *name) { return Uc_LoadLibraryExW(name, 0, 0); }

// The handle is a QLibrary of its own for each successful call, which the caller releases with
// Uc_FreeLibrary. The other library calls cast it back without checking its type.
void *Uc_LoadLibraryExW(const WideChar *name, int, uint32_t)
{
    if (!name || !*name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto library = std::make_unique<QLibrary>(WideToQString(name));
    if (!library->load()) {
        SetLastError(126); // the specified module could not be found
        return nullptr;
    }
    return library.release();
}

bool Uc_FreeLibrary(void *module)
{
    if (!module)
        return false;
    auto *library = static_cast<QLibrary *>(module);
    // Destroying a QLibrary does not unload the library, so that has to be asked for before the
    // delete.
    library->unload();
    delete library;
    return true;
}

void *Uc_GetProcAddress(void *module, const char *name)
{
    if (!module)
        return nullptr;
    return reinterpret_cast<void *>(static_cast<QLibrary *>(module)->resolve(name));
}

// ---- Text -------------------------------------------------------------------------------------

namespace {

// Gives the calling thread's collator for the wanted case rule. Each thread builds its own pair on
// first use, so no lock is needed, but a later change of the default locale does not reach a
// collator that already exists.
QCollator &collator(bool ignoreCase)
{
    thread_local std::unique_ptr<QCollator> sensitive, insensitive;
    auto &slot = ignoreCase ? insensitive : sensitive;
    if (!slot) {
        slot = std::make_unique<QCollator>(QLocale());
        slot->setCaseSensitivity(ignoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive);
    }
    return *slot;
}

// A negative count means that the text ends at its first zero unit, so such a text must be
// terminated. A count of zero or more is taken as given and may cover zero units.
size_t countOf(const WideChar *p, int count)
{
    if (count >= 0)
        return static_cast<size_t>(count);
    size_t n = 0;
    while (p[n])
        ++n;
    return n;
}

} // namespace

// Only NORM_IGNORECASE among the flags matters. A valid comparison gives one of the CSTR values,
// none of which is 0, so 0 is free to mean failure.
int Uc_CompareStringW(uint32_t, uint32_t flags, const WideChar *a, int countA, const WideChar *b, int countB)
{
    if (!a || !b) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const size_t na = countOf(a, countA), nb = countOf(b, countB);
    const QStringView va(reinterpret_cast<const QChar *>(a), qsizetype(na));
    const QStringView vb(reinterpret_cast<const QChar *>(b), qsizetype(nb));
    int r = collator(flags & NORM_IGNORECASE).compare(va, vb);
    if (r == 0 && !(flags & NORM_IGNORECASE) && va != vb)
        r = va.compare(vb) < 0 ? -1 : 1; // texts the locale treats as equal still differ exactly
    return r < 0 ? CSTR_LESS_THAN : r > 0 ? CSTR_GREATER_THAN : CSTR_EQUAL;
}

// The argument is either a pointer or a single character passed in its place. A value below
// 0x10000 is taken as a character: 0x61 comes back as 0x41, and null comes back as null. Real text
// is changed in place unit by unit, so its length never changes.
WideChar *Uc_CharUpperW(WideChar *textOrChar)
{
    const auto value = reinterpret_cast<uintptr_t>(textOrChar);
    if ((value >> 16) == 0)
        return reinterpret_cast<WideChar *>(uintptr_t(QChar(char16_t(value)).toUpper().unicode()));
    for (WideChar *p = textOrChar; *p; ++p)
        *p = QChar(*p).toUpper().unicode();
    return textOrChar;
}

WideChar *Uc_CharLowerW(WideChar *textOrChar)
{
    const auto value = reinterpret_cast<uintptr_t>(textOrChar);
    if ((value >> 16) == 0)
        return reinterpret_cast<WideChar *>(uintptr_t(QChar(char16_t(value)).toLower().unicode()));
    for (WideChar *p = textOrChar; *p; ++p)
        *p = QChar(*p).toLower().unicode();
    return textOrChar;
}

// Exactly count units are converted and a zero unit does not stop the loop, so text must hold at
// least that many.
uint32_t Uc_CharUpperBuffW(WideChar *text, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
        text[i] = QChar(text[i]).toUpper().unicode();
    return count;
}

uint32_t Uc_CharLowerBuffW(WideChar *text, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
        text[i] = QChar(text[i]).toLower().unicode();
    return count;
}

namespace {

// The classes overlap and are added up: "a" is lower, alpha and hex digit, a tab is space, control
// and blank, and a letter without case, such as a Chinese one, is alpha only.
uint16_t ctype1(WideChar u)
{
    const QChar c(u);
    uint16_t t = 0;
    if (c.isUpper())
        t |= C1_UPPER | C1_ALPHA;
    if (c.isLower())
        t |= C1_LOWER | C1_ALPHA;
    if (c.isLetter())
        t |= C1_ALPHA;
    if (c.isDigit())
        t |= C1_DIGIT;
    if (c.isSpace() || u == 0x0B || u == 0x0C)
        t |= C1_SPACE;
    if (c.isPunct() || c.isSymbol())
        t |= C1_PUNCT;
    if (c.category() == QChar::Other_Control)
        t |= C1_CNTRL;
    if (u == u' ' || u == u'\t' || u == 0xA0 || c.category() == QChar::Separator_Space)
        t |= C1_BLANK;
    if ((u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F'))
        t |= C1_XDIGIT;
    return t;
}

} // namespace

bool Uc_GetStringTypeExW(uint32_t, uint32_t infoType, const WideChar *text, int count, uint16_t *types)
{
    if (infoType != CT_CTYPE1 || !text || !types) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    // types needs room for one entry per unit; with a negative count that is the text's length
    // without its terminator.
    const size_t n = countOf(text, count);
    for (size_t i = 0; i < n; ++i)
        types[i] = ctype1(text[i]);
    return true;
}

namespace {

std::mutex gStringLock;
// The table is created on first use, so strings can be registered while other static objects are
// still being set up. Callers must hold gStringLock for as long as they use the reference.
std::map<std::pair<const void *, uint32_t>, WideString> &stringTable()
{
    static std::map<std::pair<const void *, uint32_t>, WideString> table;
    return table;
}

} // namespace

void Uc_RegisterStringResource(const void *module, uint32_t identifier, const WideString &text)
{
    std::lock_guard guard(gStringLock);
    // Only the low 16 bits form the key, as in the lookup, and registering the same module and
    // identifier again replaces the text.
    stringTable()[{module, identifier & 0xFFFF}] = text;
}

int Uc_LoadStringW(const void *module, uint32_t identifier, WideChar *buffer, int size)
{
    // An identifier with all high bits set is a negated one: 0xFFFFFFFF turns into 1 and
    // 0xFFFFFF00 into 256.
    if ((identifier >> 16) == 0xFFFF)
        identifier = static_cast<uint32_t>(-static_cast<int32_t>(identifier));
    WideString text;
    {
        std::lock_guard guard(gStringLock);
        const auto it = stringTable().find({module, identifier & 0xFFFF});
        if (it == stringTable().end()) {
            SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
            return 0;
        }
        // The text is copied under the lock, so a registration that replaces it later cannot
        // disturb the copying below.
        text = it->second;
    }
    // Without a usable buffer the call only tells the full length, not counting a terminator.
    if (!buffer || size <= 0)
        return static_cast<int>(text.size());
    // One unit is kept for the terminator: 8 units into a buffer of 5 store 4 and a zero, and 4 is
    // returned. A longer text is cut without an error.
    const size_t n = std::min(static_cast<size_t>(size - 1), text.size());
    std::memcpy(buffer, text.data(), n * sizeof(WideChar));
    buffer[n] = 0;
    return static_cast<int>(n);
}
