#pragma once
// What a recording does to an uncompressed document: at the start it takes the section
// directory into memory and chooses where the audio goes; at the stop it files the audio: a
// normal recording becomes a new section after the existing audio, an insert recording is
// spliced into the current section and the later entries move up.
//
// The splice never puts audio at risk: the room the cassette grows by is taken first (a full
// disk stops it there, the cassette as it was and the new audio in the insert file); the tail
// then moves up once, in place, with the journal counting its progress, and the new audio is
// copied into the gap from the insert file, which is removed only at the end. A normal
// recording whose directory cannot be written back for lack of room gives up the end of its audio
// to it, and with nothing left the cassette gets its old directory back; either way the stop
// tells why (WriteError). Any other failure never shortens the cassette: the recording stays
// where it is, with the journal that files it. Audio the disk refused while recording stays in
// memory, and the stop tries it again.
//
// The window's thread never waits for the disk: the journal of the start, the syncs while
// recording and the sync of the filing run on a thread of their own (BackgroundSync), in order:
// the audio of a normal recording waits in memory (and in the insert file, where a start after a
// crash finds it) until the journal that holds the directory it overwrites is written; an
// insert's journal, which says where its audio goes, is written by the start itself (its syncs
// waiting aside, with the window going on), so that a start after a crash never finds insert audio
// without its place, and its audio goes to its own file at once. The journal is removed only once
// the filed cassette is on the disk.
// A sync that failed stops the recording at the next write, with its reason in WriteError.
//
// The writes themselves run on a thread of their own as well (BackgroundWriter): Write hands the
// audio over and returns at once, in order and bounded in memory, so that a write the busy disk
// holds up never holds up the loop that takes the sound card's buffers. A write or sync that
// failed there stops the recording at the next Write, as a refused write did. The stop waits
// for every write handed over (the window going on meanwhile) before the directory is written,
// and a normal recording's filing runs on that thread too. What waits for the writer is bounded
// in audio (UnwrittenLimit), not only in memory: audio handed over is on no disk until the writer
// has written it, so a writer far behind would let a crash take seconds of a lecture. Only the
// sound card's last audio at a pause or the stop goes over without waiting (OpenDeviceDrain).
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/BackgroundSync.h"
#include "platform/BackgroundWriter.h"
#include "recorder/RecordingJournal.h"

class TFileStream;
class IProgress;

class RecordingSession {
public:
    enum class TStart { Ok, CorruptDirectory, IoError };
    enum class TStop { Filed, NothingRecorded, NoRoom, IoError };

    RecordingSession();
    ~RecordingSession();

    // Prepares a recording into the cassette file. For an insert the new audio goes to
    // insertFile and lands at insertPos, which is first rounded down to a whole frame of the
    // section and kept inside it.
    TStart Begin(const std::string &cassetteFile, const std::string &insertFile, bool insert, int64_t insertPos,
                 int32_t currentSection, int64_t messageStart, int64_t messageEnd, int frameBytes);
    // Stores recorded bytes; false when the disk refused them.
    bool Write(const uint8_t *data, size_t size);
    // Waits until every write handed over is stored (or refused).
    void WaitForWrites() { FWriter->Drain(); }
    // Between these two, Write never waits for the writer: the sound card's last audio, taken
    // in before it stopped (a pause, the stop), goes over at once, so that the window's thread
    // waits for no disk at the click. It is bounded by what the card held, in memory already.
    void OpenDeviceDrain() { FWriter->OpenBurst(); }
    void CloseDeviceDrain() { FWriter->CloseBurst(); }
    // Size of the file the audio goes to (the size limit counts it).
    int64_t TargetSize() const;
    // Bytes recorded so far (handed to the writer).
    int64_t Recorded() const { return FAccepted; }
    // Files the recording. title is the new section's 128-byte title (normal recordings).
    TStop Finish(const std::string &title);
    // Gives up a recording that did not start: nothing of the cassette has been changed.
    void Abandon();
    // Waits until the journal of the start is written, so that what is stored from then on goes
    // straight to the file (the window never waits for it: its audio waits in memory meanwhile).
    void WaitForTheJournal();
    // Waits until the syncs of stopped recordings (and the journal removals after them) are done.
    void WaitForTheDisk();
    // True while the last sync of a stopped recording runs.
    bool Settling() const;
    // The errno of a last sync of a stopped recording that failed, told once (0: none, or its
    // stop said already that the disk failed). The journal of that recording stays: its take is
    // not known to be on the disk.
    int FailedLastSync();

    // ---- results, for the window ----
    bool Insert = false;
    int64_t RecordStartPos = 0;
    bool InsertAtSectionEnd = false;
    int64_t InsertedBytes = 0;
    int WriteError = 0; // the errno of a write or sync the disk refused (or of a start that failed), else 0
    // The recording could not be filed and stays in the working files (the cassette or the
    // insert file) with the journal that files it at the next recovery.
    bool TakeLeft = false;
    int64_t InsertBaseSize = 0;
    int32_t MessageNumber = 0;   // the section that received the audio
    int32_t SectionCount = 0;
    int64_t MessageStart = 0;
    int64_t MessageEnd = 0;
    std::string ReceivingTitle;  // title bytes of the receiving or new entry
    std::vector<uint8_t> FooterBuffer;

    // Bytes of free space a splice at the current insert point needs for the old tail; the new
    // audio needs its own length once more when the cassette grows by it.
    int64_t SpliceReserve() const { return Insert ? FCassetteSize - RecordStartPos : 0; }

    // Shows the splice of an insert recording ("Inserting..."); may be null.
    IProgress *Progress = nullptr;
    // Bytes moved at a time by the splice.
    int64_t SpliceChunk = 4 << 20;
    // How often the stored audio is forced to disk and the journal brought up to date (on a
    // thread of their own).
    std::chrono::milliseconds JournalInterval{3000};
    // Bytes of audio handed over that may wait for the writer (read at Begin): a writer further
    // behind holds up the next hand-over, so that a crash while the disk is slow loses no more
    // than this of what was taken in. The window sets half a second of the document's audio.
    size_t UnwrittenLimit = 88200;
    // What forces the stored audio to the disk: 0, or the errno of a sync that failed (tests put
    // their own).
    BackgroundSync::TSyncFunction SyncAudio = BackgroundSync::DataSync;

private:
    // Who wrote the journal last: a stopped recording whose sync is still running removes the
    // journal only while it is its own.
    struct TJournalOwner {
        std::mutex Mutex;
        uint64_t Recording = 0;
    };
    void WriteJournal();
    // Removes the journal while it is this recording's.
    void DropJournal();
    // The journal on the window's thread (the splice's steps), as this recording's.
    void WriteJournalNow();
    // Stores bytes in the target file; the count stored, fewer than size (WriteError set) when
    // the disk refused the rest.
    size_t Store(const uint8_t *data, size_t size);
    // The audio in hand (held back for the journal of the start, or refused by the disk) goes to
    // the file; false when the disk refused some of it, which stays in hand.
    bool StoreHeld();
    // Closes and removes the insert file's copy of the held audio of a normal recording.
    void DropHeldCopy();
    // Asks for a last sync of the stopped recording; after it, dropJournal removes the journal
    // unless the sync failed. The sync runs on after the stop; the next start waits for none.
    void Settle(bool dropJournal);
    TStop Splice();
    void Close();
    // Write's and Finish's work, on the writer's thread (Finish of an insert: on the caller's).
    bool WriteNow(const uint8_t *data, size_t size);
    TStop FinishNow(const std::string &title);
    void AbandonNow();

    std::string FCassetteFile, FInsertFile, FJournalFile;
    TRecordingJournal FJournal;
    std::chrono::steady_clock::time_point FJournalWritten;
    std::unique_ptr<TFileStream> FStream;
    std::unique_ptr<BackgroundSync> FSync; // forces FStream's audio to the disk, then the journal
    struct TSettling {
        std::unique_ptr<BackgroundSync> Sync;
        bool Told = false; // the stop said already that the disk failed
    };
    // Lets the last syncs that have ended go; the first failure no stop has told is kept.
    void DropSettled();
    std::vector<TSettling> FSettling; // last syncs of stopped recordings
    int FUntoldSyncError = 0;
    std::shared_ptr<TJournalOwner> FJournalOwner = std::make_shared<TJournalOwner>();
    uint64_t FRecordingId = 0;
    // Set on the sync's thread once the journal of the start was written.
    std::shared_ptr<std::atomic<bool>> FJournalDone;
    std::vector<uint8_t> FHeld; // audio waiting for the journal of the start, or refused by the disk
    // A normal recording's copy of what it held back for the journal of the start, in the insert
    // file, until that audio is in the cassette.
    std::unique_ptr<TFileStream> FHeldCopy;
    bool FHeldCopyBroken = false; // a write of the copy failed: it takes no more
    int64_t FHeldCopyBytes = 0;   // bytes the copy holds
    int64_t FCassetteSize = 0;
    int64_t FRecorded = 0; // bytes stored in the file (the writer's)
    int64_t FAccepted = 0; // bytes handed to the writer since the start
    // Set on the writer's thread when the disk refused a write or a sync failed.
    std::atomic<bool> FWriteFailed{false};
    int32_t FCurrentSection = 0;
    int FFrame = 1;
    // Last: its thread ends before anything it works on goes.
    std::unique_ptr<BackgroundWriter> FWriter = std::make_unique<BackgroundWriter>();
};
