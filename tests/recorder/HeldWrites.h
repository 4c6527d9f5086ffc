#pragma once
// Writes of working files held up as a busy disk holds them, through the file layer's seam: while
// the test holds them, the writes of other threads (a recording's writer) wait; those of the
// test's own thread go through and are counted. Writes elsewhere are answered with refusal
// (0: taken). The test's own writes and removals can be held instead (HoldOwn), as the disk holds
// those of a window that writes itself.
#include "platform/OwnFiles.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace HeldWrites {
inline std::mutex mutex;
inline std::condition_variable changed;
inline std::thread::id test;
inline bool held = false, ownHeld = false;
inline int onTest = 0, elsewhere = 0, refusal = 0;

inline int hook(OwnFiles::TOperation operation, int, const std::string &)
{
    const bool write = operation == OwnFiles::TOperation::Write;
    if (!write && operation != OwnFiles::TOperation::Remove)
        return 0;
    std::unique_lock<std::mutex> lock(mutex);
    if (std::this_thread::get_id() == test) {
        onTest += write ? 1 : 0;
        changed.wait_for(lock, std::chrono::seconds(30), [] { return !ownHeld; });
        return 0;
    }
    if (!write)
        return 0;
    ++elsewhere;
    changed.notify_all();
    // A test that failed before it let the write go is not held up for long.
    changed.wait_for(lock, std::chrono::seconds(30), [] { return !held; });
    return refusal;
}

struct Scope {
    Scope()
    {
        std::lock_guard<std::mutex> lock(mutex);
        test = std::this_thread::get_id();
        held = ownHeld = false;
        onTest = elsewhere = refusal = 0;
        OwnFiles::SetOperationHook(hook);
    }
    ~Scope()
    {
        Release();
        OwnFiles::SetOperationHook(nullptr);
    }
    Scope(const Scope &) = delete;
    Scope &operator=(const Scope &) = delete;
    // From here on writes elsewhere wait, and the test's own are counted afresh.
    void Hold()
    {
        std::lock_guard<std::mutex> lock(mutex);
        held = true;
        onTest = 0;
    }
    // From here on the test's own writes and removals wait; those elsewhere go through.
    void HoldOwn()
    {
        std::lock_guard<std::mutex> lock(mutex);
        ownHeld = true;
    }
    void Refuse(int answer)
    {
        std::lock_guard<std::mutex> lock(mutex);
        refusal = answer;
    }
    void Release()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            held = ownHeld = false;
        }
        changed.notify_all();
    }
    int OnTest()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return onTest;
    }
    // True once a write came from elsewhere.
    bool WroteElsewhere()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return elsewhere > 0;
    }
    // Waits until a write came from elsewhere (a guard against a hang, not a measure).
    bool WaitForWriteElsewhere()
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(30), [] { return elsewhere > 0; });
    }
    // Waits until a write came from elsewhere or done() holds (checked again at every write and
    // at least every few milliseconds; a guard against a hang, not a measure); true on a write.
    template <class TDone>
    bool WaitForWriteElsewhereOr(TDone done)
    {
        std::unique_lock<std::mutex> lock(mutex);
        for (int turn = 0; turn < 30000 && elsewhere == 0 && !done(); ++turn)
            changed.wait_for(lock, std::chrono::milliseconds(1));
        return elsewhere > 0;
    }
};
} // namespace HeldWrites
