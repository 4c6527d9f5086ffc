#include "platform/FileVersion.h"
#include "platform/OwnFiles.h"

#include <QCryptographicHash>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace {

// The MD5 of a regular file's bytes; empty when it is no regular file or cannot be read. A FIFO
// under the name is never waited on.
std::string checksumOfFile(const std::string &path)
{
    const int fd = OwnFiles::OpenRegular(path, O_RDONLY);
    if (fd < 0)
        return {};
    QCryptographicHash hash(QCryptographicHash::Md5);
    bool read = true;
    std::vector<char> block(1 << 20);
    while (read) {
        const ssize_t n = ::read(fd, block.data(), block.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            read = n == 0;
            break;
        }
        hash.addData(QByteArrayView(block.data(), n));
    }
    ::close(fd);
    return read ? hash.result().toStdString() : std::string();
}

} // namespace

std::optional<FileVersion> FileVersion::Of(const std::string &path)
{
    const std::optional<Files::Stamp> before = Files::StampOf(path);
    if (!before)
        return std::nullopt;
    FileVersion version{*before, checksumOfFile(path)};
    // A file that changed while it was read has no checksum of a version: its bytes then never
    // count as the same.
    if (Files::StampOf(path) != before)
        version.Checksum.clear();
    return version;
}

bool FileVersion::StillAt(const std::string &path) const
{
    const std::optional<Files::Stamp> now = Files::StampOf(path);
    if (!now)
        return false;
    if (*now == Stamp)
        return true;
    Files::Stamp statusMoved = Stamp;
    statusMoved.ChangeSeconds = now->ChangeSeconds;
    statusMoved.ChangeNanoseconds = now->ChangeNanoseconds;
    if (*now != statusMoved || Checksum.empty())
        return false;
    const std::optional<FileVersion> current = Of(path);
    return current && current->Stamp == *now && current->Checksum == Checksum;
}
