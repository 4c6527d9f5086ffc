#include "recorder/OggRecordingSession.h"

#include "base/Classes.h"
#include "base/Exceptions.h"
#include "base/StringList.h"
#include "base/SysUtils.h"
#include "conversion/MvOggVorbis.h"
#include "conversion/OggJoinSeam.h"
#include "platform/OwnFiles.h"
#include "recorder/OggPlaySource.h"
#include "recorder/RecordingJournal.h"
#include "recorder/RecordingRecovery.h"
#include "recorder/SectionDirectory.h"
#include "recorder/WorkingFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace {

const char *const kSplitFirst = "~$mvkiv.sp1";
const char *const kSplitSecond = "~$mvkiv.sp2";
const char *const kJoined = "~$mvkiv.sp3";

int64_t SizeOrZero(const std::string &file) { return std::max<int64_t>(0, FileSizeOf(file)); }


} // namespace

OggRecordingSession::OggRecordingSession() = default;
OggRecordingSession::~OggRecordingSession() = default;

OggRecordingSession::TStart OggRecordingSession::Begin(const TSetup &setup)
{
    FWriter->Drain();
    // A quarter second of audio may wait for the writer, half of it gathered here before it is
    // handed over and half on the writer's thread: one further behind holds up the next hand-over.
    // The encoder holds up to a second itself before its page goes out, so that what a crash while
    // the disk is slow takes of what was taken in stays near that second.
    const size_t quarter = static_cast<size_t>(std::max(setup.SampleRate, 1)) * std::max(setup.Channels, 1) *
                           std::max(setup.Bits / 8, 1) / 4;
    FHandOverBytes = quarter / 2;
    FWriter->SetLimit(quarter - FHandOverBytes);
    FPending.clear();
    FEncoded.store(0);
    FTaken.store(0);
    FWriteFailed.store(false);
    FSetup = setup;
    WriteError = 0;
    TakeLeft = false;
    Insert = setup.Insert;
    InsertedBytes = 0;
    RecordStartPos = 0;
    FFooter = WorkingFiles::Footer(setup.Folder);
    std::optional<SectionDirectory> directory;
    std::string footerBytes;
    errno = 0;
    try {
        TMemoryStream footer;
        footer.LoadFromFile(FFooter);
        directory = SectionDirectory::ParseFooter(footer.Data().data(), footer.Data().size());
        footerBytes.assign(footer.Data().begin(), footer.Data().end());
    } catch (const Exception &) {
        // A footer the disk would not give is not a damaged one: the document is not locked.
        if (errno != 0 && errno != ENOENT) {
            WriteError = errno;
            return TStart::IoError;
        }
    }
    if (!directory)
        return TStart::CorruptDirectory;
    FFormatWord = directory->FormatWord;
    SectionCount = directory->SectionCount();
    if (Insert) {
        MessageNumber = setup.CurrentSection;
        const int64_t size = SizeOrZero(WorkingFiles::SectionFile(setup.Folder, MessageNumber));
        RecordStartPos = std::clamp<int64_t>(setup.InsertPos, 0, size);
        FTarget = WorkingFiles::Insert(setup.Folder);
    } else {
        MessageNumber = SectionCount + 1;
        FTarget = WorkingFiles::SectionFile(setup.Folder, MessageNumber);
    }
    FOtherSections = 0;
    for (int n : WorkingFiles::SectionFileNumbers(setup.Folder))
        if (n != MessageNumber || Insert)
            FOtherSections += SizeOrZero(WorkingFiles::SectionFile(setup.Folder, n));

    FEncoder = std::make_unique<TMvOggVorbis>();
    TMvOggVorbis &e = *FEncoder;
    e.Compression = static_cast<float>(std::clamp(setup.Quality, 0, 10)) * 0.1f;
    e.SampleRate = setup.SampleRate;
    e.SetEncOffset(0);
    e.Channels = setup.Channels;
    e.SetBits(setup.Bits);
    e.Serial = 1234567890;
    TStringList comments;
    comments.Add("TITLE=KIV Audio Section");
    comments.Add("DESCRIPTION=Quorvel");
    comments.Add("COMMENT=Quorvel");
    e.SetComments(comments);
    e.EncodeToSampleRate = e.SampleRate;
    e.SetChannels(e.Channels);
    e.ConvertPCMOnEncode = false;
    // A page a second: a full disk, a kill or a power cut costs about a second of the recording.
    e.PageEverySamples = e.SampleRate;
    e.SyncPages = SyncPages;
    DeleteFile(FTarget);
    errno = 0;
    try {
        if (!e.PrepareEncode(FTarget)) {
            WriteError = errno != 0 ? errno : EIO;
            FEncoder.reset();
            return TStart::IoError;
        }
    } catch (const Exception &) {
        WriteError = errno != 0 ? errno : EIO;
        FEncoder.reset();
        DeleteFile(FTarget);
        return TStart::IoError;
    }
    WorkingFiles::HideFile(FTarget);
    WriteJournal(footerBytes);
    FEncoded.store(e.EncOffset());
    return TStart::Ok;
}

void OggRecordingSession::WriteJournal(const std::string &footerBytes)
{
    TRecordingJournal journal;
    journal.Kind = Insert ? TRecordingJournal::jkInsert : TRecordingJournal::jkNormal;
    journal.CurrentSection = MessageNumber;
    journal.RecordStartPos = RecordStartPos;
    // An insert: the section's size tells a later start whether the splice was already done.
    journal.CassetteSize = Insert ? SizeOrZero(WorkingFiles::SectionFile(FSetup.Folder, MessageNumber)) : 0;
    journal.Directory.assign(footerBytes.begin(), footerBytes.end());
    RecordingJournal::Write(WorkingFiles::Journal(FSetup.Folder), journal);
}

OggRecordingSession::TStop OggRecordingSession::SpliceLeftInsert(const std::string &folder, int32_t section,
                                                                 int64_t insertPos)
{
    FSetup = TSetup{};
    FSetup.Folder = folder;
    Insert = true;
    MessageNumber = section;
    FTarget = WorkingFiles::Insert(folder);
    RecordStartPos = std::clamp<int64_t>(insertPos, 0, SizeOrZero(WorkingFiles::SectionFile(folder, section)));
    InsertedBytes = 0;
    return Splice();
}

bool OggRecordingSession::Write(const uint8_t *data, size_t size)
{
    if (!FEncoder || FWriteFailed.load())
        return false;
    FPending.insert(FPending.end(), data, data + size);
    if (FPending.size() >= FHandOverBytes)
        HandOver();
    return true;
}

void OggRecordingSession::HandOver()
{
    if (FPending.empty())
        return;
    const size_t size = FPending.size();
    FWriter->Put(
        [this, bytes = std::exchange(FPending, {})] {
            TMvOggVorbis &e = *FEncoder;
            // A write the disk refused before (the stream's first pages at the start, or an
            // earlier page) ends the recording at the next hand-over, as it did inline.
            if (!e.Encoding() || e.EncodeFailed()) {
                FWriteFailed.store(true);
                return;
            }
            e.Encode(bytes.data(), static_cast<int32_t>(bytes.size()));
            FEncoded.store(e.EncOffset());
            FTaken.store(e.Progress());
            if (e.EncodeFailed())
                FWriteFailed.store(true);
        },
        size);
    FPending.reserve(FHandOverBytes);
}

void OggRecordingSession::WaitForWrites()
{
    HandOver();
    FWriter->Drain();
}

bool OggRecordingSession::Flush()
{
    if (!FEncoder || FWriteFailed.load())
        return false;
    HandOver();
    FWriter->Put([this] {
        TMvOggVorbis &e = *FEncoder;
        if (!e.Encoding() || e.EncodeFailed()) {
            FWriteFailed.store(true);
            return;
        }
        if (!e.FlushPages())
            FWriteFailed.store(true);
        FEncoded.store(e.EncOffset());
    });
    return true;
}

int64_t OggRecordingSession::TargetSize() const { return FOtherSections + (FEncoder ? FEncoded.load() : 0); }

double OggRecordingSession::EncodedSeconds() const
{
    const double perSecond = static_cast<double>(FSetup.Channels) * (FSetup.Bits / 8) * FSetup.SampleRate;
    return FEncoder && perSecond > 0 ? static_cast<double>(FTaken.load()) / perSecond : 0.0;
}

void OggRecordingSession::Abandon()
{
    FPending.clear();
    FWriter->Drain();
    if (FEncoder && FEncoder->Encoding())
        FEncoder->FinishEncode();
    FEncoder.reset();
    DeleteFile(FTarget);
    DeleteFile(WorkingFiles::Journal(FSetup.Folder));
}

OggRecordingSession::TStop OggRecordingSession::Finish(const std::string &titleText)
{
    if (!FEncoder)
        return TStop::IoError;
    // Everything taken in is encoded and the stream ended on the writer's thread, the window going
    // on meanwhile. The writes of the filing wait for a busy disk as the audio's do, so a normal
    // recording is filed there too; the splice of an insert shows its progress, so it runs here.
    HandOver();
    TStop result = TStop::IoError;
    FWriter->Run([&] {
        FEncoder->FinishEncode();
        if (!Insert)
            result = FinishNow(titleText);
    });
    if (Insert)
        result = FinishNow(titleText);
    FEncoder.reset();
    return result;
}

OggRecordingSession::TStop OggRecordingSession::FinishNow(const std::string &titleText)
{
    const bool taken = FEncoder->Progress() > 0;
    const bool failed = FEncoder->EncodeFailed();
    WriteError = FEncoder->EncodeWriteError();
    const std::string journal = WorkingFiles::Journal(FSetup.Folder);
    // A disk that took no more ended the file with a page cut short: what was recorded up to the
    // last whole page is kept, its stream ended there, as a PCM recording keeps its bytes.
    const bool kept = failed && taken && RecordingRecovery::KeepCompleteOggPages(FTarget);
    if (!kept && (failed || !taken)) {
        // Nothing usable was encoded: the document stays as it was.
        DeleteFile(FTarget);
        DeleteFile(journal);
        return failed ? TStop::IoError : TStop::NothingRecorded;
    }
    if (Insert) {
        // A splice that failed keeps the new audio in the insert file, and the journal that
        // tells where it belongs.
        const TStop spliced = Splice();
        if (spliced != TStop::Filed) {
            TakeLeft = FileExists(FTarget);
            return spliced;
        }
    }
    const std::string section = WorkingFiles::SectionFile(FSetup.Folder, MessageNumber);
    MessageEnd = SizeOrZero(section);
    try {
        WriteFooterFileEntry(FFooter, MessageNumber, 0, MessageEnd, FFormatWord, titleText);
        TMemoryStream footer;
        footer.LoadFromFile(FFooter);
        const auto directory = SectionDirectory::ParseFooter(footer.Data().data(), footer.Data().size());
        const int index = directory ? directory->IndexOfNumber(MessageNumber) : -1;
        if (index < 0) {
            TakeLeft = true;
            return TStop::IoError;
        }
        ReceivingTitle.assign(directory->Entries[static_cast<size_t>(index)].Title, SECTION_TITLE_SIZE);
        SectionCount = directory->SectionCount();
    } catch (const Exception &) {
        // The audio stays in its file; the journal lets the next start file it.
        TakeLeft = true;
        return TStop::IoError;
    }
    DeleteFile(journal);
    return TStop::Filed;
}

bool OggRecordingSession::JoinedFileIsWhole(const std::string &joined, int64_t expectedSamples, int joins)
{
    // The join copies packets without re-encoding, so every piece's samples are there, plus at
    // each seam the overlap the decoder keeps there (bounded by the joined stream's block size).
    const int64_t samples = OggFileSamples(joined);
    return expectedSamples > 0 && samples >= expectedSamples
           && samples <= expectedSamples + joins * OggJoinSeamLimit(joined);
}

OggRecordingSession::TStop OggRecordingSession::Splice()
{
    const std::string section = WorkingFiles::SectionFile(FSetup.Folder, MessageNumber);
    // Free names: nothing planted under one in a shared folder is written through or in the way.
    const std::string sp1 = OwnFiles::FreeName(FSetup.Folder + kSplitFirst);
    const std::string sp2 = OwnFiles::FreeName(FSetup.Folder + kSplitSecond);
    const std::string joined = OwnFiles::FreeName(FSetup.Folder + kJoined);
    for (const std::string &f : {sp1, sp2, joined})
        DeleteFile(f);
    // The cut falls on the sample the raw position leads to; a position in the last page of
    // the section leads to its end, one before the first audio page to its start.
    int64_t cutSample = 0, sectionSamples = 0;
    {
        TMvOggVorbis reader;
        bool read = false;
        try {
            if (reader.PrepareDecode(section)) {
                sectionSamples = reader.TotalInPCMSamples();
                if (RecordStartPos > 0 && reader.JumpInRawBytes(RecordStartPos))
                    cutSample = reader.TellInPCMSamples();
                reader.FinishDecode();
                read = true;
            }
        } catch (const Exception &) {
            sectionSamples = 0;
        }
        // A section whose audio could not be read is never taken for an empty one: the joined
        // file would hold the new audio alone in its place. It stays as it was; the new audio
        // stays in the insert file.
        if (!read && SizeOrZero(section) > 0)
            return TStop::IoError;
    }
    TStringList list;
    TMvOggVorbis cutter;
    if (OnCutter)
        OnCutter(cutter);
    const bool split = cutSample > 0 && cutSample < sectionSamples;
    if (split) {
        bool cut = false;
        try {
            cut = cutter.FileSplit(section, sp1, sp2, cutSample, cutPCMSamples);
        } catch (const Exception &) {
            cut = false;
        }
        if (!cut) {
            // The section stays as it was; the new audio stays in the insert file. The section
            // was read for its length above, so what failed was writing the pieces.
            DeleteFile(sp1);
            DeleteFile(sp2);
            return TStop::NoRoom;
        }
        list.Add(sp1);
        list.Add(FTarget);
        list.Add(sp2);
    } else if (sectionSamples > 0 && cutSample >= sectionSamples) {
        list.Add(section);
        list.Add(FTarget);
    } else {
        list.Add(FTarget);
        if (sectionSamples > 0)
            list.Add(section);
    }
    int64_t expected = 0;
    for (int i = 0; i < list.Count(); ++i) {
        const int64_t samples = OggFileSamples(list[i]);
        expected = samples < 0 || expected < 0 ? -1 : expected + samples;
    }
    const int joins = list.Count() - 1;
    bool merged = false;
    if (joins == 0) {
        merged = expected > 0 && WorkingFiles::MoveFileVerified(FTarget, joined);
    } else {
        try {
            merged = cutter.Merge(list, joined) && JoinedFileIsWhole(joined, expected, joins);
        } catch (const Exception &) {
            merged = false;
        }
    }
    DeleteFile(sp1);
    DeleteFile(sp2);
    if (!merged) {
        // The section's file was never touched; the new audio stays in the insert file.
        DeleteFile(joined);
        return expected < 0 ? TStop::IoError : TStop::NoRoom;
    }
    // The joined file's item for the new audio tells where that audio ends in it.
    const int newAudioItem = list.Count() > 1 && list[0] != FTarget ? 1 : 0;
    const int64_t newAudioEnd = joins > 0 ? std::stoll(list[newAudioItem]) : SizeOrZero(joined);
    if (!RenameFile(joined, section)) {
        DeleteFile(joined);
        return TStop::IoError;
    }
    WorkingFiles::HideFile(section);
    // Its audio is in the section now: a file that cannot be removed is emptied, so that no start
    // after a crash files that audio a second time.
    WorkingFiles::DropSpentInsert(FTarget);
    InsertedBytes = newAudioEnd - RecordStartPos;
    return TStop::Filed;
}
