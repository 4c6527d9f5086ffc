#include "Classes.h"
#include "Exceptions.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/OwnFiles.h"

std::string FormatMessageText(const char *text, const std::string &argument)
{
    std::string result = text;
    const auto at = result.find("%s");
    if (at != std::string::npos)
        result.replace(at, 2, argument);
    return result;
}

std::string SystemSaysText(int errorCode)
{
    return errorCode == 0 ? std::string() : std::string(" The system says: ") + std::strerror(errorCode) + ".";
}

std::string EStreamError::StreamErrorText(const std::string &message, int errorCode, const std::string &fileName)
{
    std::string text = message;
    if (!fileName.empty() && text.find(fileName) == std::string::npos)
        text += " (" + fileName + ")";
    if (errorCode != 0) {
        if (!text.empty() && text.back() != '.')
            text += '.';
        text += SystemSaysText(errorCode);
    }
    return text;
}

int ErrorCodeOf(const std::exception &e)
{
    const auto *stream = dynamic_cast<const EStreamError *>(&e);
    return stream ? stream->ErrorCode : 0;
}

int64_t TStream::GetSize()
{
    const int64_t position = Seek(0, soCurrent);
    const int64_t size = Seek(0, soEnd);
    Seek(position, soBeginning);
    return size;
}

void TStream::ReadBuffer(void *buffer, int64_t count)
{
    auto *p = static_cast<uint8_t *>(buffer);
    while (count > 0) {
        const int64_t n = Read(p, count);
        if (n <= 0) // the end of the stream is no system error
            throw EReadError(SReadError, n < 0 ? errno : 0, FileNameForErrors());
        p += n;
        count -= n;
    }
}

void TStream::WriteBuffer(const void *buffer, int64_t count)
{
    auto *p = static_cast<const uint8_t *>(buffer);
    while (count > 0) {
        const int64_t n = Write(p, count);
        if (n <= 0) // a write that takes nothing has found no room
            throw EWriteError(SWriteError, n < 0 ? errno : ENOSPC, FileNameForErrors());
        p += n;
        count -= n;
    }
}

int64_t TStream::CopyFrom(TStream &source, int64_t count)
{
    if (count == 0) {
        source.SetPosition(0);
        count = source.GetSize();
    }
    const int64_t total = count;
    std::vector<uint8_t> buffer(static_cast<size_t>(std::min<int64_t>(count, 1 << 20)));
    while (count > 0) {
        const int64_t n = std::min<int64_t>(count, static_cast<int64_t>(buffer.size()));
        source.ReadBuffer(buffer.data(), n);
        WriteBuffer(buffer.data(), n);
        count -= n;
    }
    return total;
}

int64_t THandleStream::Read(void *buffer, int64_t count)
{
    if (count <= 0)
        return 0;
    ssize_t n;
    do {
        n = ::read(FHandle, buffer, static_cast<size_t>(count));
    } while (n < 0 && errno == EINTR);
    return n < 0 ? -1 : n;
}

int64_t THandleStream::Write(const void *buffer, int64_t count)
{
    if (count <= 0)
        return 0;
    ssize_t n;
    do {
        n = OwnFiles::Write(FHandle, buffer, static_cast<size_t>(count));
    } while (n < 0 && errno == EINTR);
    return n < 0 ? -1 : n;
}

int64_t THandleStream::Seek(int64_t offset, TSeekOrigin origin)
{
    const int whence = origin == soBeginning ? SEEK_SET : origin == soCurrent ? SEEK_CUR : SEEK_END;
    return ::lseek(FHandle, offset, whence);
}

void THandleStream::SetSize(int64_t size)
{
    if (OwnFiles::Resize(FHandle, size) != 0)
        throw EWriteError(SWriteError, errno, FileNameForErrors());
    if (Seek(0, soCurrent) > size)
        Seek(size, soBeginning);
}

namespace {

// Opens one of the program's own files (working files "~$…", partial files), for reading as for
// writing, through platform/OwnFiles: never through a symbolic link, never a file of another user
// or anything but a regular file (a link or a pipe planted under such a name in a folder others
// may write is neither read nor written). A working file is made readable by its user only (one
// left by an earlier run with a wider mode too); a partial file gets the mode of a new file.
int OpenOwnFile(const std::string &fileName, int flags, bool create)
{
    const auto slash = fileName.find_last_of('/');
    const bool working = fileName.compare(slash == std::string::npos ? 0 : slash + 1, 2, "~$") == 0;
    const int fd = create ? OwnFiles::Create(fileName, working ? 0600 : 0644) : OwnFiles::Open(fileName, flags);
    if (fd < 0 || !working)
        return fd;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || ((st.st_mode & 077) != 0 && ::fchmod(fd, st.st_mode & 0700) != 0)) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

} // namespace

int OpenFileByMode(const std::string &fileName, uint16_t mode)
{
    const bool working = OwnFiles::IsOwnName(fileName);
    if (mode == fmCreate)
        return working ? OpenOwnFile(fileName, O_RDWR | O_CLOEXEC, true)
                       : OwnFiles::OpenRegular(fileName, O_RDWR | O_CREAT | O_TRUNC, 0644);
    int flags = O_CLOEXEC;
    switch (mode & 0x3) {
    case fmOpenWrite: flags |= O_WRONLY; break;
    case fmOpenReadWrite: flags |= O_RDWR; break;
    default: flags |= O_RDONLY; break;
    }
    if (working)
        return OpenOwnFile(fileName, flags, false);
    // A file the user chose or a note names: a FIFO there is never waited on.
    return OwnFiles::OpenRegular(fileName, flags);
}

TFileStream::TFileStream(const std::string &fileName, uint16_t mode)
    : THandleStream(-1), FFileName(fileName)
{
    FHandle = OpenFileByMode(fileName, mode);
    if (FHandle < 0) {
        // Said of a FIFO, a socket or a device, which is never opened as a file; any other
        // failure with the system's reason.
        const int error = errno;
        const std::string reason = error == ENXIO ? ". It is not a regular file." : "";
        const int code = error == ENXIO ? 0 : error;
        if (mode == fmCreate)
            throw EFCreateError(FormatMessageText(SFCreateError, fileName) + reason, code, fileName);
        throw EFOpenError(FormatMessageText(SFOpenError, fileName) + reason, code, fileName);
    }
}

TFileStream::~TFileStream()
{
    if (FHandle >= 0)
        ::close(FHandle);
}

void TFileStream::Flush()
{
    if (OwnFiles::Sync(FHandle) != 0 && errno != EINVAL)
        throw EWriteError(SWriteError, errno, FFileName);
}

int64_t TMemoryStream::Read(void *buffer, int64_t count)
{
    const int64_t available = static_cast<int64_t>(FData.size()) - FPosition;
    const int64_t n = std::clamp<int64_t>(count, 0, std::max<int64_t>(available, 0));
    if (n > 0)
        std::memcpy(buffer, FData.data() + FPosition, static_cast<size_t>(n));
    FPosition += n;
    return n;
}

int64_t TMemoryStream::Write(const void *buffer, int64_t count)
{
    if (count <= 0)
        return 0;
    if (FPosition + count > static_cast<int64_t>(FData.size()))
        FData.resize(static_cast<size_t>(FPosition + count));
    std::memcpy(FData.data() + FPosition, buffer, static_cast<size_t>(count));
    FPosition += count;
    return count;
}

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin)
{
    const int64_t base = origin == soBeginning ? 0 : origin == soCurrent ? FPosition : static_cast<int64_t>(FData.size());
    FPosition = std::max<int64_t>(0, base + offset);
    return FPosition;
}

void TMemoryStream::SetSize(int64_t size)
{
    FData.resize(static_cast<size_t>(std::max<int64_t>(size, 0)));
    FPosition = std::min<int64_t>(FPosition, size);
}

void TMemoryStream::LoadFromFile(const std::string &fileName)
{
    TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
    FData.resize(static_cast<size_t>(file.GetSize()));
    file.ReadBuffer(FData.data(), static_cast<int64_t>(FData.size()));
    FPosition = 0;
}

void TMemoryStream::SaveToFile(const std::string &fileName)
{
    TFileStream file(fileName, fmCreate);
    file.WriteBuffer(FData.data(), static_cast<int64_t>(FData.size()));
}
