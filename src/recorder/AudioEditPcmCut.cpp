#include "recorder/AudioEditPcmCut.h"

#include "base/Classes.h"
#include "base/Exceptions.h"
#include "base/SysUtils.h"
#include "conversion/DiskFull.h"
#include "platform/Files.h"
#include "platform/OwnFiles.h"
#include "platform/UserInterface.h"
#include "recorder/ByteOrder.h"
#include "recorder/DocumentIO.h"
#include "recorder/PcmCassette.h"
#include "recorder/SectionDirectory.h"
#include "recorder/WorkingFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <unistd.h>

int64_t AudioEditPcmCut::Chunk = 4 << 20;

namespace {

// ---- the journal ----
// Fixed header, then the directory to write at the end, then (a pack) its moves, then the stash:
// the one chunk whose target overlaps its source (only when the move distance is smaller than a
// chunk), kept so that repeating it after a crash does not read bytes it has already overwritten.
// A cut or an undo makes one move, given in the header; a pack makes several, one after another,
// and Moved counts the bytes of all of them. The journals of cuts and undos have no moves after
// the directory (their count in the header is 0), as they always had.
constexpr char kMagic[8] = {'Q', 'V', 'E', 'D', 'C', 'U', 'T', '1'};
enum : uint32_t { jkCut = 1, jkUndo = 2, jkPack = 3 };
constexpr int64_t kMovedAt = 40, kMoveCountAt = 84, kStashAt = 88, kHeader = 104, kMoveSize = 24;
// More moves than a directory holds entries are a damaged journal.
constexpr uint32_t kMaxMoves = 4096;

struct TJournal {
    uint32_t Kind = jkCut;
    int64_t From = 0, To = 0, Count = 0, Moved = 0; // a pack: Count is the sum of its moves
    int64_t NewSize = 0, DirectoryOffset = 0;
    int64_t CopyAt = 0, CopyLength = 0; // undo: the removed bytes go back here
    std::vector<uint8_t> Directory;
    std::vector<AudioEditPcmCut::TMove> Moves; // a pack's moves, in the order they are made
    int64_t StashMoved = -1;            // the stash holds the chunk that starts after these moved bytes
    std::vector<uint8_t> Stash;
};

std::vector<AudioEditPcmCut::TMove> movesOf(const TJournal &j)
{
    return j.Kind == jkPack ? j.Moves : std::vector<AudioEditPcmCut::TMove>{{j.From, j.To, j.Count}};
}

int64_t stashOffset(const TJournal &j)
{
    return kHeader + static_cast<int64_t>(j.Directory.size()) + kMoveSize * static_cast<int64_t>(j.Moves.size());
}

void put64(uint8_t *p, int64_t v)
{
    PutLE32(p, static_cast<uint32_t>(static_cast<uint64_t>(v)));
    PutLE32(p + 4, static_cast<uint32_t>(static_cast<uint64_t>(v) >> 32));
}
int64_t get64(const uint8_t *p)
{
    return static_cast<int64_t>(static_cast<uint64_t>(GetLE32(p)) | (static_cast<uint64_t>(GetLE32(p + 4)) << 32));
}

std::string journalBytes(const TJournal &j)
{
    std::vector<uint8_t> b(static_cast<size_t>(stashOffset(j)));
    std::memcpy(b.data(), kMagic, 8);
    PutLE32(b.data() + 8, j.Kind);
    put64(b.data() + 16, j.From);
    put64(b.data() + 24, j.To);
    put64(b.data() + 32, j.Count);
    put64(b.data() + kMovedAt, j.Moved);
    put64(b.data() + 48, j.NewSize);
    put64(b.data() + 56, j.DirectoryOffset);
    put64(b.data() + 64, j.CopyAt);
    put64(b.data() + 72, j.CopyLength);
    PutLE32(b.data() + 80, static_cast<uint32_t>(j.Directory.size()));
    PutLE32(b.data() + kMoveCountAt, static_cast<uint32_t>(j.Moves.size()));
    put64(b.data() + kStashAt, -1);
    PutLE32(b.data() + 96, 0);
    std::copy(j.Directory.begin(), j.Directory.end(), b.begin() + kHeader);
    uint8_t *move = b.data() + kHeader + j.Directory.size();
    for (const auto &m : j.Moves) {
        put64(move, m.From);
        put64(move + 8, m.To);
        put64(move + 16, m.Count);
        move += kMoveSize;
    }
    return std::string(b.begin(), b.end());
}

std::optional<TJournal> readJournal(const std::string &path)
{
    const int fd = OpenFileByMode(path, fmOpenRead);
    if (fd < 0)
        return std::nullopt;
    std::vector<uint8_t> b;
    uint8_t buffer[65536];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        b.insert(b.end(), buffer, buffer + n);
    ::close(fd);
    if (b.size() < kHeader || std::memcmp(b.data(), kMagic, 8) != 0)
        return std::nullopt;
    TJournal j;
    j.Kind = GetLE32(b.data() + 8);
    j.From = get64(b.data() + 16);
    j.To = get64(b.data() + 24);
    j.Count = get64(b.data() + 32);
    j.Moved = get64(b.data() + kMovedAt);
    j.NewSize = get64(b.data() + 48);
    j.DirectoryOffset = get64(b.data() + 56);
    j.CopyAt = get64(b.data() + 64);
    j.CopyLength = get64(b.data() + 72);
    const uint32_t dirLength = GetLE32(b.data() + 80);
    const uint32_t moveCount = GetLE32(b.data() + kMoveCountAt);
    j.StashMoved = get64(b.data() + kStashAt);
    const uint32_t stashLength = GetLE32(b.data() + 96);
    // No file comes near kMaxOffset: a journal beyond it is damaged, and below it the sums of
    // offsets and counts the moves make cannot overflow.
    constexpr int64_t kMaxOffset = int64_t(1) << 60;
    const bool inRange = j.From <= kMaxOffset && j.To <= kMaxOffset && j.Count <= kMaxOffset
                         && j.NewSize <= kMaxOffset && j.CopyAt >= 0 && j.CopyAt <= kMaxOffset
                         && j.CopyLength <= kMaxOffset;
    const bool pack = j.Kind == jkPack;
    if ((j.Kind != jkCut && j.Kind != jkUndo && !pack) || j.From < 0 || j.To < 0 || j.Count < 0 || j.Moved < 0
        || j.Moved > j.Count || j.CopyLength < 0 || j.DirectoryOffset < 0 || j.NewSize < j.DirectoryOffset
        || !inRange || (pack ? moveCount > kMaxMoves || j.CopyLength != 0 : moveCount != 0)
        || b.size() < kHeader + static_cast<size_t>(dirLength) + kMoveSize * moveCount + stashLength)
        return std::nullopt;
    j.Directory.assign(b.begin() + kHeader, b.begin() + kHeader + dirLength);
    // A pack's moves go down, each after the one before, and add up to its count.
    int64_t total = 0, previousEnd = 0;
    for (uint32_t i = 0; i < moveCount; ++i) {
        const uint8_t *m = b.data() + kHeader + dirLength + kMoveSize * i;
        const AudioEditPcmCut::TMove move{get64(m), get64(m + 8), get64(m + 16)};
        if (move.To < previousEnd || move.From < move.To || move.From > kMaxOffset || move.Count < 0 || move.Count > kMaxOffset)
            return std::nullopt;
        previousEnd = move.To + move.Count;
        total += move.Count;
        if (total > kMaxOffset)
            return std::nullopt;
        j.Moves.push_back(move);
    }
    if (pack && total != j.Count)
        return std::nullopt;
    const size_t stashAt = static_cast<size_t>(stashOffset(j));
    if (j.StashMoved >= 0)
        j.Stash.assign(b.begin() + static_cast<std::ptrdiff_t>(stashAt), b.begin() + static_cast<std::ptrdiff_t>(stashAt + stashLength));
    return j;
}

struct Fd {
    int fd = -1;
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// The name of the file open as fd, for a message about it.
std::string nameOf(int fd)
{
    char link[32];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    std::string name(4096, '\0');
    const ssize_t n = ::readlink(link, name.data(), name.size());
    return n > 0 ? name.substr(0, static_cast<size_t>(n)) : std::string();
}

// Opens file by mode, or raises EFOpenError / EFCreateError with the system's reason.
int openOrThrow(const std::string &file, uint16_t mode)
{
    const int fd = OpenFileByMode(file, mode);
    if (fd < 0) {
        const int error = errno;
        if (mode == fmCreate)
            throw EFCreateError(FormatMessageText(SFCreateError, file), error);
        throw EFOpenError(FormatMessageText(SFOpenError, file), error);
    }
    return fd;
}

// A failed sync or size change of fd: EWriteError with its file and the system's reason.
[[noreturn]] void throwWriteError(int fd)
{
    const int error = errno;
    throw EWriteError(SWriteError, error, nameOf(fd));
}

void preadAll(int fd, uint8_t *p, int64_t n, int64_t at)
{
    while (n > 0) {
        const ssize_t r = ::pread(fd, p, static_cast<size_t>(n), at);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0) { // the end of the file is no system error
            const int error = r < 0 ? errno : 0;
            throw EReadError(SReadError, error, nameOf(fd));
        }
        p += r;
        n -= r;
        at += r;
    }
}

void pwriteAll(int fd, const uint8_t *p, int64_t n, int64_t at)
{
    try {
        DocumentIO::CheckWrite(n);
    } catch (const EWriteError &e) {
        throw EWriteError(SWriteError, e.ErrorCode, nameOf(fd));
    }
    while (n > 0) {
        const ssize_t r = OwnFiles::WriteAt(fd, p, static_cast<size_t>(n), at);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0) { // a write that takes nothing has found no room
            const int error = r < 0 ? errno : ENOSPC;
            throw EWriteError(SWriteError, error, nameOf(fd));
        }
        p += r;
        n -= r;
        at += r;
    }
}

void syncOrThrow(int fd)
{
    if (OwnFiles::Sync(fd) != 0)
        throwWriteError(fd);
}

// Makes the journal's moves, each Count bytes from From to To inside the cassette (down: front
// first; up: back first), going on after Moved bytes, and counts every chunk in the journal.
// Moves that go down one after another in audio order never write over a later move's source.
// A chunk is on the disk before the journal counts it, and the count is on the disk before the
// next chunk is written: a later chunk may overwrite the source of an earlier one, so after a
// power loss the journal never points at a source that is gone. The count once at the end also
// makes a journal found again (its removal lost with the power) finish nothing but the
// directory, which is written the same way twice.
void moveJournalled(int cassette, int journal, TJournal &j, IProgress *progress)
{
    const int64_t stashAt = stashOffset(j);
    std::vector<uint8_t> buffer;
    uint8_t field[12];
    int64_t before = 0; // the bytes of the moves before this one
    for (const auto &m : movesOf(j)) {
        const int64_t distance = std::abs(m.To - m.From);
        const int64_t end = before + m.Count;
        if (j.Moved >= end || distance == 0 || m.Count == 0) {
            before = end;
            continue;
        }
        const int64_t chunk = std::max<int64_t>(1, std::min(AudioEditPcmCut::Chunk, m.Count));
        buffer.resize(static_cast<size_t>(chunk));
        const bool down = m.To < m.From;
        while (j.Moved < end) {
            const int64_t done = j.Moved - before;
            const int64_t n = std::min(chunk, m.Count - done);
            const int64_t offset = down ? done : m.Count - done - n;
            preadAll(cassette, buffer.data(), n, m.From + offset);
            if (n > distance) {
                // The target overlaps the source: the chunk goes to the journal first.
                pwriteAll(journal, buffer.data(), n, stashAt);
                put64(field, j.Moved);
                PutLE32(field + 8, static_cast<uint32_t>(n));
                pwriteAll(journal, field, 12, kStashAt);
                syncOrThrow(journal);
            }
            pwriteAll(cassette, buffer.data(), n, m.To + offset);
            syncOrThrow(cassette);
            j.Moved += n;
            put64(field, j.Moved);
            pwriteAll(journal, field, 8, kMovedAt);
            syncOrThrow(journal);
            if (progress)
                progress->Advance(n);
        }
        before = end;
    }
}

// The stashed chunk of a journal goes to its target again (its source may be overwritten).
void replayStash(int cassette, TJournal &j)
{
    if (j.StashMoved < 0 || j.StashMoved != j.Moved || j.Stash.empty())
        return;
    const int64_t n = static_cast<int64_t>(j.Stash.size());
    int64_t before = 0;
    for (const auto &m : movesOf(j)) {
        if (j.Moved < before + m.Count) {
            const int64_t done = j.Moved - before;
            if (n > m.Count - done)
                return;
            const bool down = m.To < m.From;
            const int64_t offset = down ? done : m.Count - done - n;
            pwriteAll(cassette, j.Stash.data(), n, m.To + offset);
            j.Moved += n;
            return;
        }
        before += m.Count;
    }
}

// Everything after the move: the removed bytes back in (undo), the directory, the size.
void finish(int cassette, const TJournal &j, const std::string &undoFile, IProgress *progress)
{
    if (j.Kind == jkUndo && j.CopyLength > 0) {
        Fd source{openOrThrow(undoFile, fmOpenRead)};
        std::vector<uint8_t> buffer(static_cast<size_t>(std::min(AudioEditPcmCut::Chunk, j.CopyLength)));
        for (int64_t done = 0; done < j.CopyLength;) {
            const int64_t n = std::min<int64_t>(static_cast<int64_t>(buffer.size()), j.CopyLength - done);
            preadAll(source.fd, buffer.data(), n, done);
            pwriteAll(cassette, buffer.data(), n, j.CopyAt + done);
            done += n;
            if (progress)
                progress->Advance(n);
        }
    }
    pwriteAll(cassette, j.Directory.data(), static_cast<int64_t>(j.Directory.size()), j.DirectoryOffset);
    if (OwnFiles::Resize(cassette, j.NewSize) != 0 || OwnFiles::Sync(cassette) != 0)
        throwWriteError(cassette);
}

// The directory after [start, end) went: every offset at or after end moves down, an offset
// inside the range lands on its start. Entries are matched by position, never by number, so
// deleted entries keep pointing at their own audio.
std::vector<uint8_t> shiftedDirectory(std::vector<uint8_t> directory, int64_t start, int64_t end)
{
    const int64_t removed = end - start;
    auto map = [&](uint32_t x) -> uint32_t {
        if (x < start)
            return x;
        return static_cast<uint32_t>(x >= end ? x - removed : start);
    };
    for (size_t at = DIRECTORY_HEADER_SIZE; at + SECTION_ENTRY_SIZE <= directory.size(); at += SECTION_ENTRY_SIZE) {
        uint8_t *e = directory.data() + at;
        PutLE32(e + 4, map(GetLE32(e + 4)));
        PutLE32(e + 8, map(GetLE32(e + 8)));
    }
    return directory;
}

bool writeFileSynced(const std::string &path, const std::string &data)
{
    return Files::WriteFileAtomically(path, data);
}

// Empty when the disk of folder has room for bytes (or cannot tell), else why not: the folder,
// what is free there and what is needed.
std::string noRoomFor(const std::string &folder, int64_t bytes)
{
    const int64_t free = Files::FreeSpace(folder);
    return free < 0 || free >= bytes ? std::string() : NoRoomText(folder, free, bytes);
}

const char *const kNoRoom = "There is not enough free disk space in the working folder to keep what the cut removes.";

bool diskFull(int error) { return error == ENOSPC || error == EDQUOT; }

// What a box says of a step that failed with failure (the file and the system's reason): the
// want of room for a full disk, otherwise only the failure.
std::string stepFailure(const char *noRoom, const std::string &failure, int error)
{
    return diskFull(error) ? std::string(noRoom) + "\r\n" + failure : failure;
}

} // namespace

AudioEditPcmCut::AudioEditPcmCut(std::string folder, std::string cassette)
    : FFolder(std::move(folder)), FCassette(std::move(cassette))
{
}

std::string AudioEditPcmCut::UndoFile() const { return FFolder + WorkingFiles::EditUndoPcmName; }
std::string AudioEditPcmCut::JournalFile() const { return FFolder + WorkingFiles::EditJournalName; }

TEditResult AudioEditPcmCut::Cut(int64_t start, int64_t end, IProgress *progress)
{
    FError.clear();
    std::string why;
    const auto found = PcmCassette::ReadDirectory(FCassette, &why);
    if (!found) {
        FError = why;
        return TEditResult::Failed;
    }
    const int64_t audioEnd = found->Offset;
    if (start < 0 || end <= start || end > audioEnd)
        return TEditResult::Nothing;
    const int64_t removed = end - start;
    const std::string oldDirectory = found->Directory.Bytes();
    // The removed bytes and the journal are on disk before the cassette changes.
    if (const std::string why = noRoomFor(FFolder, removed + static_cast<int64_t>(oldDirectory.size()) * 2 + kHeader);
        !why.empty()) {
        FError = std::string(kNoRoom) + "\r\n" + why;
        return TEditResult::NoRoom;
    }
    const std::string fresh = UndoFile() + ".new";
    DeleteFile(fresh);
    try {
        Fd source{openOrThrow(FCassette, fmOpenRead)};
        Fd target{openOrThrow(fresh, fmCreate)};
        std::vector<uint8_t> buffer(static_cast<size_t>(std::min(Chunk, removed)));
        for (int64_t done = 0; done < removed;) {
            const int64_t n = std::min<int64_t>(static_cast<int64_t>(buffer.size()), removed - done);
            preadAll(source.fd, buffer.data(), n, start + done);
            pwriteAll(target.fd, buffer.data(), n, done);
            done += n;
        }
        if (OwnFiles::Sync(target.fd) != 0)
            throwWriteError(target.fd);
    } catch (const std::exception &e) {
        DeleteFile(fresh);
        const int error = ErrorCodeOf(e);
        FError = stepFailure(kNoRoom, e.what(), error);
        return diskFull(error) ? TEditResult::NoRoom : TEditResult::Failed;
    }
    TJournal j;
    j.Kind = jkCut;
    j.From = end;
    j.To = start;
    j.Count = audioEnd - end;
    j.Directory = shiftedDirectory(std::vector<uint8_t>(oldDirectory.begin(), oldDirectory.end()), start, end);
    j.DirectoryOffset = audioEnd - removed;
    j.NewSize = j.DirectoryOffset + static_cast<int64_t>(j.Directory.size());
    bool journalled = false;
    int journalError = 0;
    try {
        DocumentIO::CheckWrite(kHeader + static_cast<int64_t>(j.Directory.size()));
        journalled = writeFileSynced(JournalFile(), journalBytes(j));
        journalError = journalled ? 0 : errno;
    } catch (const std::exception &e) {
        journalled = false;
        journalError = ErrorCodeOf(e);
    }
    if (!journalled) {
        DeleteFile(fresh);
        DeleteFile(JournalFile());
        FError = stepFailure(kNoRoom, WorkingFiles::WriteFailureText(JournalFile(), journalError, SWriteError), journalError);
        return diskFull(journalError) ? TEditResult::NoRoom : TEditResult::Failed;
    }
    if (progress)
        progress->Begin("Cutting...", std::max<int64_t>(1, j.Count));
    try {
        Fd cassette{openOrThrow(FCassette, fmOpenReadWrite)};
        Fd journal{openOrThrow(JournalFile(), fmOpenReadWrite)};
        moveJournalled(cassette.fd, journal.fd, j, progress);
        finish(cassette.fd, j, fresh, nullptr);
    } catch (const std::exception &e) {
        // The journal stays: the next start finishes the cut.
        if (progress)
            progress->End();
        FError = std::string("The working file could not be written; the cut will be finished when Quorvel starts again.\r\n") +
                 e.what();
        return TEditResult::Failed;
    }
    if (progress)
        progress->End();
    DeleteFile(JournalFile());
    DeleteFile(UndoFile());
    RenameFile(fresh, UndoFile());
    WorkingFiles::HideFile(UndoFile());
    FUndoStart = start;
    FUndoLength = removed;
    FUndoDirectory.assign(oldDirectory.begin(), oldDirectory.end());
    return TEditResult::Done;
}

TEditResult AudioEditPcmCut::Undo(IProgress *progress)
{
    FError.clear();
    if (!CanUndo() || FileSizeOf(UndoFile()) != FUndoLength)
        return TEditResult::Nothing;
    std::string why;
    const auto found = PcmCassette::ReadDirectory(FCassette, &why);
    if (!found || FUndoStart > found->Offset) {
        FError = found ? "The section directory of the working file " + FCassette + " does not reach the cut." : why;
        return TEditResult::Failed;
    }
    const int64_t audioEnd = found->Offset;
    const int64_t oldSize = FileSizeOf(FCassette);
    TJournal j;
    j.Kind = jkUndo;
    j.From = FUndoStart;
    j.To = FUndoStart + FUndoLength;
    j.Count = audioEnd - FUndoStart;
    j.CopyAt = FUndoStart;
    j.CopyLength = FUndoLength;
    j.Directory = FUndoDirectory;
    j.DirectoryOffset = audioEnd + FUndoLength;
    j.NewSize = j.DirectoryOffset + static_cast<int64_t>(j.Directory.size());
    const char *noRoom = "There is not enough free disk space in the working folder to undo the cut.";
    if (const std::string why = noRoomFor(FFolder, j.NewSize - oldSize + kHeader + static_cast<int64_t>(j.Directory.size()));
        !why.empty()) {
        FError = std::string(noRoom) + "\r\n" + why;
        return TEditResult::NoRoom;
    }
    {
        // The room the cassette grows by is taken before anything moves, past its end without
        // changing its size: until the journal is in place the cassette must read as it was, and
        // a file grown by zeros after its directory no longer does.
        Fd cassette{OpenFileByMode(FCassette, fmOpenReadWrite)};
        bool reserved = cassette.fd >= 0;
        // What failed: the file and the system's reason.
        int error = reserved ? 0 : errno;
        std::string failure = reserved ? std::string() : FormatMessageText(SFOpenError, FCassette) + SystemSaysText(error);
        try {
            DocumentIO::CheckWrite(j.NewSize - oldSize);
        } catch (const std::exception &e) {
            if (reserved) {
                error = ErrorCodeOf(e);
                failure = WorkingFiles::WriteFailureText(FCassette, e);
            }
            reserved = false;
        }
        if (reserved && j.NewSize > oldSize) {
            const int r = ::fallocate(cassette.fd, FALLOC_FL_KEEP_SIZE, oldSize, j.NewSize - oldSize) == 0 ? 0 : errno;
            reserved = r == 0 || r == EOPNOTSUPP || r == EINVAL || r == ENOSYS;
            if (!reserved) {
                error = r;
                failure = WorkingFiles::WriteFailureText(FCassette, r, SWriteError);
            }
        }
        bool journalled = false;
        if (reserved) {
            try {
                DocumentIO::CheckWrite(kHeader + static_cast<int64_t>(j.Directory.size()));
                journalled = writeFileSynced(JournalFile(), journalBytes(j));
                error = journalled ? 0 : errno;
            } catch (const std::exception &e) {
                journalled = false;
                error = ErrorCodeOf(e);
            }
            if (!journalled)
                failure = WorkingFiles::WriteFailureText(JournalFile(), error, SWriteError);
        }
        if (!journalled) {
            if (cassette.fd >= 0)
                (void)OwnFiles::Resize(cassette.fd, oldSize);
            DeleteFile(JournalFile());
            FError = stepFailure(noRoom, failure, error);
            return diskFull(error) ? TEditResult::NoRoom : TEditResult::Failed;
        }
    }
    if (progress)
        progress->Begin("Undo last cut...", std::max<int64_t>(1, j.Count + j.CopyLength));
    try {
        Fd cassette{openOrThrow(FCassette, fmOpenReadWrite)};
        Fd journal{openOrThrow(JournalFile(), fmOpenReadWrite)};
        moveJournalled(cassette.fd, journal.fd, j, progress);
        finish(cassette.fd, j, UndoFile(), progress);
    } catch (const std::exception &e) {
        if (progress)
            progress->End();
        FError = std::string("The working file could not be written; the undo will be finished when Quorvel starts again.\r\n") +
                 e.what();
        return TEditResult::Failed;
    }
    if (progress)
        progress->End();
    DeleteFile(JournalFile());
    DeleteFile(UndoFile());
    FUndoLength = 0;
    FUndoDirectory.clear();
    return TEditResult::Done;
}

void AudioEditPcmCut::PackJournalled(const std::string &folder, const std::string &cassette, const std::vector<TMove> &moves,
                                     const std::string &directory, int64_t directoryOffset, IProgress *progress)
{
    TJournal j;
    j.Kind = jkPack;
    j.Moves = moves;
    for (const auto &m : moves)
        j.Count += m.Count;
    j.Directory.assign(directory.begin(), directory.end());
    j.DirectoryOffset = directoryOffset;
    j.NewSize = directoryOffset + static_cast<int64_t>(directory.size());
    const std::string journalFile = folder + WorkingFiles::EditJournalName;
    bool journalled = false;
    try {
        DocumentIO::CheckWrite(stashOffset(j));
        journalled = writeFileSynced(journalFile, journalBytes(j));
    } catch (const std::exception &) {
        journalled = false;
    }
    if (!journalled) {
        const int error = errno; // the failed write's reason, for the caller's message
        DeleteFile(journalFile);
        errno = error;
        throw EWriteError(SWriteError, error, journalFile);
    }
    try {
        Fd fd{openOrThrow(cassette, fmOpenReadWrite)};
        Fd journal{openOrThrow(journalFile, fmOpenReadWrite)};
        moveJournalled(fd.fd, journal.fd, j, progress);
        finish(fd.fd, j, std::string(), nullptr);
    } catch (const std::exception &e) {
        // The journal stays: the next start finishes the pack.
        const auto *failed = dynamic_cast<const EStreamError *>(&e);
        errno = failed ? failed->ErrorCode : 0;
        throw EWriteError(SWriteError, errno, failed ? failed->FileName : cassette);
    }
    DeleteFile(journalFile);
}

void AudioEditPcmCut::AppendJournalled(const std::string &folder, const std::string &cassette, const std::string &audio,
                                       int64_t audioEnd, const std::string &directory, IProgress *progress, bool &journalled)
{
    journalled = false;
    const std::string undoFile = folder + WorkingFiles::EditUndoPcmName;
    const std::string journalFile = folder + WorkingFiles::EditJournalName;
    // An undo put back in the middle of nothing: no audio moves, the appended bytes go in where
    // the directory was, and the directory follows them.
    TJournal j;
    j.Kind = jkUndo;
    j.From = j.To = j.CopyAt = audioEnd;
    j.CopyLength = FileSizeOf(audio);
    j.Directory.assign(directory.begin(), directory.end());
    j.DirectoryOffset = audioEnd + j.CopyLength;
    j.NewSize = j.DirectoryOffset + static_cast<int64_t>(j.Directory.size());
    int error = 0;
    try {
        if (j.CopyLength <= 0)
            throw EReadError(SReadError, 0, audio);
        DocumentIO::CheckWrite(kHeader + static_cast<int64_t>(j.Directory.size()));
        // The audio takes the undo file's name before the journal that names it is written; the
        // journal's folder sync makes both names last.
        if (audio != undoFile && !RenameFile(audio, undoFile))
            throw EWriteError(SWriteError, errno, undoFile);
        journalled = writeFileSynced(journalFile, journalBytes(j));
        error = journalled ? 0 : errno;
    } catch (const std::exception &e) {
        journalled = false;
        error = ErrorCodeOf(e);
    }
    if (!journalled) {
        DeleteFile(journalFile);
        DeleteFile(undoFile);
        DeleteFile(audio);
        throw EWriteError(SWriteError, error, journalFile);
    }
    {
        Fd fd{openOrThrow(cassette, fmOpenReadWrite)};
        finish(fd.fd, j, undoFile, progress);
    }
    journalled = false;
    // The journal goes for good before the audio it names: a journal that stays, or comes back
    // after a power cut, always finds its audio (and the next start writes the same bytes again).
    if (!DeleteFile(journalFile))
        return;
    OwnFiles::SyncFolder(folder);
    DeleteFile(undoFile);
}

bool AudioEditPcmCut::FinishInterrupted(const std::string &folder, const std::string &cassette)
{
    const std::string journalFile = folder + WorkingFiles::EditJournalName;
    const std::string undoFile = folder + WorkingFiles::EditUndoPcmName;
    auto j = readJournal(journalFile);
    if (!j) {
        DeleteFile(journalFile);
        return false;
    }
    try {
        Fd fd{OpenFileByMode(cassette, fmOpenReadWrite)};
        Fd journal{OpenFileByMode(journalFile, fmOpenReadWrite)};
        if (fd.fd < 0 || journal.fd < 0)
            return false;
        if (j->Kind == jkUndo && FileSizeOf(undoFile) != j->CopyLength)
            return false;
        replayStash(fd.fd, *j);
        moveJournalled(fd.fd, journal.fd, *j, nullptr);
        finish(fd.fd, *j, undoFile, nullptr);
    } catch (const std::exception &) {
        return false; // the journal stays for the next attempt
    }
    DeleteFile(journalFile);
    DeleteFile(undoFile);
    DeleteFile(undoFile + ".new");
    return true;
}
