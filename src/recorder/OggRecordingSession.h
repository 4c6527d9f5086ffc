#pragma once
// What a recording does to a compressed (Ogg Vorbis) document. Every section has its own Ogg
// Vorbis file and the section directory is the footer file. A normal recording is encoded
// straight into the next section's file and filed as a new footer entry (start 0, end the file's
// size in bytes). An insert recording is encoded into the insert file; at the stop the current
// section's file is cut at the insert position (raw Ogg bytes) and the pieces are joined with
// the new audio into a new file. The section's file is replaced only once that joined file has
// been checked to hold every piece's audio, so a full disk or a failed join leaves the section
// as it was. From the start to the filing a journal beside the footer tells which file receives
// the recording and where an insert goes, so that a start after a crash can file it.
//
// The encoding and its writes run on a thread of their own (BackgroundWriter): Write and a
// pause's Flush hand the audio over and return at once, so that a write the busy disk holds up
// never holds up the loop that takes the sound card's buffers. A write refused there stops the
// recording at the next Write; the stop waits for everything handed over (the window going on
// meanwhile) and ends the stream there before the footer is written. A normal recording's filing
// (the footer's entry, then the journal's removal) runs on that thread as well, so that the window
// never waits for a busy disk at the stop; an insert's splice shows its progress, so it and its
// filing run on the window's thread once the stream has ended. A quarter second of audio
// at most waits for the writer: audio handed over is on no disk until it is written. The audio
// goes over an eighth of a second at a time (the other eighth may wait on the writer's thread):
// every hand-over wakes that thread, which on a loaded machine may take the processor from the
// loop for a while, so the loop wakes it a few times a second instead of at every buffer.
#include <vector>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/BackgroundSync.h"
#include "platform/BackgroundWriter.h"

class TMvOggVorbis;

class OggRecordingSession {
public:
    enum class TStart { Ok, CorruptDirectory, IoError };
    enum class TStop { Filed, NothingRecorded, NoRoom, IoError };

    OggRecordingSession();
    ~OggRecordingSession();

    struct TSetup {
        std::string Folder;     // the working folder, ending in "/"
        bool Insert = false;
        int64_t InsertPos = 0;  // raw bytes into the current section's file
        int32_t CurrentSection = 0;
        int32_t SampleRate = 44100;
        int32_t Channels = 2;
        int32_t Bits = 16;
        int32_t Quality = 3;    // 0..10
    };
    TStart Begin(const TSetup &setup);
    // Encodes recorded bytes; false when the disk refused them.
    bool Write(const uint8_t *data, size_t size);
    // Writes every page of what was encoded so far to the disk (a pause), on the writer's thread;
    // false when the disk refused a write before, which ends the recording as a refused Write
    // does (a refusal of this flush is told by the next Write, or the stop).
    bool Flush();
    // Waits until everything handed over by Write and Flush is encoded and written (or refused).
    void WaitForWrites();
    // Between these two, Write, Flush and the stop's hand-overs never wait for the writer: the
    // sound card's last audio, taken in before it stopped (a pause, the stop), goes over at once.
    void OpenDeviceDrain() { FWriter->OpenBurst(); }
    void CloseDeviceDrain() { FWriter->CloseBurst(); }
    // Bytes of the document's audio so far: the file being encoded and every other section file.
    int64_t TargetSize() const;
    // Seconds of audio taken in so far.
    double EncodedSeconds() const;
    // Files the recording; titleText is the new section's title text (normal recordings). A
    // recording the disk cut short is filed up to its last whole page, its stream ended there.
    TStop Finish(const std::string &titleText);
    // Gives up a recording that did not start; the document is left as it was.
    void Abandon();
    // Splices the insert file that a recording cut off before its stop left in folder into
    // section's file at insertPos (raw bytes), as the stop would have. The footer is not touched.
    TStop SpliceLeftInsert(const std::string &folder, int32_t section, int64_t insertPos);

    // What forces the recording's pages to the disk, a second of audio apart and at a pause: 0,
    // or the errno of a sync that failed (tests put their own).
    BackgroundSync::TSyncFunction SyncPages = BackgroundSync::DataSync;

    // Called with the component that cuts and joins at the stop of an insert, before it starts, so
    // the window can follow its progress and errors.
    std::function<void(TMvOggVorbis &)> OnCutter;

    // ---- results ----
    bool Insert = false;
    int64_t RecordStartPos = 0;
    int64_t InsertedBytes = 0;
    int32_t MessageNumber = 0;
    int32_t SectionCount = 0;
    int64_t MessageEnd = 0;     // the receiving section file's size
    std::string ReceivingTitle; // title bytes of the receiving or new entry
    int WriteError = 0;         // the errno of a write that stopped the recording, else 0
    // The recording could not be filed and stays in its working file (the new section's or the
    // insert file) with the journal that files it at the next recovery.
    bool TakeLeft = false;

private:
    // Files the recording whose stream has ended: on the writer's thread for a normal recording.
    TStop FinishNow(const std::string &titleText);
    TStop Splice();
    // The journal of the running recording: what a start after a crash needs to file it.
    void WriteJournal(const std::string &footerBytes);
    bool JoinedFileIsWhole(const std::string &joined, int64_t expectedSamples, int joins);
    // Hands the audio gathered since the last hand-over to the writer.
    void HandOver();

    TSetup FSetup;
    std::string FTarget, FFooter;
    uint32_t FFormatWord = 0;
    int64_t FOtherSections = 0;
    std::unique_ptr<TMvOggVorbis> FEncoder;
    // The encoder's counts and failure as the writer's thread last left them.
    std::atomic<int64_t> FEncoded{0}, FTaken{0};
    std::atomic<bool> FWriteFailed{false};
    // Audio taken in and not yet handed over, and how much of it goes over at once.
    std::vector<uint8_t> FPending;
    size_t FHandOverBytes = 0;
    // Last: its thread ends before anything it works on goes.
    std::unique_ptr<BackgroundWriter> FWriter = std::make_unique<BackgroundWriter>();
};
