#include "platform/FileVersion.h"
#include "platform/OwnFiles.h"

#include <QCryptographicHash>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <vector>

// The checksum being taken. The thread that reads the file holds the state; the versions that
// wait for it hold a ticket, and when the last ticket goes the reading stops at its next block.
struct FileVersion::PendingChecksum {
    struct State {
        std::mutex Lock;
        std::condition_variable Done;
        bool Finished = false;
        std::string Sum;
        std::atomic<bool> Abandoned{false};
    };
    std::shared_ptr<State> Shared = std::make_shared<State>();
    ~PendingChecksum() { Shared->Abandoned = true; }
};

namespace {

// The MD5 of a regular file's bytes; empty when it is no regular file, cannot be read, or the
// reading was abandoned. A FIFO under the name is never waited on.
std::string checksumOfFile(const std::string &path, const std::atomic<bool> &abandoned)
{
    const int fd = OwnFiles::OpenRegular(path, O_RDONLY);
    if (fd < 0)
        return {};
    QCryptographicHash hash(QCryptographicHash::Md5);
    bool read = true;
    std::vector<char> block(1 << 20);
    while (read) {
        if (abandoned) {
            read = false;
            break;
        }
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

// Files up to this size are read at once; larger ones on a thread of their own.
constexpr int64_t InlineChecksumBytes = 16 << 20;

// The same file, size and modification time: the stamps differ at most in the status time.
bool sameButStatus(Files::Stamp a, const Files::Stamp &b)
{
    a.ChangeSeconds = b.ChangeSeconds;
    a.ChangeNanoseconds = b.ChangeNanoseconds;
    return a == b;
}

} // namespace

std::optional<FileVersion> FileVersion::Of(const std::string &path)
{
    const std::optional<Files::Stamp> stamp = Files::StampOf(path);
    if (!stamp)
        return std::nullopt;
    FileVersion version;
    version.Stamp = *stamp;
    version.FChecksum = std::make_shared<PendingChecksum>();
    const std::shared_ptr<PendingChecksum::State> state = version.FChecksum->Shared;
    // Bytes read under another stamp than the one taken (the status time included: the bytes may
    // have been changed and the modification time put back) are no checksum of this version; nor
    // are bytes that changed while they were read. Either leaves the checksum empty, and a later
    // save asks.
    const auto take = [state, path, known = *stamp] {
        std::string sum;
        if (Files::StampOf(path) == known) {
            sum = checksumOfFile(path, state->Abandoned);
            if (Files::StampOf(path) != known)
                sum.clear();
        }
        const std::lock_guard<std::mutex> hold(state->Lock);
        state->Sum = std::move(sum);
        state->Finished = true;
        state->Done.notify_all();
    };
    // A small file costs less than starting a thread, and is read at once, before anything else
    // can move its status.
    if (stamp->Size <= InlineChecksumBytes)
        take();
    else
        std::thread(take).detach();
    return version;
}

std::string FileVersion::Checksum() const
{
    if (!FChecksum)
        return {};
    PendingChecksum::State &state = *FChecksum->Shared;
    std::unique_lock<std::mutex> hold(state.Lock);
    state.Done.wait(hold, [&] { return state.Finished; });
    return state.Sum;
}

bool FileVersion::StillAt(const std::string &path) const
{
    const std::optional<Files::Stamp> now = Files::StampOf(path);
    if (!now)
        return false;
    if (*now == Stamp)
        return true;
    if (!sameButStatus(*now, Stamp))
        return false;
    const std::string known = Checksum();
    if (known.empty())
        return false;
    const std::optional<FileVersion> current = Of(path);
    return current && current->Stamp == *now && current->Checksum() == known;
}
