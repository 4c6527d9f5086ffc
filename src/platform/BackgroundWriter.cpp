/*
 * One mutex guards the job queue, byte count and flags. Put appends a job and signals FWake; Loop
 * takes the front job, runs it unlocked, then signals FRoom for blocked hand-overs and, once the
 * queue is empty, FIdle or the window's wait for Drain.
 */
#include "platform/BackgroundWriter.h"

#include <utility>

// FThread is declared last, so the loop starts only after the mutex, conditions and queue it uses
// exist.
BackgroundWriter::BackgroundWriter(size_t limit) : FLimit(limit), FThread([this] { Loop(); }) {}

BackgroundWriter::~BackgroundWriter()
{
    {
        std::lock_guard<std::mutex> lock(FMutex);
        FEnding = true;
    }
    FWake.notify_one();
    FThread.join();
}

void BackgroundWriter::Put(std::function<void()> job, size_t bytes)
{
    std::unique_lock<std::mutex> lock(FMutex);
    // A writer far behind is waited for: what waits in memory stays bounded. One job always
    // goes in, however large, and so does every job of a burst.
    FRoom.wait(lock, [&] { return FBursts > 0 || FJobs.empty() || FWaitingBytes + bytes <= FLimit; });
    FJobs.push_back({std::move(job), bytes});
    FWaitingBytes += bytes;
    lock.unlock();
    FWake.notify_one();
}

bool BackgroundWriter::Idle() const
{
    std::lock_guard<std::mutex> lock(FMutex);
    return FJobs.empty() && !FRunning;
}

void BackgroundWriter::SetLimit(size_t limit)
{
    {
        std::lock_guard<std::mutex> lock(FMutex);
        FLimit = limit;
    }
    FRoom.notify_all();
}

void BackgroundWriter::OpenBurst()
{
    std::lock_guard<std::mutex> lock(FMutex);
    ++FBursts;
}

void BackgroundWriter::CloseBurst()
{
    // No waiter needs waking: ending a burst only makes Put's condition stricter.
    std::lock_guard<std::mutex> lock(FMutex);
    --FBursts;
}

void BackgroundWriter::Drain()
{
    if (BackgroundSync::TWindowWait *wait = BackgroundSync::WindowWaitHere()) {
        {
            std::lock_guard<std::mutex> lock(FMutex);
            if (FJobs.empty() && !FRunning)
                return;
            // Set under the lock that saw work pending, so the loop cannot go idle unnoticed in
            // between.
            FWakeWindow = wait;
        }
        wait->Until([this] { return Idle(); });
        std::lock_guard<std::mutex> lock(FMutex);
        FWakeWindow = nullptr;
        return;
    }
    std::unique_lock<std::mutex> lock(FMutex);
    FIdle.wait(lock, [this] { return FJobs.empty() && !FRunning; });
}

void BackgroundWriter::Run(std::function<void()> job)
{
    Put(std::move(job));
    Drain();
}

void BackgroundWriter::Loop()
{
    std::unique_lock<std::mutex> lock(FMutex);
    for (;;) {
        FWake.wait(lock, [this] { return !FJobs.empty() || FEnding; });
        // What was handed over runs before the thread ends.
        if (FJobs.empty())
            return;
        TJob job = std::move(FJobs.front());
        FJobs.pop_front();
        FRunning = true;
        lock.unlock();
        job.Run();
        // Frees what the job captured before idleness is reported, and outside the lock.
        job.Run = nullptr;
        lock.lock();
        // A running job still counts: with limit 16, 10 running and 4 queued, a Put of 4 waits
        // (18), then fits (8).
        FWaitingBytes -= job.Bytes;
        FRunning = false;
        FRoom.notify_all();
        if (FJobs.empty()) {
            FIdle.notify_all();
            if (FWakeWindow)
                FWakeWindow->Wake();
        }
    }
}
