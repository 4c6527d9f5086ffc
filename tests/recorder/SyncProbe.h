#pragma once
// A sync function for the recording tests in place of fdatasync: it counts the calls made on the
// test's own thread and on any other, answers each with a chosen errno (0: synced), and can hold
// the calls from other threads, as a busy disk does, until the test lets them go.
#include "platform/BackgroundSync.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

class SyncProbe {
public:
    explicit SyncProbe(int error = 0) : FError(error) {}
    // The probe must outlive whatever calls it (declared before it).
    BackgroundSync::TSyncFunction Function()
    {
        return [this](int) { return Called(); };
    }
    void Hold()
    {
        std::lock_guard<std::mutex> lock(FMutex);
        FHeld = true;
    }
    void Release()
    {
        {
            std::lock_guard<std::mutex> lock(FMutex);
            FHeld = false;
        }
        FChanged.notify_all();
    }
    int OnTestThread() const
    {
        std::lock_guard<std::mutex> lock(FMutex);
        return FOnTestThread;
    }
    int Elsewhere() const
    {
        std::lock_guard<std::mutex> lock(FMutex);
        return FElsewhere;
    }
    // Waits until n calls came from other threads; false when they did not come within a minute
    // (a guard against a test that hangs, not a measure).
    bool WaitForCallsElsewhere(int n)
    {
        std::unique_lock<std::mutex> lock(FMutex);
        return FChanged.wait_for(lock, std::chrono::minutes(1), [&] { return FElsewhere >= n; });
    }

private:
    int Called()
    {
        std::unique_lock<std::mutex> lock(FMutex);
        if (std::this_thread::get_id() == FTestThread) {
            ++FOnTestThread;
            return FError;
        }
        ++FElsewhere;
        FChanged.notify_all();
        // A test that failed before it let the call go is not held up for long.
        FChanged.wait_for(lock, std::chrono::minutes(1), [&] { return !FHeld; });
        return FError;
    }

    const std::thread::id FTestThread = std::this_thread::get_id();
    const int FError;
    mutable std::mutex FMutex;
    std::condition_variable FChanged;
    bool FHeld = false;
    int FOnTestThread = 0, FElsewhere = 0;
};
