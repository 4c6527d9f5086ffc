#include "platform/FileVersion.h"
#include "platform/OwnFiles.h"

#include <QCryptographicHash>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <sys/inotify.h>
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

// The writes to one file (by inode) since the watch was set. There is no watch when none can be
// set (the watches of this user are used up) or the name led to another file while it was set.
class WriteWatch {
public:
    explicit WriteWatch(const std::string &path)
        : FQueue(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        if (FQueue >= 0)
            FWatch = ::inotify_add_watch(FQueue, path.c_str(), IN_MODIFY);
    }
    ~WriteWatch()
    {
        if (FQueue >= 0)
            ::close(FQueue);
    }
    WriteWatch(const WriteWatch &) = delete;
    WriteWatch &operator=(const WriteWatch &) = delete;

    // Called once the stamp is taken: a name that now leads to another file than the watched one
    // gets a watch of its own, and the stamp is not the watched file's.
    void Confirm(const std::string &path)
    {
        if (FQueue >= 0 && FWatch >= 0 && ::inotify_add_watch(FQueue, path.c_str(), IN_MODIFY | IN_MASK_ADD) != FWatch)
            FWatch = -1;
    }

    // Whether no write, truncation or lost event reached the watched file; nothing without a watch.
    std::optional<bool> NoneSeen() const
    {
        if (FQueue < 0 || FWatch < 0)
            return std::nullopt;
        alignas(struct inotify_event) char events[4096];
        for (;;) {
            const ssize_t n = ::read(FQueue, events, sizeof events);
            if (n < 0 && errno == EINTR)
                continue;
            return n < 0 && errno == EAGAIN;
        }
    }

private:
    int FQueue = -1;
    int FWatch = -1;
};

} // namespace

std::optional<FileVersion> FileVersion::Of(const std::string &path)
{
    // The watch is set before the stamp is taken, so that every write after the stamp is seen.
    auto writes = std::make_shared<WriteWatch>(path);
    const std::optional<Files::Stamp> stamp = Files::StampOf(path);
    if (!stamp)
        return std::nullopt;
    writes->Confirm(path);
    FileVersion version;
    version.Stamp = *stamp;
    version.FChecksum = std::make_shared<PendingChecksum>();
    const std::shared_ptr<PendingChecksum::State> state = version.FChecksum->Shared;
    // Bytes read under another file, size or modification time than the stamp's are no checksum
    // of this version; nor are bytes written to before or while they were read, even with the
    // modification time put back. Either leaves the checksum empty, and a later save asks. A move
    // of the status time alone (a chmod, a link, an attribute set by an indexer or a backup tool
    // while the file is read) leaves the bytes this version's; where no watch can be set, the
    // status time must not move at all.
    const auto take = [state, path, known = *stamp, writes] {
        const auto unchanged = [&] {
            const std::optional<Files::Stamp> now = Files::StampOf(path);
            if (!now || !sameButStatus(*now, known))
                return false;
            // The watch also sees a write within the file clock's step, which leaves the stamp
            // as it was.
            const std::optional<bool> noWrites = writes->NoneSeen();
            return noWrites ? *noWrites : *now == known;
        };
        std::string sum;
        if (unchanged()) {
            sum = checksumOfFile(path, state->Abandoned);
            if (!unchanged())
                sum.clear();
        }
        const std::lock_guard<std::mutex> hold(state->Lock);
        state->Sum = std::move(sum);
        state->Finished = true;
        state->Done.notify_all();
    };
    // A small file costs less than starting a thread, and is read at once.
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
