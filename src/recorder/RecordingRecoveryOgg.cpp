// Recovery of a compressed document's working files: its section files, its footer, the insert
// file and the journal of a recording that never stopped.
#include "recorder/RecordingRecovery.h"

#include "base/Classes.h"
#include "base/Exceptions.h"
#include "base/SysUtils.h"
#include "conversion/MvOggVorbis.h"
#include "platform/OwnFiles.h"
#include "recorder/ByteOrder.h"
#include "recorder/LectureContainer.h"
#include "recorder/OggPlaySource.h"
#include "recorder/OggRecordingSession.h"
#include "recorder/RecordingJournal.h"
#include "recorder/SectionDirectory.h"
#include "recorder/WorkingFileMoves.h"
#include "recorder/WorkingFiles.h"

#include <QTemporaryDir>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <ogg/ogg.h>
#include <unistd.h>
#include <set>
#include <vector>

namespace {

int64_t sizeOrZero(const std::string &file) { return std::max<int64_t>(0, FileSizeOf(file)); }

// Reads the file from its start and calls visit(page, offset, size) for each whole page, or
// visit(nullptr, offset, size) for bytes between pages that are no page; stops when visit
// returns false or at the end of the file. False when a read failed (errno says why): the pages
// visited are then not all the file holds.
template <typename Visit>
bool forEachPage(int fd, Visit visit)
{
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    int64_t offset = 0;
    bool read = true;
    for (bool going = true; going;) {
        char *buffer = ogg_sync_buffer(&sync, 65536);
        const ssize_t got = ::read(fd, buffer, 65536);
        if (got < 0) {
            const int error = errno;
            read = false;
            errno = error;
        }
        if (got <= 0)
            break;
        ogg_sync_wrote(&sync, static_cast<long>(got));
        ogg_page page;
        long n;
        while (going && (n = ogg_sync_pageseek(&sync, &page)) != 0) {
            going = visit(n > 0 ? &page : nullptr, offset, n > 0 ? n : -n);
            offset += n > 0 ? n : -n;
        }
    }
    const int error = errno;
    ogg_sync_clear(&sync);
    errno = error;
    return read;
}

// Opens file for a look at its pages. A failure of the system itself (the disk, its space, the
// process's resources) raises EFOpenError: nothing is decided of a file that cannot be looked at
// now, and it stays for a later attempt. -1 (errno set) for a file that is not there, or that is
// no regular file of this user's own.
int openPages(const std::string &file, uint16_t mode)
{
    const int fd = OpenFileByMode(file, mode);
    if (fd < 0 && (errno == EIO || errno == ENOSPC || errno == EDQUOT || errno == EROFS || errno == EMFILE ||
                   errno == ENFILE || errno == ENOMEM)) {
        const int error = errno;
        throw EFOpenError(FormatMessageText(SFOpenError, file), error, file);
    }
    return fd;
}

// A read of file that failed: nothing is decided from what it would have given.
[[noreturn]] void readFailed(const std::string &file)
{
    const int error = errno != 0 ? errno : EIO;
    throw EReadError("Stream read error", error, file);
}

// A write of file (open as fd) that failed: the file is closed, and the failure raised, so that
// the recovery stops with the file as the disk has it, for a later attempt.
[[noreturn]] void writeFailed(int fd, const std::string &file)
{
    const int error = errno != 0 ? errno : EIO;
    ::close(fd);
    throw EWriteError(SWriteError, error, file);
}

// Gives a stream whose encoder never finished its end page: the last page on which a packet
// ends becomes the end-of-stream page, without the segments of a packet that continued past it
// (that packet's rest was never written); pages after it hold no complete packet and go. A
// stream that has its end page already stays as it is. A last stream of a chained file that got
// no further than its headers holds no audio and goes whole, so that the streams before it stay
// readable. True when the file ends its stream.
bool endStream(const std::string &file)
{
    const int fd = openPages(file, fmOpenReadWrite);
    if (fd < 0)
        return false;
    int64_t lastEnding = -1, lastEndingSize = 0, lastBegin = -1, lastEndingBegin = -1;
    bool ended = false, failed = false, lastEndingHeld = false;
    const bool whole = forEachPage(fd, [&](const ogg_page *page, int64_t offset, long size) {
        if (page) {
            ended = ogg_page_eos(page) != 0;
            if (ogg_page_bos(page))
                lastBegin = offset;
            if (ogg_page_granulepos(page) != -1) {
                lastEnding = offset;
                lastEndingSize = size;
                lastEndingBegin = lastBegin;
                lastEndingHeld = ogg_page_granulepos(page) > 0;
            }
        }
        return true;
    });
    if (!whole) {
        // Where its stream ends is not known: nothing of it is cut.
        ::close(fd);
        readFailed(file);
    }
    if (!ended && lastEnding >= 0 && !lastEndingHeld && lastEndingBegin > 0) {
        // Only the headers of a chained stream: the file ends where that stream began, and the
        // stream before it is ended in turn.
        failed = OwnFiles::Resize(fd, lastEndingBegin) != 0 || OwnFiles::Sync(fd) != 0;
        if (failed)
            writeFailed(fd, file);
        ::close(fd);
        return endStream(file);
    }
    if (!ended && lastEnding >= 0) {
        std::vector<unsigned char> bytes(static_cast<size_t>(lastEndingSize));
        if (::pread(fd, bytes.data(), bytes.size(), lastEnding) != static_cast<ssize_t>(bytes.size())) {
            const int error = errno;
            ::close(fd);
            errno = error;
            readFailed(file);
        }
        const size_t segments = bytes[26];
        // The last lacing value below 255 ends the page's last complete packet.
        size_t kept = segments;
        while (kept > 0 && bytes[26 + kept] == 255)
            --kept;
        if (!failed && kept > 0) {
            size_t body = 0;
            for (size_t i = 0; i < kept; ++i)
                body += bytes[27 + i];
            std::vector<unsigned char> page(bytes.begin(), bytes.begin() + 27 + static_cast<std::ptrdiff_t>(kept));
            page[5] |= 0x04; // end of stream
            page[26] = static_cast<unsigned char>(kept);
            const auto bodyStart = bytes.begin() + 27 + static_cast<std::ptrdiff_t>(segments);
            page.insert(page.end(), bodyStart, bodyStart + static_cast<std::ptrdiff_t>(body));
            ogg_page header{page.data(), static_cast<long>(27 + kept), page.data() + 27 + kept, static_cast<long>(body)};
            ogg_page_checksum_set(&header);
            const ssize_t wrote = OwnFiles::WriteAt(fd, page.data(), page.size(), lastEnding);
            if (wrote != static_cast<ssize_t>(page.size())) {
                // A page rewritten in part is neither the old page nor the new one: the bytes it
                // overwrote are put back, so that the stream keeps that page, unended.
                const int error = wrote < 0 && errno != 0 ? errno : ENOSPC;
                if (wrote > 0)
                    OwnFiles::WriteAt(fd, bytes.data(), static_cast<size_t>(wrote), lastEnding);
                errno = error;
                writeFailed(fd, file);
            }
            failed = OwnFiles::Resize(fd, lastEnding + static_cast<int64_t>(page.size())) != 0 || OwnFiles::Sync(fd) != 0;
            if (failed)
                writeFailed(fd, file);
            ended = true;
        }
    }
    ::close(fd);
    return ended && !failed;
}

// True when a whole page lies in the file at or after offset.
bool pageFrom(const std::string &file, int64_t offset)
{
    const int fd = openPages(file, fmOpenRead);
    if (fd < 0)
        return false;
    bool found = false;
    const bool whole = forEachPage(fd, [&](const ogg_page *page, int64_t at, long) {
        found = page && at >= offset;
        return !found;
    });
    ::close(fd);
    if (!whole)
        readFailed(file);
    return found;
}

// Bytes of the file up to the end of its last complete page; -1 when it cannot be opened. A read
// that fails part-way raises EReadError rather than give the end of what was read.
int64_t completePagesEnd(const std::string &file)
{
    const int fd = openPages(file, fmOpenRead);
    if (fd < 0)
        return -1;
    int64_t end = 0;
    const bool whole = forEachPage(fd, [&](const ogg_page *page, int64_t offset, long size) {
        // Bytes that are no page: a page is only kept when it follows the last one.
        if (!page)
            return false;
        end = offset + size;
        return true;
    });
    ::close(fd);
    if (!whole)
        readFailed(file);
    return end;
}

// True when the file holds no audio: it is empty, or every page of it reads and none carries a
// sample (headers at most). A file that cannot be read holds what it holds: false, or EReadError.
bool holdsNoAudio(const std::string &file)
{
    if (sizeOrZero(file) == 0)
        return FileExists(file);
    const int fd = openPages(file, fmOpenRead);
    if (fd < 0)
        return false;
    bool samples = false;
    const bool whole = forEachPage(fd, [&](const ogg_page *page, int64_t, long) {
        samples = samples || (page && ogg_page_granulepos(page) > 0);
        return !samples;
    });
    ::close(fd);
    if (!whole)
        readFailed(file);
    return !samples;
}

// The samples the decoder reads from the file. A decoder that reads none from pages that carry
// samples met a read that failed (it cannot tell): the pages are read again, which raises
// EReadError when the disk still fails, and the decoder is asked once more.
int64_t decodedSamples(const std::string &file)
{
    const int64_t samples = OggFileSamples(file);
    return samples > 0 || holdsNoAudio(file) ? samples : OggFileSamples(file);
}

// Cuts off what a crash or a full disk cut short: bytes that are no page, with no whole page
// after them. Damage inside the stream, with pages behind it, stays for the decoder to pass over.
// False when the file cannot be opened.
bool cutToCompletePages(const std::string &file)
{
    const int64_t end = completePagesEnd(file);
    if (end < 0)
        return false;
    if (end < sizeOrZero(file) && !pageFrom(file, end) && !OwnFiles::Truncate(file, end)) {
        const int error = errno != 0 ? errno : EIO;
        throw EWriteError(SWriteError, error, file);
    }
    return true;
}

// Cuts a file cut off by a crash after its last complete page and ends its stream there; true
// when what is left holds audio.
bool keepCompletePages(const std::string &file)
{
    if (!cutToCompletePages(file) || decodedSamples(file) <= 0)
        return false;
    endStream(file);
    return decodedSamples(file) > 0;
}

std::optional<SectionDirectory> readFooter(const std::string &footer)
{
    try {
        TMemoryStream m;
        m.LoadFromFile(footer);
        return SectionDirectory::ParseFooter(m.Data().data(), m.Data().size());
    } catch (const Exception &) {
        return std::nullopt;
    }
}

bool isOggWord(uint32_t word) { return DecodeFormatWord(word, 3).Ogg; }

bool sameBytes(const std::string &a, const std::string &b)
{
    const int64_t size = FileSizeOf(a);
    if (size < 0 || size != FileSizeOf(b))
        return false;
    try {
        TFileStream x(a, fmOpenRead | fmShareDenyNone), y(b, fmOpenRead | fmShareDenyNone);
        std::vector<uint8_t> p(1 << 20), q(p.size());
        for (int64_t left = size; left > 0;) {
            const int64_t n = std::min<int64_t>(left, static_cast<int64_t>(p.size()));
            x.ReadBuffer(p.data(), n);
            y.ReadBuffer(q.data(), n);
            if (std::memcmp(p.data(), q.data(), static_cast<size_t>(n)) != 0)
                return false;
            left -= n;
        }
        return true;
    } catch (const Exception &) {
        return false;
    }
}

// Keeps the live entries of a compressed directory numbered 1, 2, ... in their order. Entries in
// that order stay as they are (one whose file is missing is an empty section, as the open makes
// it). From the first entry out of it on, only an entry with a section file of its own stays, its
// file renamed down to the entry's new number; an entry whose file is not there (or whose number
// an entry before it took) holds no audio and goes. A damaged footer may name a number far
// beyond the files there, and every number below it would otherwise become a section: this way
// the sections are bounded by the files that exist. An entry whose file cannot take its new name
// goes too: its file is then one the directory does not know, filed after the last section or
// kept. True when the directory changed.
// The section files of folder by number; a folder that cannot be listed raises EReadError (the
// files there are not known, and nothing is decided without them).
std::vector<int> sectionNumbers(const std::string &folder)
{
    int error = 0;
    std::vector<int> numbers = WorkingFiles::SectionFileNumbers(folder, &error);
    if (error != 0)
        throw EReadError("The working folder could not be read", error, folder);
    return numbers;
}

bool numberByFiles(SectionDirectory &directory, const std::string &folder)
{
    const std::vector<int> numbers = sectionNumbers(folder);
    const std::set<int> there(numbers.begin(), numbers.end());
    std::set<int32_t> taken;
    std::vector<TSectionEntry> entries;
    bool changed = false;
    int32_t next = 0;
    for (TSectionEntry entry : directory.Entries) {
        if (!IsLiveSection(entry.Number)) {
            entries.push_back(entry);
            continue;
        }
        const int32_t number = next + 1;
        if (entry.Number != number) {
            changed = true;
            if (!there.count(entry.Number) || taken.count(entry.Number))
                continue;
            const std::string to = WorkingFiles::SectionFile(folder, number);
            if (FileExists(to) || !RenameFile(WorkingFiles::SectionFile(folder, entry.Number), to))
                continue;
        }
        taken.insert(entry.Number);
        entry.Number = number;
        next = number;
        entries.push_back(entry);
    }
    directory.Entries = std::move(entries);
    return changed;
}

} // namespace

namespace RecordingRecovery {

int64_t CompleteOggPagesEnd(const std::string &file)
{
    try {
        return completePagesEnd(file);
    } catch (const EStreamError &) {
        return -1;
    }
}

bool KeepCompleteOggPages(const std::string &file)
{
    try {
        try {
            return keepCompletePages(file);
        } catch (const EWriteError &) {
            // The disk takes nothing more on the file (the one a short write filled): its stream
            // stays unended, and its whole pages hold the audio and decode as they are. A last
            // page that the rewrite left damaged goes; every page before it stays. The failure
            // itself was told by the write that filled the disk.
            return cutToCompletePages(file) && decodedSamples(file) > 0;
        }
    } catch (const EStreamError &) {
        return false;
    }
}

TRecoveryResult RecoverOgg(const std::string &folder, const std::string &title, int fallbackQuality,
                           const std::string &keepJournalAs)
{
    TRecoveryResult result;
    const std::string footer = WorkingFiles::Footer(folder);
    const std::string insert = WorkingFiles::Insert(folder);
    const std::string journalFile = WorkingFiles::Journal(folder);
    // A change of the section files that was cut off (a delete, Delete All, an export) is
    // finished first: the files are then as after it, never a mix.
    if (const WorkingFileMoves::TFinished moved = WorkingFileMoves::Finish(folder); !moved.Ok) {
        result.Failed = true;
        result.Error = moved.Error;
        result.HoldsAudio = true;
        return result;
    }
    std::string unreadable, refused;
    auto journal = RecordingJournal::Read(journalFile, &unreadable, &refused);
    if (!unreadable.empty()) {
        // The journal is there but the disk will not give it: everything stays for a later try.
        result.Failed = true;
        result.Error = unreadable;
        result.HoldsAudio = true;
        return result;
    }
    if (journal && (journal->Directory.size() < DIRECTORY_HEADER_SIZE || !isOggWord(GetLE32(journal->Directory.data() + 4))))
        refused = "it is the journal of an uncompressed recording";
    if (!refused.empty()) {
        // A journal that does not fit the files tells nothing of them: it is kept as it is, under
        // a name of its own, and the files are recovered as if there were none.
        try {
            result.JournalKept =
                SetJournalAside(journalFile, keepJournalAs.empty() ? folder + "Quorvel journal set aside.jnl" : keepJournalAs);
        } catch (const std::exception &e) {
            result.Failed = true;
            result.Error = e.what();
            result.HoldsAudio = true;
            return result;
        }
        result.JournalRefused = refused;
        journal.reset();
    }

    bool rewrite = !FileExists(footer);
    std::optional<SectionDirectory> directory = readFooter(footer);
    if (!directory && journal) {
        // A damaged footer is replaced by the journal's copy: the journal goes once recovered.
        directory = SectionDirectory::ParseFooter(journal->Directory.data(), journal->Directory.size());
        rewrite = rewrite || directory.has_value();
    }
    if (!directory) {
        // The footer is gone: the rate comes from the first readable stream.
        int32_t rate = 0;
        for (int n : WorkingFiles::SectionFileNumbers(folder))
            if (OggFileSamples(WorkingFiles::SectionFile(folder, n), &rate) > 0)
                break;
        if (rate <= 0)
            OggFileSamples(insert, &rate);
        directory = SectionDirectory{MakeOggFormatWord(fallbackQuality, static_cast<uint32_t>(rate > 0 ? rate : 44100)), {}};
    }
    const uint32_t word = directory->FormatWord;
    std::string recorded; // the file of a recording that never stopped

    try {
        if (journal && journal->Kind == TRecordingJournal::jkInsert) {
            const int32_t n = journal->CurrentSection;
            const std::string section = WorkingFiles::SectionFile(folder, n);
            const int index = directory->IndexOfNumber(n);
            // A section the decoder cannot read is never joined with it: the join would keep
            // only what it can read. The insert then becomes a section of its own below.
            const int64_t size = sizeOrZero(section);
            if (index >= 0 && FileExists(section) && FileExists(insert) && (size == 0 || OggFileSamples(section) > 0)) {
                if (size == journal->CassetteSize) {
                    if (keepCompletePages(insert)) {
                        OggRecordingSession splice;
                        if (splice.SpliceLeftInsert(folder, n, journal->RecordStartPos) == OggRecordingSession::TStop::Filed)
                            result.SectionNumber = n;
                    }
                } else if (size > journal->CassetteSize) {
                    // The stop had spliced it already; only its entry may be behind.
                    DeleteFile(insert);
                    result.SectionNumber = n;
                }
                if (result.SectionNumber > 0) {
                    result.Inserted = true;
                    directory->Entries[static_cast<size_t>(index)].Start = 0;
                    directory->Entries[static_cast<size_t>(index)].End = static_cast<uint32_t>(sizeOrZero(section));
                    rewrite = true;
                }
            }
        } else if (journal) {
            recorded = WorkingFiles::SectionFile(folder, journal->CurrentSection);
        }

        rewrite = numberByFiles(*directory, folder) || rewrite;
        // Streams the footer does not know (the recording that never stopped among them), and an
        // insert that could not go where it was made, become sections after the last one, as
        // long as the document may hold more sections; the rest stay for the caller to keep.
        std::vector<std::string> left;
        for (int n : sectionNumbers(folder))
            if (directory->IndexOfNumber(n) < 0)
                left.push_back(WorkingFiles::SectionFile(folder, n));
        if (FileExists(insert))
            left.push_back(insert);
        for (const std::string &file : left) {
            if (directory->Entries.size() >= static_cast<size_t>(MAX_SECTIONS)) {
                result.OverLimit.push_back(file);
                continue;
            }
            if (!keepCompletePages(file)) {
                if (holdsNoAudio(file))
                    DeleteFile(file); // headers at most: no audio in it
                else
                    result.Unfiled.push_back(file); // bytes the decoder cannot read: kept as they are
                continue;
            }
            const int32_t number = directory->SectionCount() + 1;
            const std::string target = WorkingFiles::SectionFile(folder, number);
            if (file != target && (FileExists(target) || !RenameFile(file, target))) {
                result.Unfiled.push_back(file);
                continue;
            }
            TSectionEntry entry;
            entry.Number = number;
            entry.End = static_cast<uint32_t>(sizeOrZero(target));
            std::memcpy(entry.Title, MakeSectionTitle(title).data(), SECTION_TITLE_SIZE);
            directory->Entries.push_back(entry);
            rewrite = true;
            if (file == recorded || file == insert)
                result.SectionNumber = number;
        }
        if (rewrite) {
            // The section files' new names last before the footer that names them, and the
            // footer lasts before anything is made of it: a power cut after this recovery wrote
            // its lecture file finds the sections filed as it filed them (titles included), never
            // the footer before it, which would file the recording a second time.
            OwnFiles::SyncFolder(folder);
            const std::string bytes = directory->Bytes();
            const std::string fresh = footer + ".new";
            {
                TFileStream out(fresh, fmCreate);
                out.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
                out.Flush();
            }
            if (!RenameFile(fresh, footer))
                throw EWriteError("The sections' footer " + footer + " could not be written.", errno != 0 ? errno : EIO, footer);
            OwnFiles::SyncFolder(folder);
        }
    } catch (const std::exception &e) {
        // The journal stays for the next attempt; every file that holds audio stays too.
        DeleteFile(footer + ".new");
        TRecoveryResult failed;
        failed.Failed = true;
        failed.Error = e.what();
        failed.HoldsAudio = true;
        failed.FormatWord = word;
        failed.JournalRefused = result.JournalRefused;
        failed.JournalKept = result.JournalKept;
        return failed;
    }
    for (const char *name : {"~$mvkiv.sp1", "~$mvkiv.sp2", "~$mvkiv.sp3"})
        DeleteFile(folder + name);
    DeleteFile(journalFile);
    result.RecordingFiled = result.SectionNumber > 0;
    result.SectionCount = directory->SectionCount();
    result.FormatWord = word;
    result.HoldsAudio = result.SectionCount > 0;
    return result;
}

bool SavedInOgg(const std::string &folder, const std::string &lectureFile)
{
    if (lectureFile.empty() || !FileExists(lectureFile))
        return false;
    const auto working = readFooter(WorkingFiles::Footer(folder));
    if (!working)
        return false;
    QTemporaryDir scratch(QString::fromStdString(folder + "~$mvrecov-XXXXXX"));
    if (!scratch.isValid())
        return false;
    const std::string other = scratch.path().toStdString() + "/";
    std::array<std::string, 3> parts{other + "s", other + "d", other + "n"};
    LectureContainer::TReadInfo info;
    if (LectureContainer::Read(lectureFile, other, parts, nullptr, &info) != rrDone || !info.Ogg)
        return false;
    const auto saved = readFooter(WorkingFiles::Footer(other));
    if (!saved || saved->SectionCount() != working->SectionCount() || saved->Entries.size() != working->Entries.size())
        return false;
    // A section named anew since the save is a change as much as new audio is.
    for (size_t i = 0; i < working->Entries.size(); ++i)
        if (working->Entries[i].Number != saved->Entries[i].Number ||
            std::memcmp(working->Entries[i].Title, saved->Entries[i].Title, SECTION_TITLE_SIZE) != 0)
            return false;
    for (int n = 1; n <= working->SectionCount(); ++n)
        if (!sameBytes(WorkingFiles::SectionFile(folder, n), WorkingFiles::SectionFile(other, n)))
            return false;
    return true;
}

} // namespace RecordingRecovery
