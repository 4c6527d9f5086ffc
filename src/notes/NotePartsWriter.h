#pragma once
// Writes the notes' part files on a thread of its own, so that the window never waits for the disk
// while the notes are kept as they are typed. The sets of parts handed over are written in their
// order; a set handed over while an earlier one still waits replaces it (it holds newer text of
// the same parts), so an older text never lands after a newer one. Each part is written as
// WriteChangedPart writes it: to a temporary file forced to the disk and renamed over the part, so
// that a kill at any moment leaves the part as it was before or after.
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class NotePartsWriter {
public:
    struct TPart {
        std::string Path, Bytes;
    };
    // What became of a set: Error is 0 when every part was written, else the errno of the first
    // part that failed, named by Path.
    struct TResult {
        int Error = 0;
        std::string Path;
    };
    // Writes bytes to the part file at path; false, with errno set, when it could not.
    using TWriteFunction = std::function<bool(const std::string &path, const std::string &bytes)>;
    // Runs on the writer's thread after each set written or failed.
    using TDone = std::function<void(const TResult &)>;

    explicit NotePartsWriter(TDone done, TWriteFunction write = nullptr);
    // Writes the set that waits, then ends the thread.
    ~NotePartsWriter();
    NotePartsWriter(const NotePartsWriter &) = delete;
    NotePartsWriter &operator=(const NotePartsWriter &) = delete;

    // Hands a set over and returns at once.
    void Write(std::vector<TPart> parts);
    // Waits until every set handed over so far is written or has failed: afterwards nothing of
    // this writer touches the part files until the next Write.
    void Finish();
    // True when no set waits or is being written (Finish would return at once).
    bool Idle();

private:
    void Run();

    TDone FDone;
    TWriteFunction FWrite;
    std::mutex FMutex;
    std::condition_variable FWake, FIdle;
    std::optional<std::vector<TPart>> FWaiting;
    bool FRunning = false, FEnding = false;
    std::thread FThread;
};
