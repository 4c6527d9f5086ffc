#include "platform/OwnFiles.h"

#include "platform/PartialFiles.h"

#include <QRandomGenerator>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace OwnFiles {

namespace {

std::string baseName(const std::string &path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A file this user may take as its own: a regular file of this user.
bool isTakeable(const struct stat &st) { return S_ISREG(st.st_mode) && st.st_uid == ::geteuid(); }

int fail(int fd, int error)
{
    ::close(fd);
    errno = error;
    return -1;
}

} // namespace

bool IsOwnName(const std::string &path)
{
    const std::string name = baseName(path);
    return name.rfind("~$", 0) == 0 || PartialFiles::IsPartialName(name);
}

int Open(const std::string &path, int flags)
{
    const bool truncate = (flags & O_TRUNC) != 0;
    const int fd = ::open(path.c_str(), (flags & ~(O_TRUNC | O_CREAT | O_EXCL)) | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return fail(fd, errno);
    if (S_ISDIR(st.st_mode))
        return fail(fd, EISDIR);
    if (!isTakeable(st))
        return fail(fd, EACCES);
    if (truncate && ::ftruncate(fd, 0) != 0)
        return fail(fd, errno);
    if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
        return fail(fd, errno);
    return fd;
}

int Take(const std::string &path, mode_t mode)
{
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EEXIST)
        return fd;
    const int own = Open(path, O_RDWR);
    if (own < 0 && errno != EISDIR)
        errno = EEXIST;
    return own;
}

int Create(const std::string &path, mode_t mode)
{
    const int fd = Take(path, mode);
    if (fd >= 0 && ::ftruncate(fd, 0) != 0)
        return fail(fd, errno);
    return fd;
}

bool IsOwn(const std::string &path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && isTakeable(st);
}

bool IsFree(const std::string &path)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return errno == ENOENT;
    return isTakeable(st);
}

std::string FreeName(const std::string &path)
{
    if (IsFree(path))
        return path;
    const std::string name = baseName(path);
    const std::string folder = path.substr(0, path.size() - name.size());
    const size_t lead = name.rfind("~$", 0) == 0 || name.rfind(".~", 0) == 0 ? 2 : name.rfind('.', 0) == 0 ? 1 : 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string candidate = folder + name.substr(0, lead) + std::to_string(QRandomGenerator::global()->generate())
                                      + "." + name.substr(lead);
        struct stat st {};
        if (::lstat(candidate.c_str(), &st) != 0 && errno == ENOENT)
            return candidate;
    }
    return path;
}

int CreateError(const std::string &folder, const std::string &name)
{
    const std::string probe = FreeName((folder.empty() ? std::string("./") : folder.back() == '/' ? folder : folder + "/") + name);
    const int fd = Take(probe, 0600);
    if (fd < 0)
        return errno;
    ::close(fd);
    ::unlink(probe.c_str());
    return 0;
}

FILE *OpenStream(const std::string &path, const char *mode)
{
    if (!IsOwnName(path))
        return std::fopen(path.c_str(), mode);
    const bool plus = std::strchr(mode, '+') != nullptr;
    int fd = -1;
    switch (mode[0]) {
    case 'r': fd = Open(path, plus ? O_RDWR : O_RDONLY); break;
    case 'w': fd = Create(path, 0600); break;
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
    if (!IsOwnName(path))
        return file.open(mode);
    const bool write = (mode & QIODevice::WriteOnly) != 0;
    const int fd = !write ? Open(path, O_RDONLY) : (mode & QIODevice::Truncate) != 0 ? Create(path, 0600) : Take(path, 0600);
    if (fd < 0)
        return false;
    if (file.open(fd, mode & ~QIODevice::Truncate, QFileDevice::AutoCloseHandle))
        return true;
    ::close(fd);
    return false;
}

} // namespace OwnFiles
