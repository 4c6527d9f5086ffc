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
// recording whose directory cannot be written back gives up the end of its audio to it, and
// with nothing left the cassette gets its old directory back.
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/BackgroundSync.h"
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
    // Size of the file the audio goes to (the size limit counts it).
    int64_t TargetSize() const;
    // Bytes recorded so far.
    int64_t Recorded() const { return FRecorded; }
    // Files the recording. title is the new section's 128-byte title (normal recordings).
    TStop Finish(const std::string &title);
    // Gives up a recording that did not start: nothing of the cassette has been changed.
    void Abandon();

    // ---- results, for the window ----
    bool Insert = false;
    int64_t RecordStartPos = 0;
    bool InsertAtSectionEnd = false;
    int64_t InsertedBytes = 0;
    int WriteError = 0; // the errno of a write the disk refused, else 0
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
    // What forces the stored audio to the disk: 0, or the errno of a sync that failed (tests put
    // their own).
    BackgroundSync::TSyncFunction SyncAudio = BackgroundSync::DataSync;

private:
    void WriteJournal();
    void DropJournal();
    TStop Splice();
    void Close();

    std::string FCassetteFile, FInsertFile, FJournalFile;
    TRecordingJournal FJournal;
    std::chrono::steady_clock::time_point FJournalWritten;
    std::unique_ptr<TFileStream> FStream;
    std::unique_ptr<BackgroundSync> FSync; // forces FStream's audio to the disk, then the journal
    int64_t FCassetteSize = 0;
    int64_t FRecorded = 0;
    int32_t FCurrentSection = 0;
    int FFrame = 1;
};
