// The background sync of a file: what runs where and in which order, what a failure leaves, and
// a file whose writer closed it while a sync was still to come.
#include "platform/BackgroundSync.h"
#include "fakes/TempDir.h"

#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

struct SyncCalls {
    std::mutex mutex;
    std::vector<std::string> order;
    std::vector<std::thread::id> threads;
    void Add(const std::string &what)
    {
        std::lock_guard<std::mutex> lock(mutex);
        order.push_back(what);
        threads.push_back(std::this_thread::get_id());
    }
};

int OpenNewFile(const std::string &path) { return ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600); }

} // namespace

// Every ask is served by a sync that follows it, on another thread, and its follow-up runs after
// that sync; the syncs asked for run before the object is gone, even when no one waited for them.
TEST(BackgroundSync, SyncsBesideTheCallerAndFollowsEachSyncWithItsAsk)
{
    TempDir dir;
    const int fd = OpenNewFile(dir.file("audio"));
    ASSERT_GE(fd, 0);
    SyncCalls calls;
    {
        BackgroundSync sync(fd, [&](int handle) {
            calls.Add("sync");
            return BackgroundSync::DataSync(handle);
        });
        ASSERT_EQ(::write(fd, "abc", 3), 3);
        sync.Request([&] { calls.Add("journal 1"); });
        sync.Wait();
        {
            std::lock_guard<std::mutex> lock(calls.mutex);
            EXPECT_EQ(calls.order, (std::vector<std::string>{"sync", "journal 1"}));
        }
        sync.Request([&] { calls.Add("journal 2"); });
    }
    EXPECT_EQ(calls.order, (std::vector<std::string>{"sync", "journal 1", "sync", "journal 2"}));
    for (const std::thread::id &id : calls.threads)
        EXPECT_NE(id, std::this_thread::get_id());
    ::close(fd);
}

// The first sync that failed is kept (later ones do not replace it); a sync that succeeded after
// it does not clear it.
TEST(BackgroundSync, KeepsTheFirstFailure)
{
    TempDir dir;
    const int fd = OpenNewFile(dir.file("audio"));
    ASSERT_GE(fd, 0);
    std::vector<int> answers = {0, ENOSPC, EIO, 0};
    size_t next = 0;
    BackgroundSync sync(fd, [&](int) { return answers[next++]; });
    std::vector<int> seen;
    for (size_t i = 0; i < answers.size(); ++i) {
        sync.Request();
        sync.Wait();
        seen.push_back(sync.Error());
    }
    EXPECT_EQ(seen, (std::vector<int>{0, ENOSPC, ENOSPC, ENOSPC}));
    ::close(fd);
}

// The writer closes its handle (and the number is taken by another file) before the sync it asked
// for runs: the sync still reaches the file that was written.
TEST(BackgroundSync, ReachesTheWrittenFileAfterItsWriterClosedIt)
{
    TempDir dir;
    const int fd = OpenNewFile(dir.file("audio"));
    ASSERT_GE(fd, 0);
    struct stat written {};
    ASSERT_EQ(::fstat(fd, &written), 0);
    std::mutex gate;
    std::unique_lock<std::mutex> held(gate);
    ino_t synced = 0;
    BackgroundSync sync(fd, [&](int handle) {
        std::lock_guard<std::mutex> wait(gate);
        struct stat st {};
        synced = ::fstat(handle, &st) == 0 ? st.st_ino : 0;
        return BackgroundSync::DataSync(handle);
    });
    sync.Request();
    ::close(fd);
    const int other = OpenNewFile(dir.file("other"));
    held.unlock();
    sync.Wait();
    EXPECT_EQ(synced, written.st_ino);
    EXPECT_EQ(sync.Error(), 0);
    ::close(other);
}
