#include "recorder/LectureContainer.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include "base/Classes.h"
#include "base/Exceptions.h"
#include "base/SysUtils.h"
#include "conversion/DiskFull.h"
#include "platform/Files.h"
#include "platform/OwnFiles.h"
#include "platform/PartialFiles.h"
#include "recorder/ByteOrder.h"
#include "recorder/DocumentIO.h"
#include "recorder/SectionDirectory.h"
#include "recorder/WorkingFiles.h"
#include "recorder/WorkingFilesSpent.h"

namespace {

constexpr int64_t MB = int64_t(1) << 20;

int64_t sizeOrZero(const std::string &path)
{
    const int64_t size = path.empty() ? -1 : FileSizeOf(path);
    return size < 0 ? 0 : size;
}

// Ends the progress display however the operation leaves.
class ProgressScope {
public:
    ProgressScope(IProgress *progress, const std::string &caption, int64_t maximum) : FProgress(progress)
    {
        if (FProgress)
            FProgress->Begin(caption, maximum);
    }
    ~ProgressScope()
    {
        if (FProgress)
            FProgress->End();
    }
    ProgressScope(const ProgressScope &) = delete;
    ProgressScope &operator=(const ProgressScope &) = delete;

private:
    IProgress *FProgress;
};

void setError(std::string *error, const std::string &text)
{
    if (error)
        *error = text;
}

// Whether a part's file may be missing: a notes part is left absent while it is empty, a
// section's audio never is (its file is made when the section is).
enum class TMissing { Empty, Fails };

// Appends a whole file; returns the bytes appended. An empty name adds nothing. A missing file
// adds nothing where it may be missing; else, as any file that cannot be opened or read, it
// raises the error naming it and the system's reason: a save never takes it for empty audio.
int64_t appendFile(TStream &target, const std::string &path, IProgress *progress, TMissing missing)
{
    if (path.empty() || (missing == TMissing::Empty && !FileExists(path)))
        return 0;
    TFileStream source(path, fmOpenRead | fmShareDenyWrite);
    const int64_t size = source.GetSize();
    const int64_t copied = DocumentIO::CopyStream(source, target, size, progress);
    if (copied != size) // the file ended early
        throw EReadError(SReadError, 0, path);
    return copied;
}

// The directory held by a footer file, from its marker on (read four bytes at a time from the
// start); a footer without a marker yields an empty directory of the given word, and so does no
// footer named at all (a dead session's files recovered without one). A footer named that is gone
// or cannot be read raises the error naming it and the system's reason: a save never takes it for
// an empty directory, which would write every section under a default title.
SectionDirectory readFooter(const std::string &footer, uint32_t formatWord)
{
    SectionDirectory directory;
    directory.FormatWord = formatWord;
    if (footer.empty())
        return directory;
    TMemoryStream bytes;
    bytes.LoadFromFile(footer);
    const auto &data = bytes.Data();
    for (size_t offset = 0; offset + DIRECTORY_HEADER_SIZE <= data.size(); offset += 4) {
        if (GetLE32(data.data() + offset) != DIRECTORY_MAGIC)
            continue;
        directory.FormatWord = GetLE32(data.data() + offset + 4);
        for (size_t e = offset + DIRECTORY_HEADER_SIZE; e + SECTION_ENTRY_SIZE <= data.size(); e += SECTION_ENTRY_SIZE)
            directory.Entries.push_back(DecodeSectionEntry(data.data() + e));
        break;
    }
    return directory;
}

// True when both folders lie on one file system.
bool SameFileSystem(const std::string &a, const std::string &b)
{
    struct stat sa {}, sb {};
    if (OwnFiles::Stat(a.empty() ? "." : a, &sa) != 0 || OwnFiles::Stat(b.empty() ? "." : b, &sb) != 0)
        return false;
    return sa.st_dev == sb.st_dev;
}

// The file a save writes before it takes the target's place, under a free name: what another
// user planted under the name is neither written through nor in the way. A partial file has a
// shape only the program gives, so that the clean-up of those left by killed saves takes no file
// of the person's. When the working audio itself goes into it (no room for a copy) it holds the
// only copy of that audio until the save ends, so it has a name that clean-up never takes.
std::string tempTargetName(const std::string &target, bool holdsWorkingAudio)
{
    if (!holdsWorkingAudio)
        return PartialFiles::SaveName(target);
    return OwnFiles::FreeName(ExtractFilePath(target) + "~$" + ExtractFileName(target) + ".moved.tmp");
}

// The permission bits a new file gets here: those a program asks for (read and write for
// everyone) less the process's file-creation mask.
mode_t newFileMode()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("Umask:", 0) == 0)
            return static_cast<mode_t>(0666 & ~std::stoul(line.substr(6), nullptr, 8));
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return 0666 & ~mask;
}

// Gives the finished temporary file (open as fd) the place of target in its rights: the mode,
// owner and group of the document it replaces (as far as the system lets this user keep them),
// or those of a new file. The temporary file itself is private while it is written. Set through
// its descriptor, never its name, so that nothing put under that name meanwhile gets them. A mode
// that cannot be given raises EWriteError naming target: the file would take the document's place
// with rights other than the document's.
void takeTargetRights(int fd, const std::string &target)
{
    struct stat old {};
    const bool replaces = OwnFiles::Stat(target, &old) == 0;
    if (replaces) {
        struct stat now {};
        if (::fstat(fd, &now) == 0 && (now.st_uid != old.st_uid || now.st_gid != old.st_gid)) {
            if (::fchown(fd, old.st_uid, old.st_gid) != 0)
                (void)::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
        }
    }
    if (::fchmod(fd, replaces ? old.st_mode & 07777 : newFileMode()) != 0)
        throw EWriteError(SWriteError, errno, target);
}

// Reads back the lecture file just written (open as stream) the way the open reads it; raises
// EWriteError, saying why, when it would not open whole.
void checkReadsBack(TFileStream &stream, const TContainerSource &source, TSaveMode mode, const std::string &target);

} // namespace

bool LectureContainer::MayReplace(const std::string &path) { return Files::MayReplace(path); }

bool HasRoomFor(int64_t bytes, int64_t freeBytes)
{
    if (freeBytes < 0) // unknown: let the writes tell
        return true;
    return static_cast<double>(bytes) / static_cast<double>(MB) + 1.0 <= static_cast<double>(freeBytes / MB);
}

int64_t RoomNeededFor(int64_t bytes) { return ((std::max<int64_t>(bytes, 0) + MB - 1) / MB + 1) * MB; }

int64_t LectureContainer::EstimateSize(const TContainerSource &source, TSaveMode mode)
{
    int64_t estimate = 0;
    if (mode == smTextOnly) {
        estimate = DIRECTORY_HEADER_SIZE;
    } else if (source.Ogg) {
        for (const auto &file : source.SectionFiles)
            estimate += sizeOrZero(file);
        estimate += sizeOrZero(source.Footer);
    } else {
        estimate = sizeOrZero(source.Cassette);
    }
    if (mode != smAudioOnly)
        for (const auto &part : source.TextParts)
            estimate += sizeOrZero(part);
    return estimate + 24;
}

int LectureContainer::Write(const TContainerSource &source, const std::string &target, TSaveMode mode,
                            IProgress *progress, std::string *error)
{
    if (!MayReplace(target)) {
        // The new file would take the old one's place by a rename, which the folder allows
        // even when the file itself may not be written.
        setError(error, "The Lecture file " + target + " is read-only: it may not be changed.");
        return wrReadOnly;
    }
    const int64_t estimate = EstimateSize(source, mode);
    if (estimate > MAX_LECTURE_FILE_SIZE) {
        setError(error, "The document is larger than a lecture file can hold.");
        return wrFailed;
    }
    const int64_t freeBytes = Files::FreeSpace(ExtractFilePath(target));
    const bool room = HasRoomFor(estimate, freeBytes);
    const bool audio = mode != smTextOnly;
    if (!room && audio && source.Ogg) {
        for (const auto &file : source.SectionFiles)
            if (sizeOrZero(file) > freeBytes) {
                setError(error, "Not enough free space for " + target + ".\r\n" + NoRoomText(target, freeBytes, sizeOrZero(file)));
                return wrNoRoom;
            }
    }
    // Without room for a copy, the working audio itself goes into the new file: the PCM cassette
    // is renamed into place (on the same disk only), Ogg section files are removed one by one
    // once appended. Removing a section file frees room only on the disk that also takes the
    // lecture file.
    const bool moveMode = !room && audio && !source.Ogg &&
                          SameFileSystem(ExtractFilePath(target), ExtractFilePath(source.Cassette));
    if (!room && audio && !source.Ogg && !moveMode) {
        // The cassette lies on another disk: it cannot become the lecture file there, and a copy
        // does not fit the target's disk.
        setError(error, "Not enough free space for " + target + ".\r\n" + NoRoomText(target, freeBytes, RoomNeededFor(estimate)));
        return wrNoRoom;
    }
    const bool oggMove = !room && audio && source.Ogg && SameFileSystem(ExtractFilePath(target), ExtractFilePath(source.Footer));

    ProgressScope scope(progress, "Saving...", estimate);
    // Partial files that saves killed earlier left in this folder go; this one is held while written.
    PartialFiles::RemoveStale(ExtractFilePath(target));
    const std::string temp = tempTargetName(target, moveMode || oggMove);
    bool cassetteMoved = false;
    int64_t cassetteSize = 0;
    struct MovedSection {
        std::string File;
        int64_t Start, End;
    };
    std::vector<MovedSection> movedSections;
    SectionDirectory footer;
    std::unique_ptr<TFileStream> out;
    std::optional<PartialFiles::Lock> writing;
    try {
        DeleteFile(temp);
        if (!moveMode)
            writing.emplace(temp);
        if (!audio) {
            out = std::make_unique<TFileStream>(temp, fmCreate);
            uint8_t header[DIRECTORY_HEADER_SIZE];
            PutLE32(header, DIRECTORY_MAGIC);
            PutLE32(header + 4, source.FormatWord);
            DocumentIO::WriteChecked(*out, header, DIRECTORY_HEADER_SIZE);
            if (progress)
                progress->Advance(DIRECTORY_HEADER_SIZE);
        } else if (moveMode) {
            cassetteSize = sizeOrZero(source.Cassette);
            if (!FileExists(source.Cassette))
                throw EFOpenError(FormatMessageText(SFOpenError, source.Cassette), ENOENT);
            if (!OwnFiles::Rename(source.Cassette, temp))
                throw EFOpenError(FormatMessageText(SFOpenError, source.Cassette), errno);
            cassetteMoved = true;
            out = std::make_unique<TFileStream>(temp, fmOpenReadWrite | fmShareExclusive);
            out->Seek(0, soEnd);
            if (progress)
                progress->Advance(cassetteSize);
        } else if (!source.Ogg) {
            out = std::make_unique<TFileStream>(temp, fmCreate);
            TFileStream cassette(source.Cassette, fmOpenRead | fmShareDenyWrite);
            const int64_t size = cassette.GetSize();
            if (DocumentIO::CopyStream(cassette, *out, size, progress) != size)
                throw EReadError(SReadError, 0, source.Cassette);
        } else {
            out = std::make_unique<TFileStream>(temp, fmCreate);
            footer = readFooter(source.Footer, source.FormatWord);
            // Each number's first entry, looked up once: a damaged footer may name a number far
            // beyond its entries, and every number up to it then gets an entry of its own here.
            std::unordered_map<int32_t, int> entryOf;
            for (size_t i = 0; i < footer.Entries.size(); ++i)
                entryOf.emplace(footer.Entries[i].Number, static_cast<int>(i));
            int32_t number = 0;
            for (const auto &file : source.SectionFiles) {
                ++number;
                const int64_t start = out->GetPosition();
                appendFile(*out, file, progress, TMissing::Fails);
                const int64_t end = out->GetPosition();
                const auto known = entryOf.find(number);
                int index = known == entryOf.end() ? -1 : known->second;
                if (index < 0) {
                    TSectionEntry entry;
                    entry.Number = number;
                    const std::string title = MakeSectionTitle(source.NewEntryTitle);
                    std::memcpy(entry.Title, title.data(), SECTION_TITLE_SIZE);
                    footer.Entries.push_back(entry);
                    index = static_cast<int>(footer.Entries.size()) - 1;
                }
                footer.Entries[static_cast<size_t>(index)].Start = static_cast<uint32_t>(start);
                footer.Entries[static_cast<size_t>(index)].End = static_cast<uint32_t>(end);
                if (oggMove && FileExists(file)) {
                    // The section's bytes are on the disk in the new file before its working
                    // file goes, so that the room it frees is room the next one can use.
                    out->Flush();
                    movedSections.push_back({file, start, end});
                    DeleteFile(file);
                }
            }
            const std::string bytes = footer.Bytes();
            DocumentIO::WriteChecked(*out, bytes.data(), static_cast<int64_t>(bytes.size()));
            if (progress)
                progress->Advance(static_cast<int64_t>(bytes.size()));
        }

        TLectureFileTrailer trailer;
        const int64_t audioEnd = out->GetPosition();
        std::array<int64_t, 3> offsets{audioEnd, audioEnd, audioEnd};
        if (mode != smAudioOnly) {
            for (size_t i = 0; i < 3; ++i) {
                offsets[i] = out->GetPosition();
                appendFile(*out, source.TextParts[i], progress, TMissing::Empty);
            }
        }
        if (out->GetPosition() + TRAILER_SIZE > MAX_LECTURE_FILE_SIZE)
            throw EWriteError("The document is larger than a lecture file can hold.");
        trailer.StringsOffset = static_cast<uint32_t>(offsets[0]);
        trailer.DigestOffset = static_cast<uint32_t>(offsets[1]);
        trailer.NotesOffset = static_cast<uint32_t>(offsets[2]);
        uint8_t bytes[TRAILER_SIZE];
        EncodeTrailer(trailer, bytes);
        DocumentIO::WriteChecked(*out, bytes, TRAILER_SIZE);
        if (progress) // the gauge ends at its maximum
            progress->Advance(TRAILER_SIZE + std::max<int64_t>(0, estimate - out->GetPosition()));
        // A file that would not open never takes the document's place.
        checkReadsBack(*out, source, mode, target);
        takeTargetRights(out->Handle(), target);
        out->Flush();
        // The file written, whoever owns it now, takes the document's place.
        if (!OwnFiles::Rename(out->Handle(), temp, target))
            throw EFCreateError(FormatMessageText(SFCreateError, target), errno);
        // The rename lasts only once the folder is on the disk too: until then a power loss
        // brings the previous file back.
        OwnFiles::SyncFolder(ExtractFilePath(target));
        out.reset();
    } catch (const std::exception &e) {
        setError(error, e.what());
        // The file written, still open: given back through its descriptor, whatever rights it
        // was given already.
        std::unique_ptr<TFileStream> written = std::move(out);
        if (written) // this user's again, should it have been given the document's owner
            (void)::fchown(written->Handle(), ::geteuid(), static_cast<gid_t>(-1));
        if (!cassetteMoved)
            written.reset();
        if (cassetteMoved) {
            // Give the cassette back exactly as it was.
            bool back = false;
            try {
                if (!written)
                    written = std::make_unique<TFileStream>(temp, fmOpenReadWrite | fmShareExclusive);
                written->SetSize(cassetteSize);
                (void)::fchmod(written->Handle(), S_IRUSR | S_IWUSR);
                back = OwnFiles::Rename(written->Handle(), temp, source.Cassette);
            } catch (const std::exception &) {
            }
            if (!back)
                setError(error, std::string(e.what()) + " The working audio remains in " + temp + ".");
        } else if (!movedSections.empty()) {
            // Give the section files back from the new file, last first, shortening it as they
            // come out so that the disk never holds more than it did.
            bool restored = true;
            try {
                TFileStream back(temp, fmOpenReadWrite | fmShareExclusive);
                for (auto it = movedSections.rbegin(); it != movedSections.rend(); ++it) {
                    back.SetSize(it->End);
                    {
                        TFileStream section(it->File, fmCreate);
                        WorkingFiles::HideFile(it->File);
                        back.Seek(it->Start, soBeginning);
                        if (DocumentIO::CopyStream(back, section, it->End - it->Start, nullptr) != it->End - it->Start)
                            throw EReadError(SReadError);
                        section.Flush();
                    }
                    back.SetSize(it->Start);
                }
            } catch (const std::exception &) {
                restored = false;
            }
            if (restored)
                DeleteFile(temp);
            else
                setError(error, std::string(e.what()) + " The working audio remains in " + temp + ".");
        } else {
            DeleteFile(temp);
        }
        return wrFailed;
    }
    if (audio && source.Ogg) {
        // The working footer keeps the offsets of the saved file, as the saved footer does.
        try {
            const std::string bytes = footer.Bytes();
            Files::WriteFileAtomically(source.Footer, bytes);
        } catch (const std::exception &) {
        }
    }
    return (moveMode || !movedSections.empty()) ? wrMoved : wrCopied;
}

namespace {

struct ReadPlan {
    TLectureLayout Layout;
    bool Ogg = false;
    SectionDirectory Directory;
    int64_t DirectoryPos = 0;
    bool DirectoryFound = true;
    std::vector<std::pair<int64_t, int64_t>> Sections; // Ogg: [Start, End) per section 1..n
};

bool makePlan(TFileStream &stream, ReadPlan &plan, std::string *error)
{
    if (stream.GetSize() > MAX_LECTURE_FILE_SIZE) {
        setError(error, "The file is larger than a lecture file can be.");
        return false;
    }
    auto layout = FindTrailer(stream);
    if (!layout) {
        setError(error, "The file has no lecture file trailer.");
        return false;
    }
    plan.Layout = *layout;
    if (!layout->OffsetsInOrder()) {
        setError(error, "The part offsets of the file are out of order.");
        return false;
    }
    const int64_t audioEnd = layout->AudioSize();
    uint8_t head[8];
    stream.Seek(0, soBeginning);
    stream.ReadBuffer(head, 8);
    plan.Ogg = IsOggDocumentHead(head, 8);
    auto directory = SectionDirectory::ReadFrom(stream, audioEnd, DIRECTORY_SCAN_LIMIT, &plan.DirectoryPos);
    if (!directory) {
        // No directory the scan accepts (none at all, a refused rate, or one deeper than the
        // scan reaches): the file still opens, as a corrupt document whose notes are kept. Its
        // PCM audio part is taken whole; an Ogg one gives no footer and no sections.
        plan.DirectoryFound = false;
        plan.Directory = SectionDirectory{};
        return true;
    }
    plan.Directory = *directory;
    // The directory found at the end of the audio tells the kind: the audio's first bytes alone
    // may mislead, as a PCM take can begin with samples that read "OggS" and a damaged first
    // Ogg section may not begin with a page at all. Either file was saved by this program and
    // opens again as what it was saved as.
    plan.Ogg = IsOggFormatWord(directory->FormatWord);
    if (!directory->RangesWithin(plan.DirectoryPos)) {
        setError(error, "A section lies outside the audio.");
        return false;
    }
    if (plan.Ogg) {
        for (int32_t n = 1;; ++n) {
            const int index = directory->IndexOfNumber(n);
            if (index < 0)
                break;
            const auto &entry = directory->Entries[static_cast<size_t>(index)];
            plan.Sections.emplace_back(entry.Start, entry.End);
        }
        if (static_cast<int>(plan.Sections.size()) != directory->SectionCount()) {
            setError(error, "The section directory skips a section number.");
            return false;
        }
    }
    return true;
}

void checkReadsBack(TFileStream &stream, const TContainerSource &source, TSaveMode mode, const std::string &target)
{
    ReadPlan plan;
    std::string why;
    if (!makePlan(stream, plan, &why))
        throw EWriteError("The Lecture file written for " + target + " would not open: " + why +
                          ". The previous file is kept.");
    // A compressed document's sections are found through its directory alone: without it, or
    // with other sections than were written, the audio would not open as it was saved.
    const size_t written = mode == smTextOnly || !source.Ogg ? 0 : source.SectionFiles.size();
    if (written > 0 && (!plan.DirectoryFound || plan.Sections.size() != written))
        throw EWriteError("The Lecture file written for " + target + " would not open with its " +
                          std::to_string(written) + " sections. The previous file is kept.");
}

void extractRange(TFileStream &source, int64_t start, int64_t end, const std::string &file, IProgress *progress)
{
    TFileStream out(file, fmCreate);
    WorkingFiles::HideFile(file);
    source.Seek(start, soBeginning);
    if (DocumentIO::CopyStream(source, out, end - start, progress) != end - start)
        throw EReadError(SReadError, 0, source.FileName());
    // On the disk before it takes a working file's name: what a power cut leaves under that name
    // is the part whole.
    out.Flush();
}

void fillInfo(const ReadPlan &plan, LectureContainer::TReadInfo *info)
{
    if (!info)
        return;
    info->Ogg = plan.Ogg;
    info->FormatWord = plan.Directory.FormatWord;
    info->SectionsExtracted = plan.Ogg ? static_cast<int>(plan.Sections.size()) : 0;
    info->Locked = plan.Directory.HasIrregularEntry();
    info->DirectoryFound = plan.DirectoryFound;
}

} // namespace

bool LectureContainer::IsUnopenable(const std::string &path)
{
    struct stat st {};
    if (OwnFiles::Stat(path, &st) != 0)
        return errno != ENOENT && errno != ENOTDIR;
    return !S_ISREG(st.st_mode);
}

bool LectureContainer::IsRegularFile(const std::string &path)
{
    struct stat st {};
    return !path.empty() && OwnFiles::Stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

bool LectureContainer::Validate(const std::string &path, TReadInfo *info, std::string *error)
{
    if (!IsRegularFile(path)) {
        setError(error, FormatMessageText(SFOpenError, path));
        return false;
    }
    try {
        TFileStream stream(path, fmOpenRead | fmShareDenyWrite);
        ReadPlan plan;
        if (!makePlan(stream, plan, error))
            return false;
        fillInfo(plan, info);
        return true;
    } catch (const std::exception &e) {
        setError(error, e.what());
        return false;
    }
}

int LectureContainer::Read(const std::string &path, const std::string &workingFolder,
                           const std::array<std::string, 3> &textParts, IProgress *progress, TReadInfo *info,
                           std::string *error)
{
    const int64_t size = FileSizeOf(path);
    if (size < 0 || !IsRegularFile(path)) {
        setError(error, FormatMessageText(SFOpenError, path));
        return rrFailed;
    }
    // Refused as such before the free space is asked for what no lecture file can be.
    if (size > MAX_LECTURE_FILE_SIZE) {
        setError(error, "The file is larger than a lecture file can be.");
        return rrFailed;
    }
    if (const int64_t freeBytes = Files::FreeSpace(workingFolder); !HasRoomFor(size, freeBytes)) {
        setError(error, NoRoomText(workingFolder, freeBytes, RoomNeededFor(size)));
        return rrNoRoom;
    }
    ProgressScope scope(progress, "Opening...", size);

    // Staging names that no working-file rule matches, each a new free one (OwnFiles::NewFreeName):
    // nothing planted under a staging name stops the open, and what an open cut off leaves has the
    // shape the next taking of the folder removes (WorkingFiles::RemoveLeftTemporaries).
    const std::string stagingCassette = OwnFiles::NewFreeName(workingFolder + "~$mvopen.cas");
    const std::string stagingFooter = OwnFiles::NewFreeName(workingFolder + "~$mvopen.xf");
    std::map<int, std::string> stagingSections;
    auto stagingSection = [&](int n) -> const std::string & {
        std::string &name = stagingSections[n];
        if (name.empty())
            name = OwnFiles::NewFreeName(workingFolder + "~$mvopen_" + std::to_string(n) + ".cas");
        return name;
    };
    const std::array<std::string, 3> stagingText{OwnFiles::NewFreeName(workingFolder + "~$mvopen_Strings.rtf"),
                                                 OwnFiles::NewFreeName(workingFolder + "~$mvopen_Digest.rtf"),
                                                 OwnFiles::NewFreeName(workingFolder + "~$mvopen_Notes.rtf")};
    ReadPlan plan;
    auto removeStaging = [&]() {
        DeleteFile(stagingCassette);
        DeleteFile(stagingFooter);
        for (size_t n = 1; n <= plan.Sections.size(); ++n)
            DeleteFile(stagingSection(static_cast<int>(n)));
        for (const auto &file : stagingText)
            DeleteFile(file);
    };
    try {
        TFileStream stream(path, fmOpenRead | fmShareDenyWrite);
        if (!makePlan(stream, plan, error))
            return rrFailed;
        const auto &t = plan.Layout.Trailer;
        if (plan.Ogg && !plan.DirectoryFound) {
            // Nothing of the audio can be told apart without the directory.
        } else if (plan.Ogg) {
            extractRange(stream, plan.DirectoryPos, t.StringsOffset, stagingFooter, progress);
            for (size_t i = 0; i < plan.Sections.size(); ++i)
                extractRange(stream, plan.Sections[i].first, plan.Sections[i].second,
                             stagingSection(static_cast<int>(i + 1)), progress);
        } else {
            extractRange(stream, 0, t.StringsOffset, stagingCassette, progress);
        }
        extractRange(stream, t.StringsOffset, t.DigestOffset, stagingText[0], progress);
        extractRange(stream, t.DigestOffset, t.NotesOffset, stagingText[1], progress);
        extractRange(stream, t.NotesOffset, plan.Layout.TrailerStart, stagingText[2], progress);
    } catch (const std::exception &e) {
        removeStaging();
        setError(error, e.what());
        return rrFailed;
    }

    // The names the staging files take, each in the working folder.
    std::vector<std::pair<std::string, std::string>> moves;
    if (plan.Ogg && !plan.DirectoryFound) {
        // Without a footer the document reads as corrupt when it is loaded.
    } else if (plan.Ogg) {
        moves.emplace_back(stagingFooter, WorkingFiles::Footer(workingFolder));
        for (size_t i = 0; i < plan.Sections.size(); ++i)
            moves.emplace_back(stagingSection(static_cast<int>(i + 1)),
                               WorkingFiles::SectionFile(workingFolder, static_cast<int>(i + 1)));
    } else {
        moves.emplace_back(stagingCassette, WorkingFiles::Cassette(workingFolder));
    }
    for (size_t i = 0; i < 3; ++i)
        moves.emplace_back(stagingText[i], textParts[i]);

    // Everything is extracted: now the previous document's files give way. Before the first of
    // them goes, they and the parts about to take their names are marked spent: an open cut off
    // while it puts the parts in place (killed, the power lost) leaves files the next start
    // removes, never half a document it would file as unsaved work. The lecture file holds all
    // of the new ones; the previous document was saved or given up before the open.
    std::string failure;
    std::map<std::string, std::string> placing;
    for (const auto &[from, to] : moves)
        if (ExtractFilePath(to) == workingFolder)
            placing[ExtractFileName(to)] = from;
    if (!WorkingFiles::MarkSpentForPlacing(workingFolder, placing, &failure)) {
        removeStaging();
        setError(error, "The working files could not be marked as given way to the document: " + failure + ".");
        return rrFailed;
    }
    WorkingFiles::DeleteAudio(workingFolder);
    bool committed = true;
    std::vector<std::string> placed;
    auto commit = [&](const std::string &from, const std::string &to) {
        DeleteFile(to);
        if (!OwnFiles::Rename(from, to)) {
            if (committed)
                failure = "The working file " + to + " could not be put in place: " + std::strerror(errno != 0 ? errno : EIO) + ".";
            committed = false;
            return;
        }
        placed.push_back(to);
        WorkingFiles::HideFile(to);
    };
    for (const auto &[from, to] : moves)
        commit(from, to);
    // The parts are the document's working files once their names last and the mark is gone.
    OwnFiles::SyncFolder(workingFolder);
    if (committed && !WorkingFiles::ForgetSpent(workingFolder, &failure)) {
        committed = false;
        failure = "The mark beside the working files could not be removed: " + failure + ".";
    }
    if (!committed) {
        // Half of a document is no document: what was put in place goes too (the lecture file
        // holds all of it), so that nothing of it is taken for unsaved work later.
        for (const std::string &file : placed)
            DeleteFile(file);
        removeStaging();
        OwnFiles::SyncFolder(workingFolder);
        WorkingFiles::ForgetSpent(workingFolder);
        setError(error, failure);
        return rrFailed;
    }
    fillInfo(plan, info);
    return rrDone;
}
