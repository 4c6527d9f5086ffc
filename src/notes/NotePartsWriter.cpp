/*
 * Writes sets of note parts on one background thread. Write leaves a set in a single slot, Run
 * takes it and writes without the lock, and Finish waits until slot and thread are both free.
 * Destruction lets a waiting set be written before it joins.
 */
#include "notes/NotePartsWriter.h"

#include <cerrno>
#include <utility>

#include "notes/NoteParts.h"

NotePartsWriter::NotePartsWriter(TDone done, TWriteFunction write)
    : FDone(std::move(done)), FWrite(write ? std::move(write) : TWriteFunction(WriteChangedPart))
{
    FThread = std::thread([this] { Run(); });
}

NotePartsWriter::~NotePartsWriter()
{
    {
        std::lock_guard lock(FMutex);
        FEnding = true;
    }
    FWake.notify_all();
    FThread.join();
}

void NotePartsWriter::Write(std::vector<TPart> parts)
{
    {
        std::lock_guard lock(FMutex);
        // Replaces a set not yet begun, which is then never written.
        FWaiting = std::move(parts);
    }
    FWake.notify_all();
}

void NotePartsWriter::Finish()
{
    std::unique_lock lock(FMutex);
    FIdle.wait(lock, [this] { return !FWaiting && !FRunning; });
}

bool NotePartsWriter::Idle()
{
    std::lock_guard lock(FMutex);
    return !FWaiting && !FRunning;
}

void NotePartsWriter::Run()
{
    std::unique_lock lock(FMutex);
    for (;;) {
        FWake.wait(lock, [this] { return FWaiting || FEnding; });
        if (!FWaiting)
            return; // ending, with nothing left to write
        const std::vector<TPart> parts = std::move(*FWaiting);
        FWaiting.reset();
        // Set under the same lock that empties the slot, so Finish sees no idle moment between.
        FRunning = true;
        lock.unlock();
        TResult result;
        for (const TPart &part : parts) {
            errno = 0;
            // Later parts are still written after a failure; the first error is kept.
            if (!FWrite(part.Path, part.Bytes) && result.Error == 0) {
                result.Error = errno != 0 ? errno : EIO;
                result.Path = part.Path;
            }
        }
        // Runs on this thread before FRunning clears, so calling Finish from it would wait
        // forever.
        if (FDone)
            FDone(result);
        lock.lock();
        FRunning = false;
        FIdle.notify_all();
    }
}
