/*
 * Turns a recording's journal into one flat little-endian block and back, and handles the file
 * that holds it. Bytes lays out a fixed header followed by the raw directory; Parse accepts a
 * block only when its header and directory agree with each other. Write replaces the whole file
 * with such a block, and Read checks the file's size before loading it and handing it to Parse.
 * WriteMoved instead patches one field of a file already written, so it depends on the header
 * layout Bytes uses. The two removal functions share one folder scan and differ only in the names
 * they accept.
 */
#include "recorder/RecordingJournal.h"

#include "base/Classes.h"
#include "base/SysUtils.h"
#include "platform/Files.h"
#include "platform/OwnFiles.h"
#include "recorder/ByteOrder.h"
#include "recorder/SectionDirectory.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <signal.h>
#include <unistd.h>

namespace {
constexpr uint32_t kJournalMagic = 0x4C4E4A51u; // "QJNL"
constexpr uint32_t kJournalVersion = 1;
// Four 32-bit words, four 64-bit values, the section number and a spare word: 56 bytes, so the
// directory starts at offset 56.
constexpr size_t kJournalHeaderSize = 4 * 4 + 4 * 8 + 4 + 4;

void put64(uint8_t *at, int64_t v)
{
    // Low word first, so 0x100000002 is stored as 2, then 1. The shift below works on the unsigned
    // value, which keeps sign bits out of the high word.
    PutLE32(at, static_cast<uint32_t>(static_cast<uint64_t>(v)));
    PutLE32(at + 4, static_cast<uint32_t>(static_cast<uint64_t>(v) >> 32));
}
int64_t get64(const uint8_t *at)
{
    return static_cast<int64_t>(uint64_t(GetLE32(at)) | uint64_t(GetLE32(at + 4)) << 32);
}
} // namespace

std::string TRecordingJournal::Bytes() const
{
    std::string out(kJournalHeaderSize + Directory.size(), '\0');
    auto *b = reinterpret_cast<uint8_t *>(out.data());
    PutLE32(b, kJournalMagic);
    PutLE32(b + 4, kJournalVersion);
    PutLE32(b + 8, Kind);
    PutLE32(b + 12, static_cast<uint32_t>(Directory.size()));
    put64(b + 16, RecordStartPos);
    put64(b + 24, CassetteSize);
    put64(b + 32, Recorded);
    put64(b + 40, Moved);
    PutLE32(b + 48, static_cast<uint32_t>(CurrentSection));
    // Parse never reads this word; it only fills the header up to its full size.
    PutLE32(b + 52, 0);
    if (!Directory.empty())
        std::memcpy(b + kJournalHeaderSize, Directory.data(), Directory.size());
    return out;
}

std::optional<TRecordingJournal> TRecordingJournal::Parse(const std::string &bytes)
{
    if (bytes.size() < kJournalHeaderSize)
        return std::nullopt;
    const auto *b = reinterpret_cast<const uint8_t *>(bytes.data());
    if (GetLE32(b) != kJournalMagic || GetLE32(b + 4) != kJournalVersion)
        return std::nullopt;
    TRecordingJournal j;
    // Checked as a plain number before the cast, which relies on jkSplicing staying the highest
    // kind.
    const uint32_t kind = GetLE32(b + 8);
    if (kind > jkSplicing)
        return std::nullopt;
    j.Kind = static_cast<TKind>(kind);
    const uint32_t size = GetLE32(b + 12);
    // The stored size must match what follows the header exactly, so a cut-off or lengthened file
    // is refused. The size tests come before the magic is read, which keeps that read inside the
    // block.
    if (size != bytes.size() - kJournalHeaderSize || size < DIRECTORY_HEADER_SIZE ||
        (size - DIRECTORY_HEADER_SIZE) % SECTION_ENTRY_SIZE != 0 || GetLE32(b + kJournalHeaderSize) != DIRECTORY_MAGIC)
        return std::nullopt;
    j.RecordStartPos = get64(b + 16);
    j.CassetteSize = get64(b + 24);
    j.Recorded = get64(b + 32);
    j.Moved = get64(b + 40);
    j.CurrentSection = static_cast<int32_t>(GetLE32(b + 48));
    // Moved has no upper bound here; recovery compares it with the length of the tail.
    if (j.RecordStartPos < 0 || j.CassetteSize < 0 || j.Recorded < 0 || j.Moved < 0 ||
        j.RecordStartPos > j.CassetteSize)
        return std::nullopt;
    j.Directory.assign(b + kJournalHeaderSize, b + bytes.size());
    return j;
}

namespace RecordingJournal {

bool Write(const std::string &path, const TRecordingJournal &journal)
{
    return Files::WriteFileAtomically(path, journal.Bytes());
}

int64_t MaxSize() { return static_cast<int64_t>(kJournalHeaderSize) + DIRECTORY_SCAN_LIMIT_DEEPEST; }

std::optional<TRecordingJournal> Read(const std::string &path, std::string *unreadable, std::string *refused)
{
    // Both reasons stay untouched here, which is how a caller tells an absent journal from a
    // damaged or unreadable one.
    if (!FileExists(path))
        return std::nullopt;
    try {
        // The size first: a file larger than any journal is refused before a byte of it is read.
        TFileStream file(path, fmOpenRead | fmShareDenyNone);
        const int64_t size = file.GetSize();
        if (size > MaxSize()) {
            if (refused)
                *refused = "it is larger (" + std::to_string(size) + " bytes) than any journal a recording writes";
            return std::nullopt;
        }
        std::string bytes(static_cast<size_t>(size), '\0');
        file.ReadBuffer(bytes.data(), size);
        auto journal = TRecordingJournal::Parse(bytes);
        if (!journal && refused)
            *refused = "it is damaged";
        return journal;
    } catch (const std::exception &e) {
        if (unreadable)
            *unreadable = std::string(e.what()) + " (" + path + ")";
        return std::nullopt;
    }
}

namespace {
// Removes, in folder, the files "<name>.tmp~<pid>" of processes that no longer run whose <name>
// the test takes.
template <typename Takes> void removeDeadWritersTemporaries(const std::string &folder, Takes takes)
{
    DIR *dir = OwnFiles::OpenFolder(folder);
    if (!dir)
        return;
    std::vector<std::string> stale;
    while (const dirent *e = ::readdir(dir)) {
        const std::string name = e->d_name;
        // The last mark counts, so "a.tmp~1.tmp~22" gives the name "a.tmp~1" and process 22.
        const size_t mark = name.rfind(".tmp~");
        if (mark == std::string::npos || !takes(name.substr(0, mark)))
            continue;
        const std::string digits = name.substr(mark + 5);
        // Nine digits at most keep the number within a 32-bit process id, so the cast below cannot
        // turn it into another process's.
        if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const long pid = std::strtol(digits.c_str(), nullptr, 10);
        // Signal 0 delivers nothing and only asks whether the process exists. Only ESRCH proves it
        // is gone: EPERM means it runs under another user, and its file stays.
        if (pid > 0 && pid != ::getpid() && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH &&
            OwnFiles::IsOwn(folder + name))
            stale.push_back(folder + name);
    }
    ::closedir(dir);
    // Removal waits until the folder is closed, so the listing does not change while it is being
    // read.
    for (const std::string &file : stale)
        OwnFiles::Remove(file);
}
} // namespace

void RemoveLeftTemporaries(const std::string &path)
{
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    removeDeadWritersTemporaries(folder, [&base](const std::string &name) { return name == base; });
}

void RemoveLeftWorkingTemporaries(const std::string &folder)
{
    removeDeadWritersTemporaries(folder, [](const std::string &name) { return name.rfind(OwnFiles::WorkingNamePrefix, 0) == 0; });
}

void WriteMoved(TFileStream &journal, int64_t moved)
{
    uint8_t bytes[8];
    put64(bytes, moved);
    // Offset of Moved in the header: 16 bytes of words plus three 64-bit values before it. It must
    // change together with Bytes and Parse.
    journal.SetPosition(40);
    journal.WriteBuffer(bytes, 8);
}

} // namespace RecordingJournal
