#include "platform/BackgroundSync.h"
#include "platform/BackgroundWriter.h"

#include <atomic>
#include <cerrno>
#include <exception>
#include <thread>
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
BackgroundSync::TWindowWait *windowWaitHere() { return BackgroundSync::WindowWaitHere(); }

// The one thread that runs what the window hands aside, started at the first hand-over and kept
// for the program's life: a thread started and joined for every sync of a save costs the window a
// wait of its own on a loaded machine (the start, and the join that waits for the thread to end).
// Jobs run in the order handed over; one handed over while the window waits for another (from an
// event of that wait) runs after it.
BackgroundWriter &asideThread()
{
    static BackgroundWriter thread;
    return thread;
}

// Hands job to the aside thread and keeps the window's events going until it has returned. The
// job's last touch of the caller is the finished flag: the window's wait (taken by value) is woken
// after it, and the caller may have returned by then.
void runAsideAndWait(BackgroundSync::TWindowWait *wait, const std::function<void()> &job,
                     const std::function<void()> &meanwhile)
{
    std::atomic<bool> finished{false};
    asideThread().Put([&job, &finished, wait] {
        job();
        finished.store(true);
        wait->Wake();
    });
    wait->Until([&] {
        if (meanwhile)
            meanwhile();
        return finished.load();
    });
}
} // namespace

BackgroundSync::TWindowWait *BackgroundSync::WindowWaitHere()
{
    TWindowWait *wait = windowWait.load();
    return wait && std::this_thread::get_id() == windowThread.load() && wait->Available() ? wait : nullptr;
}

void BackgroundSync::WakeWindow()
{
    if (TWindowWait *wait = windowWait.load())
        wait->Wake();
}

void BackgroundSync::RunAside(const std::function<void()> &job, const std::function<void()> &meanwhile)
{
    TWindowWait *wait = windowWaitHere();
    if (!wait) {
        job();
        if (meanwhile)
            meanwhile();
        return;
    }
    std::exception_ptr thrown;
    // What the job throws is thrown here, as if it had run here.
    runAsideAndWait(
        wait,
        [&] {
            try {
                job();
            } catch (...) {
                thrown = std::current_exception();
            }
        },
        meanwhile);
    if (meanwhile)
        meanwhile();
    if (thrown)
        std::rethrow_exception(thrown);
}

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
    int error = 0;
    runAsideAndWait(wait, [&] { error = sync(handle); }, nullptr);
    return error;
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
