/*
 * Keeps a document's state: audio format, current section, play position, modified flag and the
 * open working audio stream. The directory readers parse the section table either from the stream
 * already open or from the working file by name, and TakeDirectory turns a parsed table into
 * format, lock flag, section count and a selected first section. PCM sections are byte ranges in
 * one cassette, while Ogg sections are separate files listed in a footer, so most steps branch on
 * that. Setters that change visible state emit Changed, so fields must be assigned before the call
 * that emits.
 */
#include "recorder/LectureDocument.h"

#include "base/Classes.h"
#include "base/Exceptions.h"
#include "base/SysUtils.h"
#include "recorder/DocumentAudio.h"
#include "recorder/OggPlaySource.h"
#include "recorder/SectionDirectory.h"
#include "recorder/WorkingFiles.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <vector>

LectureDocument::LectureDocument() = default;
LectureDocument::~LectureDocument()
{
    // The working files are closed before their hold ends; a folder of this session's own goes
    // with the hold once nothing is left in it.
    FCassetteStream.reset();
    // The folder name is copied while the hold still exists, because it is needed again after the
    // release.
    const std::string folder = FTempFolderLock.Folder();
    FTempFolderLock.Release();
    WorkingFiles::RemoveSessionFolder(folder);
}

void LectureDocument::SetFormat(const TWaveFormat &format)
{
    CassChannels = format.Channels;
    // The play rate is reset along with the recorded rate, so a different playing speed does not
    // survive a change of format.
    FSampleRate = FPlayRate = format.SampleRate;
    CassBits = format.Bits;
    emit Changed();
}

int32_t LectureDocument::OneSecondBytes() const
{
    return DocumentMath::OneSecondBytes(FSampleRate, CassChannels, CassBits);
}

void LectureDocument::SetSection(int32_t number, int64_t start, int64_t end)
{
    FMessageNumber = number;
    FMessageStart = start;
    FMessageEnd = end;
    // The button states use FSectionCount as it stands, so a caller changing the count must store
    // it before calling this.
    Buttons.SetSectionStates(FMessageNumber, FSectionCount);
    emit Changed();
}

void LectureDocument::ClearSections()
{
    FMessageNumber = FSectionCount = 0;
    FMessageStart = FMessageEnd = 0;
    SetCurrentPos(0);
    FSectionName.clear();
    FCassetteLocked = false;
    emit Changed();
}

void LectureDocument::SetCurrentPos(int64_t value)
{
    // The base takes the whole value and the delta restarts at zero, so no offset from the earlier
    // position is added to the new one.
    FCurrentPosBase = value;
    FCurrentPosDelta = 0;
    FOggReadPos = value;
}

void LectureDocument::SetModified(bool value)
{
    if (FModified == value)
        return;
    FModified = value;
    emit Changed();
}

std::string LectureDocument::WorkingFolder() const { return IncludeTrailingPathDelimiter(FTempFolder); }

void LectureDocument::NameWorkingFiles()
{
    // All four names derive from FTempFolder, so this must run again whenever that folder changes.
    FTmpFooterFileName = WorkingFiles::Footer(FTempFolder);
    FTmpRTFFileName = WorkingFiles::RtfBase(FTempFolder);
    FTmpInsertFileName = WorkingFiles::Insert(FTempFolder);
    FTmpCassetteFileName = WorkingFiles::Cassette(FTempFolder);
}

int64_t LectureDocument::NotesSize() const
{
    int64_t notes = 0;
    // A negative size counts as zero, so it cannot lower the sum of the other parts.
    if (!FTmpRTFFileName.empty())
        for (const auto &part : WorkingFiles::NotesPartFiles(FTmpRTFFileName))
            notes += std::max<int64_t>(0, FileSizeOf(part));
    return notes;
}

bool LectureDocument::OpenCassetteStream(const std::string &path, uint16_t mode)
{
    try {
        FCassetteStream = std::make_unique<TFileStream>(path, mode);
        FSleep = false;
        return true;
    } catch (const std::exception &) {
        // After a failed open no stream is left and FSleep is true, the same state
        // CloseCassetteStream leaves.
        FCassetteStream.reset();
        FSleep = true;
        return false;
    }
}

void LectureDocument::CloseCassetteStream()
{
    FCassetteStream.reset();
    FSleep = true;
}

std::optional<SectionDirectory> LectureDocument::ReadWorkingDirectory(bool ogg, int64_t &directoryPos,
                                                                      std::string *unreadable)
{
    directoryPos = 0;
    if (unreadable)
        unreadable->clear();
    if (!FCassetteStream)
        return std::nullopt;
    try {
        TStream &stream = *FCassetteStream;
        const int64_t size = stream.GetSize();
        // Only this PCM branch can set directoryPos; for Ogg it stays 0.
        if (!ogg)
            return SectionDirectory::ReadFrom(stream, size, DIRECTORY_SCAN_LIMIT, &directoryPos);
        std::vector<uint8_t> bytes(static_cast<size_t>(size));
        stream.Seek(0, soBeginning);
        stream.ReadBuffer(bytes.data(), size);
        auto directory = SectionDirectory::ParseFooter(bytes.data(), bytes.size());
        // The low 16 bits of the format word carry the sample rate; a footer with a refused rate
        // is treated as having no directory.
        if (directory && !IsAcceptedSampleRate(directory->FormatWord & 0xFFFF))
            directory.reset();
        return directory;
    } catch (const std::exception &e) {
        // The text is filled only for errors that carry a system code, so a caller can tell a
        // failed read from a file that merely holds no directory.
        if (unreadable && ErrorCodeOf(e) != 0)
            *unreadable = WorkingFiles::ReadFailureText(FCassetteStream->FileName(), ErrorCodeOf(e), e.what());
        return std::nullopt;
    }
}

std::optional<SectionDirectory> LectureDocument::ReadWorkingDirectoryFile(bool ogg, std::string *why) const
{
    const std::string file = ogg ? WorkingFiles::Footer(WorkingFolder()) : WorkingFiles::Cassette(WorkingFolder());
    std::optional<SectionDirectory> directory;
    // Cleared first so that an error number left by an earlier call cannot be taken for this
    // read's failure.
    errno = 0;
    try {
        if (ogg) {
            TMemoryStream m;
            m.LoadFromFile(file);
            directory = SectionDirectory::ParseFooter(m.Data().data(), m.Data().size());
        } else {
            TFileStream stream(file, fmOpenRead | fmShareDenyNone);
            directory = SectionDirectory::ReadFrom(stream, stream.GetSize(), DIRECTORY_SCAN_LIMIT);
        }
    } catch (const std::exception &e) {
        if (why)
            *why = WorkingFiles::ReadFailureText(file, e);
        return std::nullopt;
    }
    if (!directory && why)
        *why = WorkingFiles::NoDirectoryText(file);
    return directory;
}

bool LectureDocument::DirectoryFull()
{
    const auto directory = ReadWorkingDirectoryFile(CassTypeIsVorbis());
    // Every entry counts towards the limit, live or not; without a readable directory the answer
    // is false.
    return directory && directory->Entries.size() >= static_cast<size_t>(MAX_SECTIONS);
}

int LectureDocument::TakeDirectory(const SectionDirectory &directory, bool ogg, int64_t audioEnd,
                                   int32_t newOggQuality)
{
    const TFormatInfo format = DecodeFormatWord(directory.FormatWord, newOggQuality);
    if (!ogg) {
        CassChannels = format.Channels;
        CassBits = format.Bits;
    } else {
        // A compressed document's word holds no channels or bits: they are its streams' own.
        // With no readable stream the document keeps the format it has.
        for (const TSectionEntry &entry : directory.Entries)
            if (entry.Number > 0 && OggSectionFormat(SectionTempFileName(entry.Number), CassChannels, CassBits))
                break;
    }
    FSampleRate = FPlayRate = static_cast<int32_t>(format.SampleRate);
    FOggQuality = format.OggQuality;

    // This assignment comes before the range test, which can only raise the flag and never clears
    // it.
    FCassetteLocked = directory.HasIrregularEntry();
    // Ranges that leave the audio lock the document too; they are clamped for playing.
    if (ogg)
        audioEnd = INT64_MAX;
    else if (!directory.RangesWithin(audioEnd))
        FCassetteLocked = true;
    FSectionCount = directory.SectionCount();
    const int first = directory.FirstLiveIndex();
    FVorbisRawBytesStale = true;
    if (FSectionCount <= 0 || first < 0) {
        FMessageNumber = 0;
        FMessageStart = FMessageEnd = 0;
        SetCurrentPos(0);
        FSectionName.clear();
        // The argument tells an empty directory (false) from one that has entries but no section
        // to select (true).
        Buttons.Sectionless(!directory.Entries.empty());
        Buttons.SetSectionStates(FMessageNumber, FSectionCount);
        emit Changed();
        return -1;
    }
    const TSectionEntry &entry = directory.Entries[static_cast<size_t>(first)];
    int64_t start = entry.Start, end = entry.End;
    // The end is clamped first and the start then against it, so start never exceeds end. With
    // audioEnd 1000, a range 800 to 1200 becomes 800 to 1000, and 1100 to 1200 becomes the empty
    // range 1000 to 1000.
    end = std::min(end, audioEnd);
    start = std::min(start, end);
    // Compressed sections are files of their own: the position counts from the file's start.
    SetCurrentPos(ogg ? 0 : start);
    FSectionName = SectionNameOf(TitleText(entry.Title));
    Buttons.RecordingStopped();
    // Called last because it emits Changed, when position, name and count are already in place.
    SetSection(entry.Number, start, end);
    return first;
}
