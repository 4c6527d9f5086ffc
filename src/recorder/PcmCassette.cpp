#include "recorder/PcmCassette.h"

#include <algorithm>
#include <cerrno>
#include <unistd.h>
#include <memory>
#include <numeric>

#include "base/Classes.h"
#include "base/Exceptions.h"
#include "base/SysUtils.h"
#include "platform/Files.h"
#include "platform/OwnFiles.h"
#include "recorder/AudioEditPcmCut.h"
#include "recorder/DocumentIO.h"
#include "recorder/WorkingFiles.h"

namespace PcmCassette {

namespace {

// The directory of a cassette file; nullopt when it holds none. Raises the stream errors.
std::optional<TCassetteDirectory> readDirectoryOrRaise(const std::string &cassette)
{
    TFileStream stream(cassette, fmOpenRead | fmShareDenyNone);
    TCassetteDirectory result;
    auto directory = SectionDirectory::ReadFrom(stream, stream.GetSize(), DIRECTORY_SCAN_LIMIT_LONG, &result.Offset);
    if (!directory)
        return std::nullopt;
    result.Directory = std::move(*directory);
    return result;
}

} // namespace

std::optional<TCassetteDirectory> ReadDirectory(const std::string &cassette, std::string *why)
{
    errno = 0;
    try {
        auto result = readDirectoryOrRaise(cassette);
        if (!result && why)
            *why = WorkingFiles::NoDirectoryText(cassette);
        return result;
    } catch (const std::exception &e) {
        if (why)
            *why = WorkingFiles::ReadFailureText(cassette, e);
        return std::nullopt;
    }
}

namespace {

constexpr uint32_t kDirectoryJournalMagic = 0x4A445051u; // "QPDJ"
// The journal holds at most the longest directory a cassette is searched for.
constexpr int64_t kDirectoryJournalLimit = 16 + DIRECTORY_SCAN_LIMIT_LONG + 8;

uint64_t checksumOf(const std::string &bytes)
{
    uint64_t h = 0xcbf29ce484222325ull;
    for (const unsigned char c : bytes)
        h = (h ^ c) * 0x100000001b3ull;
    return h;
}

void put64(std::string &out, uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

uint64_t get64(const std::string &in, size_t at)
{
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = v << 8 | static_cast<uint8_t>(in[at + static_cast<size_t>(i)]);
    return v;
}

std::string journalOf(const std::string &cassette) { return ExtractFilePath(cassette) + WorkingFiles::DirectoryJournalName; }

// Puts the tail a journal holds back at its offset and cuts the cassette after it. Raises the
// stream errors.
void putBack(const std::string &cassette, int64_t offset, const std::string &tail)
{
    TFileStream stream(cassette, fmOpenReadWrite | fmShareDenyNone);
    stream.Seek(offset, soBeginning);
    DocumentIO::WriteChecked(stream, tail.data(), static_cast<int64_t>(tail.size()));
    stream.SetSize(offset + static_cast<int64_t>(tail.size()));
    stream.Flush();
}

// The journal goes, for good; one that cannot go is emptied, which no start takes for a journal.
void dropJournal(const std::string &journal)
{
    if (!OwnFiles::Remove(journal) && FileExists(journal))
        OwnFiles::Truncate(journal, 0);
    OwnFiles::SyncFolder(ExtractFilePath(journal));
}

} // namespace

void WriteDirectory(const std::string &cassette, const TCassetteDirectory &directory)
{
    // What lies from the directory's offset on is kept first in a journal forced to disk beside
    // the cassette: a write that fails part-way, a kill or a power cut then never leaves a
    // directory that is half the old one and half the new one; what the write could not put back
    // the next start does (FinishDirectoryWrite).
    const std::string journal = journalOf(cassette);
    // One left by a write that could not put its directory back goes first: its bytes are the
    // document's, those of the file now are not.
    if (!FinishDirectoryWrite(cassette))
        throw EWriteError(SWriteError, errno != 0 ? errno : EIO, cassette);
    std::string tail;
    {
        TFileStream stream(cassette, fmOpenRead | fmShareDenyNone);
        const int64_t size = stream.GetSize();
        if (directory.Offset < 0 || directory.Offset > size || size - directory.Offset > DIRECTORY_SCAN_LIMIT_LONG)
            throw EReadError(SReadError, EINVAL, cassette);
        tail.resize(static_cast<size_t>(size - directory.Offset));
        stream.Seek(directory.Offset, soBeginning);
        stream.ReadBuffer(tail.data(), static_cast<int64_t>(tail.size()));
    }
    std::string body;
    put64(body, static_cast<uint64_t>(directory.Offset));
    body += tail;
    std::string head;
    put64(head, kDirectoryJournalMagic);
    put64(head, checksumOf(body));
    errno = 0;
    if (!Files::WriteFileAtomically(journal, head + body))
        throw EWriteError(SWriteError, errno != 0 ? errno : EIO, journal);
    const std::string bytes = directory.Directory.Bytes();
    try {
        TFileStream stream(cassette, fmOpenReadWrite | fmShareDenyNone);
        stream.Seek(directory.Offset, soBeginning);
        DocumentIO::WriteChecked(stream, bytes.data(), static_cast<int64_t>(bytes.size()));
        stream.SetSize(directory.Offset + static_cast<int64_t>(bytes.size()));
        stream.Flush();
    } catch (const std::exception &) {
        try {
            putBack(cassette, directory.Offset, tail);
            dropJournal(journal);
        } catch (const std::exception &) {
            // The journal stays: the next start puts the old directory back.
        }
        throw;
    }
    dropJournal(journal);
}

bool FinishDirectoryWrite(const std::string &cassette)
{
    const std::string journal = journalOf(cassette);
    if (!FileExists(journal))
        return true;
    try {
        std::string bytes;
        {
            TFileStream in(journal, fmOpenRead | fmShareDenyNone);
            const int64_t size = in.GetSize();
            if (size <= kDirectoryJournalLimit) {
                bytes.resize(static_cast<size_t>(size));
                in.ReadBuffer(bytes.data(), size);
            }
        }
        // A journal cut off while it was written came before the directory was touched.
        const bool whole = bytes.size() >= 24 && get64(bytes, 0) == kDirectoryJournalMagic &&
                           get64(bytes, 8) == checksumOf(bytes.substr(16));
        if (whole && FileExists(cassette)) {
            const auto offset = static_cast<int64_t>(get64(bytes, 16));
            if (offset >= 0 && offset <= FileSizeOf(cassette))
                putBack(cassette, offset, bytes.substr(24));
        }
        dropJournal(journal);
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

TPackResult Pack(const std::string &cassette, int32_t current, IProgress *progress)
{
    TPackResult result;
    const std::string folder = ExtractFilePath(cassette);
    // A cut or pack this session could not finish is finished first: the directory read below is
    // the one it leaves, and its journal is the one the pack writes.
    if (FileExists(folder + WorkingFiles::EditJournalName)) {
        AudioEditPcmCut::FinishInterrupted(folder, cassette);
        if (FileExists(folder + WorkingFiles::EditJournalName))
            throw EWriteError(SWriteError);
    }
    // A cassette that holds no directory is left as it is; one that cannot be read raises the
    // error, so that the person learns the deleted audio is still there.
    if (!FileExists(cassette))
        return result;
    auto found = readDirectoryOrRaise(cassette);
    if (!found)
        return result;
    const int64_t audioEnd = found->Offset;
    std::vector<TSectionEntry> entries = found->Directory.Entries;
    // Ranges held within the audio, then visited once each in audio order.
    for (auto &e : entries) {
        e.End = static_cast<uint32_t>(std::min<int64_t>(e.End, audioEnd));
        e.Start = std::min(e.Start, e.End);
    }
    std::vector<size_t> order(entries.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return entries[a].Start != entries[b].Start ? entries[a].Start < entries[b].Start : entries[a].End < entries[b].End;
    });

    // Where every live section goes: the moves are planned first, then made under a journal.
    int64_t read = 0;  // audio up to here has been taken or dropped
    int64_t write = 0; // packed audio ends here
    int64_t moved = 0;
    std::vector<AudioEditPcmCut::TMove> moves;
    std::vector<TSectionEntry> kept;
    for (size_t index : order) {
        TSectionEntry e = entries[index];
        const int64_t from = std::max<int64_t>(e.Start, read);
        const int64_t length = std::max<int64_t>(0, static_cast<int64_t>(e.End) - from);
        if (IsLiveSection(e.Number)) {
            if (from != write && length > 0) {
                moves.push_back({from, write, length});
                moved += length;
            }
            e.Start = static_cast<uint32_t>(write);
            e.End = static_cast<uint32_t>(write + length);
            write += length;
            kept.push_back(e);
        }
        read = std::max<int64_t>(read, entries[index].End);
    }
    // Live entries stay in number order, as the lists and the navigation expect.
    std::stable_sort(kept.begin(), kept.end(), [](const TSectionEntry &a, const TSectionEntry &b) { return a.Number < b.Number; });
    for (const auto &e : kept)
        if (e.Number == current) {
            result.CurrentFound = true;
            result.Start = e.Start;
            result.End = e.End;
        }
    SectionDirectory packed;
    packed.FormatWord = found->Directory.FormatWord;
    packed.Entries = std::move(kept);
    if (progress)
        progress->Begin("Packing...", audioEnd);
    try {
        AudioEditPcmCut::PackJournalled(folder, cassette, moves, packed.Bytes(), write, progress);
    } catch (...) {
        if (progress)
            progress->End();
        throw;
    }
    if (progress) {
        // The audio that did not move was taken or dropped where it lay.
        if (audioEnd > moved)
            progress->Advance(audioEnd - moved);
        progress->End();
    }
    result.Packed = true;
    result.AudioEnd = write;
    return result;
}

} // namespace PcmCassette
