#include "recorder/RecordingEngineSession.h"

#include "base/Classes.h"
#include "base/Exceptions.h"
#include "base/SysUtils.h"
#include "recorder/ByteOrder.h"
#include "recorder/DocumentIO.h"
#include "recorder/PcmSplice.h"
#include "recorder/SectionDirectory.h"
#include "recorder/WorkingFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kHeaderSize = DIRECTORY_HEADER_SIZE;
constexpr int kEntrySize = SECTION_ENTRY_SIZE;

} // namespace

RecordingSession::RecordingSession() = default;
RecordingSession::~RecordingSession() = default;

void RecordingSession::Close()
{
    FSync.reset();
    FStream.reset();
}

void RecordingSession::WriteJournal()
{
    FJournal.Recorded = FRecorded;
    FJournalWritten = std::chrono::steady_clock::now();
    if (!FSync) {
        // At the start, before any audio: the journal is on the disk before the first audio
        // overwrites the directory it holds.
        RecordingJournal::Write(FJournalFile, FJournal);
        FSync = std::make_unique<BackgroundSync>(FStream->Handle(), SyncAudio);
        return;
    }
    // The audio goes to the disk before the journal that counts it, both on the sync's thread, so
    // that the window never waits for a busy disk. A journal that cannot be written (or a sync
    // that failed) costs only the bookkeeping: the cassette's size still tells where the audio
    // ends.
    FSync->Request([path = FJournalFile, journal = FJournal] { RecordingJournal::Write(path, journal); });
}

void RecordingSession::DropJournal() { DeleteFile(FJournalFile); }

RecordingSession::TStart RecordingSession::Begin(const std::string &cassetteFile, const std::string &insertFile,
                                                 bool insert, int64_t insertPos, int32_t currentSection,
                                                 int64_t messageStart, int64_t messageEnd, int frameBytes)
{
    Close();
    FCassetteFile = cassetteFile;
    FInsertFile = insertFile;
    FJournalFile = ExtractFilePath(cassetteFile) + WorkingFiles::JournalName;
    Insert = insert;
    FRecorded = 0;
    InsertedBytes = 0;
    InsertBaseSize = 0;
    FCurrentSection = currentSection;
    FFrame = frameBytes;
    WriteError = 0;
    MessageStart = messageStart;
    MessageEnd = messageEnd;
    try {
        FStream = std::make_unique<TFileStream>(cassetteFile, fmOpenReadWrite | fmShareDenyWrite);
        FCassetteSize = FStream->GetSize();
        const int64_t marker = FindDirectoryMagic(*FStream, FCassetteSize);
        if (marker < 0) {
            Close();
            return TStart::CorruptDirectory;
        }
        FooterBuffer.resize(static_cast<size_t>(FCassetteSize - marker));
        FStream->SetPosition(marker);
        FStream->ReadBuffer(FooterBuffer.data(), static_cast<int64_t>(FooterBuffer.size()));
        SectionCount = 0;
        for (size_t at = kHeaderSize; at + kEntrySize <= FooterBuffer.size(); at += kEntrySize) {
            const auto number = static_cast<int32_t>(GetLE32(FooterBuffer.data() + at));
            if (IsLiveSection(number))
                SectionCount = number;
        }
        FJournal = TRecordingJournal{};
        FJournal.CassetteSize = FCassetteSize;
        FJournal.CurrentSection = currentSection;
        FJournal.Directory = FooterBuffer;
        if (!insert) {
            RecordStartPos = marker;
            MessageStart = marker;
            FStream->SetPosition(marker);
            FJournal.Kind = TRecordingJournal::jkNormal;
            FJournal.RecordStartPos = marker;
            WriteJournal();
            return TStart::Ok;
        }
        // An insert lands on a whole frame of the section, never outside it.
        const int64_t frame = std::max(frameBytes, 1);
        int64_t p = std::clamp(insertPos, messageStart, messageEnd);
        p = messageStart + (p - messageStart) / frame * frame;
        RecordStartPos = p;
        if (p == messageStart)
            InsertAtSectionEnd = false;
        else if (p == messageEnd)
            InsertAtSectionEnd = true;
        InsertBaseSize = FCassetteSize;
        Close();
        DeleteFile(insertFile);
        FStream = std::make_unique<TFileStream>(insertFile, fmCreate);
        FJournal.Kind = TRecordingJournal::jkInsert;
        FJournal.RecordStartPos = p;
        WriteJournal();
        return TStart::Ok;
    } catch (const Exception &) {
        Close();
        return TStart::IoError;
    }
}

bool RecordingSession::Write(const uint8_t *data, size_t size)
{
    if (!FStream)
        return false;
    for (size_t done = 0; done < size;) {
        const int64_t wrote = FStream->Write(data + done, static_cast<int64_t>(size - done));
        if (wrote <= 0) {
            // A write that takes nothing means the disk took no more. What it did take of this
            // buffer is left out: the directory that follows the audio goes in its place.
            WriteError = wrote < 0 ? errno : ENOSPC;
            return false;
        }
        done += static_cast<size_t>(wrote);
    }
    FRecorded += static_cast<int64_t>(size);
    if (std::chrono::steady_clock::now() - FJournalWritten >= JournalInterval)
        WriteJournal();
    return true;
}

int64_t RecordingSession::TargetSize() const
{
    if (!FStream)
        return 0;
    return Insert ? FRecorded : std::max(FCassetteSize, RecordStartPos + FRecorded);
}

void RecordingSession::Abandon()
{
    Close();
    if (Insert)
        DeleteFile(FInsertFile);
    FooterBuffer.clear();
    DropJournal();
}

RecordingSession::TStop RecordingSession::Finish(const std::string &title)
{
    if (!FStream)
        return TStop::IoError;
    // The syncs asked for have run (and the journal they count written) before the filing.
    FSync.reset();
    if (FRecorded == 0) {
        // Nothing was stored (all silence, or stopped at once): the document stays as it was.
        Abandon();
        return TStop::NothingRecorded;
    }
    if (Insert) {
        try {
            return Splice();
        } catch (const Exception &) {
            Close();
            return TStop::IoError;
        }
    }
    // The directory goes back right after the new audio, followed by the new entry. When the
    // disk refuses that, the end of the recording gives way to them (the disk already holds
    // those bytes); with nothing left of the recording the cassette gets its old directory back.
    const int64_t frame = std::max(FFrame, 1);
    const int64_t room = (static_cast<int64_t>(FooterBuffer.size()) + kEntrySize + frame - 1) / frame * frame;
    for (const int64_t recorded : {FRecorded, FRecorded - room}) {
        if (recorded <= 0)
            break;
        try {
            const int64_t end = RecordStartPos + recorded;
            FStream->SetPosition(end);
            FStream->WriteBuffer(FooterBuffer.data(), static_cast<int64_t>(FooterBuffer.size()));
            std::vector<uint8_t> entry(kEntrySize, ' ');
            PutLE32(entry.data(), static_cast<uint32_t>(SectionCount + 1));
            PutLE32(entry.data() + 4, static_cast<uint32_t>(RecordStartPos));
            PutLE32(entry.data() + 8, static_cast<uint32_t>(end));
            std::memcpy(entry.data() + 12, title.data(), std::min<size_t>(title.size(), kEntrySize - 12));
            FStream->WriteBuffer(entry.data(), kEntrySize);
            FStream->SetSize(FStream->GetPosition());
            FStream->Flush();
            MessageNumber = SectionCount + 1;
            MessageStart = RecordStartPos;
            MessageEnd = end;
            ReceivingTitle.assign(reinterpret_cast<const char *>(entry.data() + 12), kEntrySize - 12);
            SectionCount = MessageNumber;
            Close();
            FooterBuffer.clear();
            DropJournal();
            return TStop::Filed;
        } catch (const Exception &) {
        }
    }
    try {
        FStream->SetSize(RecordStartPos);
        FStream->SetPosition(RecordStartPos);
        FStream->WriteBuffer(FooterBuffer.data(), static_cast<int64_t>(FooterBuffer.size()));
        FStream->Flush();
    } catch (const Exception &) {
    }
    Close();
    FooterBuffer.clear();
    DropJournal();
    return TStop::IoError;
}

RecordingSession::TStop RecordingSession::Splice()
{
    const int64_t inserted = FRecorded;
    const int64_t p = RecordStartPos;
    const int64_t tail = FCassetteSize - p;
    FStream->Flush();
    Close();
    TFileStream cas(FCassetteFile, fmOpenReadWrite | fmShareDenyWrite);
    // 1. The room the cassette grows by is taken before anything moves: a full disk stops the
    //    splice here, with the cassette as it was and the new audio in the insert file.
    if (::posix_fallocate(cas.Handle(), FCassetteSize, inserted) != 0) {
        cas.SetSize(FCassetteSize);
        return TStop::NoRoom;
    }
    FJournal.Kind = TRecordingJournal::jkSplicing;
    FJournal.Recorded = inserted;
    FJournal.Moved = 0;
    RecordingJournal::Write(FJournalFile, FJournal);
    struct ProgressEnd {
        IProgress *progress;
        ~ProgressEnd()
        {
            if (progress)
                progress->End();
        }
    } progressEnd{Progress};
    if (Progress)
        Progress->Begin("Inserting...", tail + inserted);
    // 2. The tail moves up once, in place, from its end; the journal counts what has moved, so
    //    that a crash leaves a splice the next start can finish.
    //    A chunk is never longer than the distance it moves, so that it never overwrites its own
    //    bytes: after a crash the chunk the journal does not count yet can simply be moved again.
    const int64_t chunk = std::max<int64_t>(1, std::min(SpliceChunk, inserted));
    int64_t moved = 0;
    try {
        std::unique_ptr<TFileStream> journal;
        try {
            journal = std::make_unique<TFileStream>(FJournalFile, fmOpenReadWrite | fmShareDenyWrite);
        } catch (const Exception &) {
        }
        PcmSplice::MoveTail(cas, p, tail, inserted, 0, chunk, [&](int64_t done, int64_t n) {
            moved = done;
            if (journal)
                RecordingJournal::WriteMoved(*journal, done);
            if (Progress)
                Progress->Advance(n);
        });
        // 3. The new audio goes into the gap.
        PcmSplice::CopyIn(FInsertFile.c_str(), cas, p, inserted, SpliceChunk);
        if (Progress)
            Progress->Advance(inserted);
    } catch (const Exception &) {
        // Put the old tail back where it was; the new audio stays in the insert file.
        try {
            PcmSplice::MoveTailBack(cas, p, tail, inserted, moved, chunk);
            cas.SetSize(FCassetteSize);
            cas.Flush();
        } catch (const Exception &) {
            return TStop::IoError; // the journal stays: the next start finishes the splice
        }
        FJournal.Kind = TRecordingJournal::jkInsert;
        RecordingJournal::Write(FJournalFile, FJournal);
        return TStop::IoError;
    }
    // 4. The directory at its new place: the receiving section grows, later ones move up.
    InsertedBytes = inserted;
    const int64_t receiving = PcmSplice::ShiftDirectory(FooterBuffer, FCurrentSection, p, inserted);
    if (receiving >= 0) {
        const uint8_t *e = FooterBuffer.data() + receiving;
        MessageNumber = FCurrentSection;
        MessageStart = GetLE32(e + 4);
        MessageEnd = GetLE32(e + 8);
        ReceivingTitle.assign(reinterpret_cast<const char *>(e + 12), kEntrySize - 12);
    }
    const int64_t marker = FCassetteSize - static_cast<int64_t>(FooterBuffer.size()) + inserted;
    cas.SetPosition(marker);
    cas.WriteBuffer(FooterBuffer.data(), static_cast<int64_t>(FooterBuffer.size()));
    cas.Flush();
    FooterBuffer.clear();
    DeleteFile(FInsertFile);
    DropJournal();
    return TStop::Filed;
}
