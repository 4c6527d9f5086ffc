#pragma once
// Runs the writes of a recording on a thread of its own, in the order they were handed over, so
// that the thread that hands them over (the window's, which takes the sound card's buffers) never
// waits for a busy disk. What waits is held in memory up to a bound: a writer that falls further
// behind makes the next hand-over wait until it has caught up, so that nothing handed over is
// dropped (the hand-overs of a burst, of bytes in memory already, never wait). The jobs keep their
// own outcome (a failed write is theirs to keep and tell); Drain waits until every job handed over
// has run, on the window's thread with its events going on while its wait is available
// (BackgroundSync::TWindowWait). Destroying the object runs what waits and ends the thread.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/BackgroundSync.h"

class BackgroundWriter {
public:
    // limit: bytes of jobs that may wait before a hand-over waits for the writer.
    explicit BackgroundWriter(size_t limit = size_t(16) << 20);
    ~BackgroundWriter();
    BackgroundWriter(const BackgroundWriter &) = delete;
    BackgroundWriter &operator=(const BackgroundWriter &) = delete;

    // Hands job over, counted as bytes of what waits; returns once it is queued.
    void Put(std::function<void()> job, size_t bytes = 0);
    // Waits until every job handed over so far has run.
    void Drain();
    // Hands job over and waits until it has run (with everything handed over before it).
    void Run(std::function<void()> job);
    // True when no job waits or runs.
    bool Idle() const;
    // Bytes of jobs that may wait from now on (what a hand-over waits for).
    void SetLimit(size_t limit);
    // While a burst is open (bursts nest), a hand-over never waits for the writer: for bytes that
    // are in memory already and go over in one go, so that what waits grows by no more than they
    // are. The first hand-over after the burst waits until the writer is within the limit again.
    void OpenBurst();
    void CloseBurst();

private:
    void Loop();

    struct TJob {
        std::function<void()> Run;
        size_t Bytes = 0;
    };
    size_t FLimit;
    mutable std::mutex FMutex;
    std::condition_variable FWake, FRoom, FIdle;
    std::deque<TJob> FJobs;
    size_t FWaitingBytes = 0;
    int FBursts = 0;
    bool FRunning = false, FEnding = false;
    BackgroundSync::TWindowWait *FWakeWindow = nullptr; // the window's wait, while it waits for this object
    std::thread FThread;
};
