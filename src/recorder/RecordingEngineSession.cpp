#include "recorder/RecordingEngineSession.h"
#include "platform/OwnFiles.h"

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
#include <cstddef>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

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
    if (!FSync)
        FSync = std::make_unique<BackgroundSync>(FStream->Handle(), SyncAudio);
    // The audio goes to the disk before the journal that counts it, both on the sync's thread, so
    // that the window never waits for a busy disk. A journal that cannot be written (or a sync
    // that failed) costs only the bookkeeping: the cassette's size still tells where the audio
    // ends. The first one, asked for at the start, lets the held audio go to the file.
    FSync->Request([owner = FJournalOwner, id = FRecordingId, done = FJournalDone, path = FJournalFile,
                    journal = FJournal] {
        {
            std::lock_guard<std::mutex> lock(owner->Mutex);
            owner->Recording = id;
            RecordingJournal::Write(path, journal);
        }
        done->store(true);
    });
}

void RecordingSession::WriteJournalNow()
{
    std::lock_guard<std::mutex> lock(FJournalOwner->Mutex);
    FJournalOwner->Recording = FRecordingId;
    RecordingJournal::Write(FJournalFile, FJournal);
}

void RecordingSession::DropJournal()
{
    std::lock_guard<std::mutex> lock(FJournalOwner->Mutex);
    if (FJournalOwner->Recording == FRecordingId)
        DeleteFile(FJournalFile);
}

void RecordingSession::Settle(bool dropJournal)
{
    if (!FSync && FStream)
        FSync = std::make_unique<BackgroundSync>(FStream->Handle(), SyncAudio);
    if (FSync && dropJournal) {
        BackgroundSync *sync = FSync.get();
        FSync->Request([sync, owner = FJournalOwner, id = FRecordingId, path = FJournalFile] {
            if (sync->Error() != 0)
                return;
            std::lock_guard<std::mutex> lock(owner->Mutex);
            if (owner->Recording == id)
                DeleteFile(path);
        });
    }
    if (FSync)
        FSettling.push_back({std::move(FSync), WriteError != 0});
    FStream.reset();
}

void RecordingSession::DropSettled()
{
    std::erase_if(FSettling, [this](const TSettling &settling) {
        if (!settling.Sync->Idle())
            return false;
        if (!settling.Told && FUntoldSyncError == 0)
            FUntoldSyncError = settling.Sync->Error();
        return true;
    });
}

bool RecordingSession::Settling() const
{
    // While the writer works (a stop filing), it owns the settling syncs.
    if (!FWriter->Idle())
        return true;
    return std::any_of(FSettling.begin(), FSettling.end(),
                       [](const TSettling &settling) { return !settling.Sync->Idle(); });
}

int RecordingSession::FailedLastSync()
{
    if (!FWriter->Idle())
        return 0;
    DropSettled();
    return std::exchange(FUntoldSyncError, 0);
}

void RecordingSession::WaitForTheJournal()
{
    if (FSync && FJournalDone && !FJournalDone->load())
        FSync->Wait();
}

void RecordingSession::WaitForTheDisk()
{
    for (const TSettling &settling : FSettling)
        settling.Sync->Wait();
}

size_t RecordingSession::Store(const uint8_t *data, size_t size)
{
    // A write the disk refused is tried once more from where it stopped (a share whose server
    // was away for a moment takes it then); the refusal is kept in WriteError all the same.
    bool retried = false;
    size_t done = 0;
    while (done < size) {
        const int64_t wrote = FStream->Write(data + done, static_cast<int64_t>(size - done));
        if (wrote > 0) {
            done += static_cast<size_t>(wrote);
            FRecorded += wrote;
            continue;
        }
        // A write that takes nothing means the disk took no more.
        if (WriteError == 0)
            WriteError = wrote < 0 ? errno : ENOSPC;
        if (std::exchange(retried, true))
            break;
    }
    return done;
}

bool RecordingSession::StoreHeld()
{
    const size_t stored = Store(FHeld.data(), FHeld.size());
    FHeld.erase(FHeld.begin(), FHeld.begin() + static_cast<std::ptrdiff_t>(stored));
    if (!FHeld.empty())
        return false;
    // What was held back for the journal of the start is in the cassette, which the journal now
    // files: its copy goes.
    DropHeldCopy();
    return true;
}

void RecordingSession::DropHeldCopy()
{
    if (!FHeldCopy)
        return;
    FHeldCopy.reset();
    WorkingFiles::DropSpentInsert(FInsertFile);
}

RecordingSession::TStart RecordingSession::Begin(const std::string &cassetteFile, const std::string &insertFile,
                                                 bool insert, int64_t insertPos, int32_t currentSection,
                                                 int64_t messageStart, int64_t messageEnd, int frameBytes)
{
    FWriter->Drain();
    FWriter->SetLimit(UnwrittenLimit);
    FWriteFailed.store(false);
    FAccepted = 0;
    Close();
    FHeldCopy.reset();
    // Syncs of earlier recordings that have ended go (a failure of one waits to be told); one
    // still running goes on beside this one.
    DropSettled();
    ++FRecordingId;
    FJournalDone = std::make_shared<std::atomic<bool>>(false);
    FHeld.clear();
    TakeLeft = false;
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
    errno = 0;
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
            // The audio held back goes to the insert file as well, where a start after a crash
            // finds it when the journal never reached the disk. Without that file the recording
            // still runs: its audio is held all the same.
            DeleteFile(insertFile);
            FHeldCopyBroken = false;
            FHeldCopyBytes = 0;
            try {
                FHeldCopy = std::make_unique<TFileStream>(insertFile, fmCreate);
            } catch (const Exception &) {
                FHeldCopy.reset();
                DeleteFile(insertFile);
            }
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
        // The journal that says where the insert goes reaches the disk before any of its audio
        // can: a start after a crash that found the audio without it could only put it after the
        // last section. It is small; its syncs wait aside, with the window going on.
        FJournal.Recorded = 0;
        FJournalWritten = std::chrono::steady_clock::now();
        WriteJournalNow();
        FJournalDone->store(true);
        return TStart::Ok;
    } catch (const Exception &e) {
        const int error = ErrorCodeOf(e) != 0 ? ErrorCodeOf(e) : errno;
        Close();
        WriteError = error != 0 ? error : EIO;
        return TStart::IoError;
    }
}

bool RecordingSession::Write(const uint8_t *data, size_t size)
{
    if (!FStream || FWriteFailed.load())
        return false;
    FAccepted += static_cast<int64_t>(size);
    FWriter->Put(
        [this, bytes = std::vector<uint8_t>(data, data + size)] {
            if (!WriteNow(bytes.data(), bytes.size()))
                FWriteFailed.store(true);
        },
        size);
    return true;
}

bool RecordingSession::WriteNow(const uint8_t *data, size_t size)
{
    // Until the journal of the start is written, the audio of a normal recording waits in memory,
    // since it overwrites the directory the journal keeps, and goes to the insert file too. A start
    // after a crash that finds audio there that no journal files puts it after the last section.
    // An insert's journal was written by the start, so its audio goes to the insert file at once.
    // What the disk refused waits in memory as well, for the stop to store; a refused write ends
    // the recording even when its second try was taken.
    const bool journalDone = FJournalDone->load();
    // The copy takes every byte held until the held audio is in the cassette, the bytes of the
    // write that stores it too: a disk that takes only part of them leaves the rest in the copy.
    // A copy the disk refused stays as far as it got.
    if (FHeldCopy && !FHeldCopyBroken) {
        FHeldCopyBroken = FHeldCopy->Write(data, static_cast<int64_t>(size)) != static_cast<int64_t>(size);
        if (!FHeldCopyBroken)
            FHeldCopyBytes += static_cast<int64_t>(size);
    }
    FHeld.insert(FHeld.end(), data, data + size);
    if (journalDone && (!StoreHeld() || WriteError != 0))
        return false;
    // A sync that failed ends the recording as a refused write does: what is in the file stays,
    // with the audio in hand (only its sync may fail: the stop files it all).
    if (const int error = FSync ? FSync->Error() : 0; error != 0) {
        WriteError = error;
        return false;
    }
    if (journalDone && std::chrono::steady_clock::now() - FJournalWritten >= JournalInterval)
        WriteJournal();
    return true;
}

int64_t RecordingSession::TargetSize() const
{
    if (!FStream)
        return 0;
    return Insert ? Recorded() : std::max(FCassetteSize, RecordStartPos + Recorded());
}

void RecordingSession::Abandon()
{
    FWriter->Drain();
    AbandonNow();
}

void RecordingSession::AbandonNow()
{
    FHeld.clear();
    DropHeldCopy();
    Settle(true);
    if (Insert)
        DeleteFile(FInsertFile);
    FooterBuffer.clear();
}

RecordingSession::TStop RecordingSession::Finish(const std::string &title)
{
    if (!FStream)
        return TStop::IoError;
    // Every write handed over lands first, the window going on meanwhile. The splice of an insert
    // shows its progress, so it runs here; a normal recording is filed on the writer's thread.
    if (Insert) {
        FWriter->Drain();
        return FinishNow(title);
    }
    TStop result = TStop::IoError;
    FWriter->Run([&] { result = FinishNow(title); });
    return result;
}

RecordingSession::TStop RecordingSession::FinishNow(const std::string &title)
{
    // Audio still held back waits for the journal of the start (a recording stopped within its
    // first sync): then it goes to the file.
    if (!FJournalDone->load() && FSync)
        FSync->Wait();
    if (const int error = FSync ? FSync->Error() : 0; error != 0 && WriteError == 0)
        WriteError = error;
    // The audio in hand goes to the file: what was held back for the journal, and what the disk
    // refused while recording, tried again now. What the disk still refuses is lost (WriteError
    // tells why), unless the insert file's copy of the held audio holds more of the take than the
    // cassette took: then the take stays as it is, the copy with the journal, for the next start
    // to file from the copy (never is a copy that holds audio the cassette lacks removed). What
    // was stored ends on a whole frame.
    if (!StoreHeld()) {
        FHeld.clear();
        FRecorded -= FRecorded % std::max(FFrame, 1);
        if (FHeldCopy && FHeldCopyBytes > FRecorded) {
            FHeldCopy.reset();
            WriteJournal();
            Settle(false);
            FooterBuffer.clear();
            TakeLeft = true;
            return TStop::IoError;
        }
    }
    DropHeldCopy();
    if (FRecorded == 0) {
        // Nothing was stored (all silence, stopped at once, or refused by the disk): the document
        // stays as it was.
        AbandonNow();
        return TStop::NothingRecorded;
    }
    if (Insert) {
        // The splice moves the cassette's audio: it waits for the syncs asked for and the
        // journal they write (the window going on meanwhile), and shows its progress.
        if (FSync)
            FSync->Wait();
        FSync.reset();
        try {
            return Splice();
        } catch (const Exception &) {
            Close();
            TakeLeft = FileExists(FInsertFile);
            return TStop::IoError;
        }
    }
    // The directory goes back right after the new audio, followed by the new entry. When the
    // disk has no room for them, the end of the recording gives way to them (the disk already
    // holds those bytes); with nothing left of the recording the cassette gets its old directory
    // back. The sync of the filed cassette runs on the sync's thread, and the journal goes after it.
    const int64_t frame = std::max(FFrame, 1);
    const int64_t room = (static_cast<int64_t>(FooterBuffer.size()) + kEntrySize + frame - 1) / frame * frame;
    const auto writeAt = [this](int64_t position, const uint8_t *data, size_t size) {
        FStream->SetPosition(position);
        for (size_t done = 0; done < size;) {
            const int64_t wrote = FStream->Write(data + done, static_cast<int64_t>(size - done));
            if (wrote <= 0)
                return wrote < 0 ? errno : ENOSPC;
            done += static_cast<size_t>(wrote);
        }
        return 0;
    };
    const auto noRoom = [](int error) { return error == ENOSPC || error == EDQUOT || error == EFBIG; };
    int error = 0;
    int refused = 0; // why the whole recording could not be filed
    for (const int64_t recorded : {FRecorded, FRecorded - room}) {
        if (recorded <= 0 || (recorded < FRecorded && !noRoom(error)))
            break;
        const int64_t end = RecordStartPos + recorded;
        std::vector<uint8_t> entry(kEntrySize, ' ');
        PutLE32(entry.data(), static_cast<uint32_t>(SectionCount + 1));
        PutLE32(entry.data() + 4, static_cast<uint32_t>(RecordStartPos));
        PutLE32(entry.data() + 8, static_cast<uint32_t>(end));
        std::memcpy(entry.data() + 12, title.data(), std::min<size_t>(title.size(), kEntrySize - 12));
        const int64_t entryAt = end + static_cast<int64_t>(FooterBuffer.size());
        error = writeAt(end, FooterBuffer.data(), FooterBuffer.size());
        if (error == 0)
            error = writeAt(entryAt, entry.data(), entry.size());
        if (error == 0 && OwnFiles::Resize(FStream->Handle(), entryAt + kEntrySize) != 0)
            error = errno;
        if (error != 0) {
            refused = refused != 0 ? refused : error;
            continue;
        }
        // Filed with the end of the recording given up to the directory: the stop says why.
        if (WriteError == 0)
            WriteError = refused;
        MessageNumber = SectionCount + 1;
        MessageStart = RecordStartPos;
        MessageEnd = end;
        ReceivingTitle.assign(reinterpret_cast<const char *>(entry.data() + 12), kEntrySize - 12);
        SectionCount = MessageNumber;
        Settle(true);
        FooterBuffer.clear();
        return TStop::Filed;
    }
    if (WriteError == 0)
        WriteError = error;
    if (noRoom(error) && FRecorded <= room) {
        // Too little was recorded to make room for the directory: the cassette gets its old one
        // back, where the recording began.
        if (writeAt(RecordStartPos, FooterBuffer.data(), FooterBuffer.size()) == 0)
            (void)OwnFiles::Resize(FStream->Handle(), RecordStartPos + static_cast<int64_t>(FooterBuffer.size()));
        Settle(true);
        FooterBuffer.clear();
        return TStop::IoError;
    }
    // The disk refused the directory for another reason (an I/O error), or took neither it nor
    // the end of the recording given up to it: nothing of the recording is cut. It stays in the
    // cassette, and the journal, brought up to date, files it at the next recovery. What a write
    // cut short left of the directory behind the audio goes, so that the next start does not take
    // it for audio. The journal counting it is written after the last sync of the audio.
    if (const int64_t end = RecordStartPos + FRecorded; end >= FCassetteSize)
        (void)OwnFiles::Resize(FStream->Handle(), end);
    WriteJournal();
    Settle(false);
    FooterBuffer.clear();
    TakeLeft = true;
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
    if (const int error = ::posix_fallocate(cas.Handle(), FCassetteSize, inserted); error != 0) {
        WriteError = error;
        cas.SetSize(FCassetteSize);
        TakeLeft = true;
        return TStop::NoRoom;
    }
    FJournal.Kind = TRecordingJournal::jkSplicing;
    FJournal.Recorded = inserted;
    FJournal.Moved = 0;
    WriteJournalNow();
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
            TakeLeft = true;
            return TStop::IoError; // the journal stays: the next start finishes the splice
        }
        FJournal.Kind = TRecordingJournal::jkInsert;
        WriteJournalNow();
        TakeLeft = true;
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
    WorkingFiles::DropSpentInsert(FInsertFile);
    DropJournal();
    return TStop::Filed;
}
