#include "recorder/RecordingRecovery.h"

#include "base/Classes.h"
#include "base/Exceptions.h"
#include "base/SysUtils.h"
#include "platform/OwnFiles.h"
#include "recorder/AudioEditPcmCut.h"
#include "recorder/ByteOrder.h"
#include "recorder/LectureContainer.h"
#include "recorder/LectureFile.h"
#include "recorder/PcmCassette.h"
#include "recorder/PcmSplice.h"
#include "recorder/RecordingJournal.h"
#include "recorder/SectionDirectory.h"
#include "recorder/WorkingFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <vector>

namespace {

constexpr int64_t kChunk = 4 << 20;

int64_t frameOf(uint32_t word)
{
    const TFormatInfo info = DecodeFormatWord(word, 3);
    return std::max<int64_t>(1, static_cast<int64_t>(info.Channels) * info.Bits / 8);
}

uint32_t wordOf(const std::vector<uint8_t> &directory)
{
    return directory.size() >= DIRECTORY_HEADER_SIZE ? GetLE32(directory.data() + 4) : 0;
}

// Writes the directory at audioEnd, followed by a new entry for [start, audioEnd) when
// start < audioEnd, and ends the cassette there.
int32_t fileSection(TFileStream &cassette, const std::vector<uint8_t> &directory, int64_t start, int64_t audioEnd,
                    const std::string &title)
{
    int32_t number = 0;
    std::string bytes(directory.begin(), directory.end());
    if (start < audioEnd) {
        const auto parsed = SectionDirectory::Parse(directory.data(), directory.size());
        number = (parsed ? parsed->SectionCount() : 0) + 1;
        TSectionEntry entry;
        entry.Number = number;
        entry.Start = static_cast<uint32_t>(start);
        entry.End = static_cast<uint32_t>(audioEnd);
        std::memcpy(entry.Title, MakeSectionTitle(title).data(), SECTION_TITLE_SIZE);
        std::string encoded(SECTION_ENTRY_SIZE, '\0');
        EncodeSectionEntry(entry, reinterpret_cast<uint8_t *>(encoded.data()));
        bytes += encoded;
    }
    cassette.SetPosition(audioEnd);
    cassette.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    cassette.SetSize(cassette.GetPosition());
    cassette.Flush();
    return number;
}

// Finishes the splice of the insert file's audio into the cassette from where the journal
// counted it; the journal counts every chunk moved, so that a crash during this run too is
// finished at the next start. Returns the receiving section's number (0 when nothing was done).
int32_t finishSplice(TFileStream &cassette, const TRecordingJournal &j, const std::string &insertFile,
                     const std::string &journalFile)
{
    const int64_t p = j.RecordStartPos, tail = j.CassetteSize - p, d = j.Recorded;
    const int64_t size = cassette.GetSize();
    if (d <= 0 || FileSizeOf(insertFile) < d || tail < 0 || j.Moved > tail || size < j.CassetteSize)
        return 0;
    if (size < j.CassetteSize + d)
        cassette.SetSize(j.CassetteSize + d);
    std::unique_ptr<TFileStream> journal;
    try {
        journal = std::make_unique<TFileStream>(journalFile, fmOpenReadWrite | fmShareDenyWrite);
    } catch (const Exception &) {
    }
    PcmSplice::MoveTail(cassette, p, tail, d, j.Moved, std::min(kChunk, d), [&](int64_t moved, int64_t) {
        if (journal)
            RecordingJournal::WriteMoved(*journal, moved);
    });
    PcmSplice::CopyIn(insertFile.c_str(), cassette, p, d, kChunk);
    std::vector<uint8_t> directory = j.Directory;
    PcmSplice::ShiftDirectory(directory, j.CurrentSection, p, d);
    cassette.SetPosition(j.CassetteSize - static_cast<int64_t>(directory.size()) + d);
    cassette.WriteBuffer(directory.data(), static_cast<int64_t>(directory.size()));
    cassette.SetSize(j.CassetteSize + d);
    cassette.Flush();
    return j.CurrentSection;
}

// True when the cassette holds the directory at position.
bool directoryAt(TFileStream &cassette, const std::vector<uint8_t> &directory, int64_t position)
{
    std::vector<uint8_t> there(directory.size());
    cassette.SetPosition(position);
    return cassette.Read(there.data(), static_cast<int64_t>(there.size())) == static_cast<int64_t>(there.size()) &&
           there == directory;
}

// The stop of a normal recording filed it behind its audio, but the journal stayed: the filed
// cassette is not known to be on the disk (the sync after the stop failed, or the program ended
// before it was done). When what follows the audio is the journal's directory with the
// recording's entry after it, the cassette is forced to the disk now (a failure leaves the journal
// for a later attempt) and the recording counts as filed by this recovery; returns its number,
// 0 when the directory there is another one.
int32_t syncFiledByTheStop(TFileStream &cassette, const TRecordingJournal &j, int64_t marker)
{
    const int64_t size = cassette.GetSize();
    if (size - marker != static_cast<int64_t>(j.Directory.size()) + SECTION_ENTRY_SIZE)
        return 0;
    std::vector<uint8_t> tail(static_cast<size_t>(size - marker));
    cassette.SetPosition(marker);
    cassette.ReadBuffer(tail.data(), static_cast<int64_t>(tail.size()));
    if (!std::equal(j.Directory.begin(), j.Directory.end(), tail.begin()))
        return 0;
    const TSectionEntry entry = DecodeSectionEntry(tail.data() + j.Directory.size());
    if (!IsLiveSection(entry.Number) || entry.Start != j.RecordStartPos || entry.End != marker)
        return 0;
    cassette.Flush();
    return entry.Number;
}

// True when the first count bytes of file are those the cassette holds at start.
bool holdsPrefixAt(TFileStream &cassette, int64_t start, const std::string &file, int64_t count)
{
    TFileStream copy(file, fmOpenRead | fmShareDenyNone);
    std::vector<uint8_t> a(static_cast<size_t>(std::clamp<int64_t>(count, 1, kChunk))), b(a.size());
    cassette.SetPosition(start);
    for (int64_t left = count; left > 0;) {
        const int64_t n = std::min<int64_t>(left, static_cast<int64_t>(a.size()));
        copy.ReadBuffer(a.data(), n);
        cassette.ReadBuffer(b.data(), n);
        if (std::memcmp(a.data(), b.data(), static_cast<size_t>(n)) != 0)
            return false;
        left -= n;
    }
    return true;
}

// The whole frames of a normal recording's copy of its held audio, when the copy goes on where
// the recorded bytes the cassette holds at start end (the disk took only part of the held audio
// at the stop): the take is the copy. 0 when the copy is no longer, or is not that take's.
int64_t heldCopyBeyond(TFileStream &cassette, int64_t start, int64_t recorded, const std::string &file, int64_t frame)
{
    const int64_t size = WorkingFiles::IsOwnFile(file) ? FileSizeOf(file) / frame * frame : 0;
    if (size <= recorded || !holdsPrefixAt(cassette, start, file, recorded))
        return 0;
    return size;
}

// True when the splice a journal describes is done: the cassette has grown by the inserted audio
// and ends with the journal's directory as the splice shifts it (the program ended after the
// splice, before its journal went).
bool spliceDone(TFileStream &cassette, const TRecordingJournal &j)
{
    const int64_t size = cassette.GetSize();
    if (size != j.CassetteSize + j.Recorded)
        return false;
    std::vector<uint8_t> directory = j.Directory;
    PcmSplice::ShiftDirectory(directory, j.CurrentSection, j.RecordStartPos, j.Recorded);
    return directoryAt(cassette, directory, size - static_cast<int64_t>(directory.size()));
}

// Files the recording a journal describes; returns the section's number (0 when none). inserted
// tells whether it went into the section it was made in. A journal that does not fit the files
// (a start or moved bytes beyond the cassette, an insert journal whose cassette no longer holds
// the directory it keeps, a splice without its insert file, sizes that do not add up) is evidence
// of nothing: the files are left as they were, and refused says why.
int32_t fileFromJournal(TFileStream &cassette, const TRecordingJournal &j, const std::string &insertFile,
                        const std::string &journalFile, const std::string &title, bool &inserted, std::string &refused)
{
    const int64_t frame = frameOf(wordOf(j.Directory));
    const int64_t size = cassette.GetSize();
    const int64_t directorySize = static_cast<int64_t>(j.Directory.size());
    inserted = false;
    const auto directory = SectionDirectory::Parse(j.Directory.data(), j.Directory.size());
    if (!directory) {
        refused = "the directory it keeps is damaged";
        return 0;
    }
    // Every recording leaves the cassette at least as long as it found it.
    if (size < j.CassetteSize) {
        refused = "the cassette (" + std::to_string(size) + " bytes) is shorter than when the recording began (" +
                  std::to_string(j.CassetteSize) + " bytes)";
        return 0;
    }
    if (j.Kind == TRecordingJournal::jkNormal) {
        if (j.RecordStartPos + directorySize != j.CassetteSize) {
            refused = "its sizes do not add up: the directory it keeps did not end the cassette";
            return 0;
        }
        if (directory->Entries.size() >= static_cast<size_t>(MAX_SECTIONS)) {
            refused = "the directory it keeps was full, so no new section could have begun";
            return 0;
        }
        // A directory behind the new audio means the stop had already filed it.
        const int64_t marker = FindDirectoryMagic(cassette, size);
        if (marker > j.RecordStartPos) {
            // The stop wrote the directory back behind the audio but not the recording's entry
            // after it (that write failed, or the process ended there): the audio ends at it.
            if (size - marker == directorySize && directoryAt(cassette, j.Directory, marker))
                return fileSection(cassette, j.Directory, j.RecordStartPos, marker, title);
            if (const int32_t number = syncFiledByTheStop(cassette, j, marker); number > 0)
                return number;
            refused = "another directory than the one it keeps follows the recording";
            return 0;
        }
        // A journal that counts exactly the audio of the insert file is that of a take whose
        // whole audio is there: a stop whose cassette writes failed left it so, and so does the
        // filing of audio no journal placed (fileAtEnd). The take is that file, whatever part of
        // it (or of the directory written behind it) the cassette holds after its start; the
        // cassette's bytes there are never counted, so that a filing cut off anywhere is done
        // again the same way.
        if (const int64_t copy = WorkingFiles::IsOwnFile(insertFile) ? std::max<int64_t>(0, FileSizeOf(insertFile)) / frame * frame : 0;
            j.Recorded > 0 && copy == j.Recorded) {
            PcmSplice::CopyIn(insertFile.c_str(), cassette, j.RecordStartPos, copy, kChunk);
            return fileSection(cassette, j.Directory, j.RecordStartPos, j.RecordStartPos + copy, title);
        }
        // Audio that grew the cassette ends where the cassette ends; a recording shorter than
        // the old directory (which it overwrote) ends where the journal last counted it.
        int64_t recorded = size > j.CassetteSize ? size - j.RecordStartPos
                                                 : std::min(j.Recorded, size - j.RecordStartPos);
        recorded = std::max<int64_t>(0, recorded / frame * frame);
        // A take the disk refused the end of at the stop is whole in the copy of its held audio.
        if (const int64_t held = heldCopyBeyond(cassette, j.RecordStartPos, recorded, insertFile, frame); held > 0) {
            PcmSplice::CopyIn(insertFile.c_str(), cassette, j.RecordStartPos, held, kChunk);
            recorded = held;
        }
        return fileSection(cassette, j.Directory, j.RecordStartPos, j.RecordStartPos + recorded, title);
    }
    if (directory->IndexOfNumber(j.CurrentSection) < 0 || !IsLiveSection(j.CurrentSection)) {
        refused = "the section it inserts into is not in the directory it keeps";
        return 0;
    }
    if (j.Kind == TRecordingJournal::jkSplicing) {
        // The splice was under way: it is finished from where the journal counted it.
        const int64_t tail = j.CassetteSize - j.RecordStartPos;
        if (j.Recorded <= 0 || tail < directorySize) {
            refused = "its sizes do not add up";
            return 0;
        }
        if (j.Moved > tail || (j.Moved > 0 && size < j.CassetteSize + j.Recorded)) {
            refused = "it counts bytes moved beyond the cassette";
            return 0;
        }
        // A splice that is done is never done again (its tail would move a second time): only
        // its journal and insert file were left.
        if (spliceDone(cassette, j))
            return 0;
        if (FileSizeOf(insertFile) < j.Recorded || !WorkingFiles::IsOwnFile(insertFile)) {
            refused = "the insert file it splices is not there whole";
            return 0;
        }
        inserted = true;
        return finishSplice(cassette, j, insertFile, journalFile);
    }
    // An insert recording that never touched the cassette goes into its section where it was
    // made, as its stop would have put it; the journal says so first, so that a crash during
    // the splice is finished like any other.
    const int64_t marker = j.CassetteSize - directorySize;
    if (marker < 0 || j.RecordStartPos > marker) {
        refused = "its sizes do not add up: the insertion point lies beyond the audio";
        return 0;
    }
    // The stop takes the room the cassette grows by before its journal says the splice began,
    // and nothing moves before that journal is on the disk: the old directory is still in its
    // place, however long the cassette has grown.
    if (!directoryAt(cassette, j.Directory, marker)) {
        refused = "the cassette does not hold the directory it keeps where it says";
        return 0;
    }
    // An insert that ended with nothing to keep removed its file before its journal went.
    if (!WorkingFiles::IsOwnFile(insertFile))
        return 0;
    const int64_t audio = std::max<int64_t>(0, FileSizeOf(insertFile)) / frame * frame;
    if (audio == 0)
        return 0;
    if (size > j.CassetteSize) // a stop cut off before its splice began: the room goes again
        cassette.SetSize(j.CassetteSize);
    TRecordingJournal splicing = j;
    splicing.Kind = TRecordingJournal::jkSplicing;
    splicing.Recorded = audio;
    splicing.Moved = 0;
    if (!RecordingJournal::Write(journalFile, splicing))
        throw EWriteError("The journal of the insert could not be written", errno != 0 ? errno : EIO, journalFile);
    inserted = true;
    return finishSplice(cassette, splicing, insertFile, journalFile);
}

// True when the cassette holds the bytes of file at start, before its directory: the audio a
// normal recording held back until its journal was written, which reached the cassette before the
// program ended.
bool heldCopyIn(TFileStream &cassette, int64_t start, const std::string &file)
{
    const int64_t size = FileSizeOf(file);
    const int64_t marker = FindDirectoryMagic(cassette, cassette.GetSize());
    if (size <= 0 || start < 0 || marker < start + size)
        return false;
    return holdsPrefixAt(cassette, start, file, size);
}

// A recording cut off before the journal of its start was on the disk left its audio in the
// insert file (an insert's, or what a normal recording held back) with no word of where it
// belongs: it becomes a new section after the last one, titled as a new recording is. A journal
// of this filing goes first, so that a crash during it is filed at the next start like any
// recording that was cut off; the insert file goes only after the filing, so that at worst its
// audio is filed twice, never lost. Returns the new section's number (0 when the insert file
// holds no whole frame, or the cassette has no directory to file it in, or one that holds the
// most sections a document may: full tells that).
int32_t fileAtEnd(TFileStream &cassette, const std::string &insertFile, const std::string &journalFile,
                  const std::string &title, bool &full)
{
    full = false;
    const int64_t size = cassette.GetSize();
    const int64_t marker = FindDirectoryMagic(cassette, size);
    if (marker < 0)
        return 0;
    TRecordingJournal j;
    j.Kind = TRecordingJournal::jkNormal;
    j.RecordStartPos = marker;
    j.CassetteSize = size;
    j.Directory.resize(static_cast<size_t>(size - marker));
    cassette.SetPosition(marker);
    cassette.ReadBuffer(j.Directory.data(), static_cast<int64_t>(j.Directory.size()));
    if ((j.Directory.size() - DIRECTORY_HEADER_SIZE) / SECTION_ENTRY_SIZE >= static_cast<size_t>(MAX_SECTIONS)) {
        full = true;
        return 0;
    }
    const int64_t frame = frameOf(wordOf(j.Directory));
    j.Recorded = std::max<int64_t>(0, FileSizeOf(insertFile)) / frame * frame;
    if (j.Recorded == 0)
        return 0;
    if (!RecordingJournal::Write(journalFile, j))
        throw EWriteError("The journal of the recording could not be written", errno != 0 ? errno : EIO, journalFile);
    PcmSplice::CopyIn(insertFile.c_str(), cassette, marker, j.Recorded, kChunk);
    return fileSection(cassette, j.Directory, marker, marker + j.Recorded, title);
}

} // namespace

namespace RecordingRecovery {

std::string SetJournalAside(const std::string &journalFile, const std::string &keepAs)
{
    const std::string kept = RecoveredFileName(keepAs);
    if (!OwnFiles::Rename(journalFile, kept))
        throw EWriteError("the journal " + journalFile + " that does not fit the working files could not be kept as " +
                          kept);
    return kept;
}

TRecoveryResult Recover(const std::string &folder, const std::string &title, uint32_t fallbackWord,
                        const std::string &keepJournalAs)
{
    TRecoveryResult result;
    const std::string cassetteFile = WorkingFiles::Cassette(folder);
    const std::string journalFile = WorkingFiles::Journal(folder);
    const std::string insertFile = WorkingFiles::Insert(folder);
    if (!FileExists(cassetteFile))
        return result;
    std::optional<TRecordingJournal> journal;
    bool heldInCassette = false;
    try {
        // A directory write cut off is put back, and a cut or undo of the audio editor that was
        // under way is finished, first.
        if (!PcmCassette::FinishDirectoryWrite(cassetteFile))
            throw EWriteError(SWriteError, errno != 0 ? errno : EIO, cassetteFile);
        AudioEditPcmCut::FinishInterrupted(folder, cassetteFile);
        std::string unreadable, refused;
        journal = RecordingJournal::Read(journalFile, &unreadable, &refused);
        if (!unreadable.empty())
            throw EReadError(unreadable);
        TFileStream cassette(cassetteFile, fmOpenReadWrite | fmShareDenyWrite);
        if (journal)
            result.SectionNumber =
                fileFromJournal(cassette, *journal, insertFile, journalFile, title, result.Inserted, refused);
        if (!refused.empty()) {
            // A journal that does not fit the files tells nothing of them: it is kept as it is,
            // under a name of its own, and the files are recovered as if there were none.
            result.JournalRefused = refused;
            result.JournalKept =
                SetJournalAside(journalFile, keepJournalAs.empty() ? folder + "Quorvel journal set aside.jnl" : keepJournalAs);
            journal.reset();
            result.SectionNumber = 0;
            result.Inserted = false;
        }
        if (!journal && cassette.GetSize() > 0 && FindDirectoryMagic(cassette, cassette.GetSize()) < 0) {
            // Audio without any directory: all of it becomes one section, in a directory that is
            // found again (a format word of a rate no directory takes would leave it unfound).
            if (!IsAcceptedSampleRate(fallbackWord & 0xFFFF))
                fallbackWord = MakePcmFormatWord(2, 16, 44100);
            const int64_t frame = frameOf(fallbackWord);
            const int64_t end = cassette.GetSize() / frame * frame;
            std::vector<uint8_t> header(DIRECTORY_HEADER_SIZE);
            PutLE32(header.data(), DIRECTORY_MAGIC);
            PutLE32(header.data() + 4, fallbackWord);
            result.SectionNumber = fileSection(cassette, header, 0, end, title);
        }
        result.RecordingFiled = result.SectionNumber > 0;
        result.Inserted = result.Inserted && result.RecordingFiled;
        // Audio in the insert file that no journal accounts for (none, or a normal recording's,
        // filed above, unless it is that recording's held audio, which the cassette holds).
        if ((!journal || journal->Kind == TRecordingJournal::jkNormal) && WorkingFiles::IsOwnFile(insertFile) &&
            FileSizeOf(insertFile) > 0) {
            bool full = false;
            if (journal && heldCopyIn(cassette, journal->RecordStartPos, insertFile))
                heldInCassette = true;
            else if (const int32_t number = fileAtEnd(cassette, insertFile, journalFile, title, full); number > 0) {
                result.SectionNumber = number;
                result.RecordingFiled = true;
                result.Inserted = false;
                result.FiledAtEnd = true;
            } else if (full) {
                result.OverLimit.push_back(insertFile); // no room for a section: kept under a name of its own
            } else if (FileSizeOf(insertFile) >= frameOf(fallbackWord)) {
                result.Unfiled.push_back(insertFile); // kept as it is, under a name of its own
            }
        }
        int64_t marker = -1;
        const auto directory = SectionDirectory::ReadFrom(cassette, cassette.GetSize(), DIRECTORY_SCAN_LIMIT, &marker);
        if (directory) {
            result.SectionCount = directory->SectionCount();
            result.FormatWord = directory->FormatWord;
            result.HoldsAudio = result.SectionCount > 0;
        } else {
            // Bytes no directory describes are still what was recorded: they count as audio, so
            // that they go into the lecture file (or are kept), never away with the working files.
            result.HoldsAudio = cassette.GetSize() > 0;
        }
    } catch (const std::exception &e) {
        // The journal stays for the next attempt; what the cassette holds stays too.
        TRecoveryResult failed;
        failed.Failed = true;
        failed.Error = e.what();
        failed.HoldsAudio = FileSizeOf(cassetteFile) > 0;
        failed.JournalRefused = result.JournalRefused;
        failed.JournalKept = result.JournalKept;
        return failed;
    }
    if (journal || result.FiledAtEnd) {
        if (result.FiledAtEnd || heldInCassette || journal->Kind != TRecordingJournal::jkNormal)
            WorkingFiles::DropSpentInsert(insertFile);
        DeleteFile(journalFile);
    }
    return result;
}

bool SavedIn(const std::string &cassetteFile, const std::string &lectureFile)
{
    if (lectureFile.empty() || !FileExists(lectureFile) || !FileExists(cassetteFile))
        return false;
    try {
        TFileStream lecture(lectureFile, fmOpenRead | fmShareDenyNone);
        TFileStream cassette(cassetteFile, fmOpenRead | fmShareDenyNone);
        const auto layout = FindTrailer(lecture);
        if (!layout || layout->AudioSize() != cassette.GetSize())
            return false;
        lecture.SetPosition(0);
        std::vector<uint8_t> a(static_cast<size_t>(std::min<int64_t>(kChunk, std::max<int64_t>(1, cassette.GetSize())))),
            b(a.size());
        for (int64_t left = cassette.GetSize(); left > 0;) {
            const int64_t n = std::min<int64_t>(left, static_cast<int64_t>(a.size()));
            lecture.ReadBuffer(a.data(), n);
            cassette.ReadBuffer(b.data(), n);
            if (std::memcmp(a.data(), b.data(), static_cast<size_t>(n)) != 0)
                return false;
            left -= n;
        }
        return true;
    } catch (const Exception &) {
        return false;
    }
}

bool NotesSavedIn(const std::array<std::string, 3> &parts, const std::string &lectureFile)
{
    if (lectureFile.empty() || !LectureContainer::IsRegularFile(lectureFile))
        return false;
    try {
        TFileStream lecture(lectureFile, fmOpenRead | fmShareDenyNone);
        const auto layout = FindTrailer(lecture);
        if (!layout)
            return false;
        const int64_t bounds[4] = {layout->Trailer.StringsOffset, layout->Trailer.DigestOffset,
                                   layout->Trailer.NotesOffset, layout->TrailerStart};
        for (size_t i = 0; i < parts.size(); ++i) {
            std::string working;
            if (!parts[i].empty() && FileExists(parts[i])) {
                TMemoryStream m;
                m.LoadFromFile(parts[i]);
                working.assign(m.Data().begin(), m.Data().end());
            }
            const int64_t size = bounds[i + 1] - bounds[i];
            if (size != static_cast<int64_t>(working.size()))
                return false;
            std::string saved(static_cast<size_t>(size), '\0');
            lecture.SetPosition(bounds[i]);
            lecture.ReadBuffer(saved.data(), size);
            if (saved != working)
                return false;
        }
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

namespace {
// Nothing at all under the name: no file, and no link either, whether it leads anywhere or not.
bool nameFree(const std::string &name)
{
    struct stat st {};
    return OwnFiles::Stat(name, &st, false) != 0 && errno == ENOENT;
}
} // namespace

std::string RecoveredFileName(const std::string &name)
{
    if (nameFree(name))
        return name;
    const std::string ext = ExtractFileExt(name);
    const std::string base = name.substr(0, name.size() - ext.size()) + " (recovered";
    if (nameFree(base + ")" + ext))
        return base + ")" + ext;
    for (int n = 2;; ++n)
        if (nameFree(base + " " + std::to_string(n) + ")" + ext))
            return base + " " + std::to_string(n) + ")" + ext;
}

} // namespace RecordingRecovery
