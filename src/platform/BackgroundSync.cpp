#include "platform/BackgroundSync.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

int BackgroundSync::DataSync(int handle)
{
    if (::fdatasync(handle) == 0 || errno == EINVAL)
        return 0;
    return errno;
}

namespace {
std::atomic<BackgroundSync::TWindowWait *> windowWait{nullptr};
std::atomic<std::thread::id> windowThread{};
// The window's wait, when the caller is on the window's thread and may wait that way now.
BackgroundSync::TWindowWait *windowWaitHere()
{
    BackgroundSync::TWindowWait *wait = windowWait.load();
    return wait && std::this_thread::get_id() == windowThread.load() && wait->Available() ? wait : nullptr;
}
} // namespace

BackgroundSync::TWindowWait *BackgroundSync::SetWindowWait(TWindowWait *wait)
{
    windowThread.store(std::this_thread::get_id());
    return windowWait.exchange(wait);
}

int BackgroundSync::SyncAside(int handle, const TSyncFunction &sync)
{
    TWindowWait *wait = windowWaitHere();
    if (!wait)
        return sync(handle);
    std::atomic<bool> finished{false};
    BackgroundSync aside(handle, sync);
    // The wake comes after the sync has returned and its error is kept; the object is destroyed
    // (its thread joined) only once the window has seen it finished.
    aside.Request([&finished, wait] {
        finished.store(true);
        wait->Wake();
    });
    wait->Until([&finished] { return finished.load(); });
    return aside.Error();
}

BackgroundSync::BackgroundSync(int handle, TSyncFunction sync) : FSync(std::move(sync))
{
    FHandle = ::fcntl(handle, F_DUPFD_CLOEXEC, 0);
    // Without a handle of its own (none left to the process) every sync runs at its ask, through
    // the writer's handle, as it would without this object.
    if (FHandle < 0)
        FWriterHandle = handle;
    else
        FThread = std::thread([this] { Run(); });
}

BackgroundSync::~BackgroundSync()
{
    {
        std::lock_guard<std::mutex> lock(FMutex);
        FEnding = true;
    }
    FWake.notify_one();
    if (FThread.joinable())
        FThread.join();
    if (FHandle >= 0)
        ::close(FHandle);
}

void BackgroundSync::Request(std::function<void()> then)
{
    if (FHandle < 0) {
        const int error = FSync(FWriterHandle);
        {
            std::lock_guard<std::mutex> lock(FMutex);
            if (error != 0 && FError == 0)
                FError = error;
        }
        if (then)
            then();
        return;
    }
    {
        std::lock_guard<std::mutex> lock(FMutex);
        FRequested = true;
        FThen = std::move(then);
    }
    FWake.notify_one();
}

void BackgroundSync::Wait()
{
    if (TWindowWait *wait = FHandle >= 0 ? windowWaitHere() : nullptr) {
        {
            std::lock_guard<std::mutex> lock(FMutex);
            if (!FRequested && !FRunning)
                return;
            FWakeWindow = wait;
        }
        wait->Until([this] { return Idle(); });
        std::lock_guard<std::mutex> lock(FMutex);
        FWakeWindow = nullptr;
        return;
    }
    std::unique_lock<std::mutex> lock(FMutex);
    FIdle.wait(lock, [this] { return !FRequested && !FRunning; });
}

bool BackgroundSync::Idle() const
{
    std::lock_guard<std::mutex> lock(FMutex);
    return !FRequested && !FRunning;
}

int BackgroundSync::Error() const
{
    std::lock_guard<std::mutex> lock(FMutex);
    return FError;
}

void BackgroundSync::Run()
{
    std::unique_lock<std::mutex> lock(FMutex);
    for (;;) {
        FWake.wait(lock, [this] { return FRequested || FEnding; });
        // The syncs asked for are run before the thread ends.
        if (!FRequested)
            return;
        FRequested = false;
        FRunning = true;
        std::function<void()> then = std::move(FThen);
        FThen = nullptr;
        lock.unlock();
        const int error = FSync(FHandle);
        lock.lock();
        if (error != 0 && FError == 0)
            FError = error;
        // then sees the outcome of the sync it follows through Error().
        lock.unlock();
        if (then)
            then();
        lock.lock();
        FRunning = false;
        if (!FRequested) {
            FIdle.notify_all();
            if (FWakeWindow)
                FWakeWindow->Wake();
        }
    }
}
