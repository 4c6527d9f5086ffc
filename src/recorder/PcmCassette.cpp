#include "recorder/PcmCassette.h"

#include <algorithm>
#include <cerrno>
#include <unistd.h>
#include <memory>
#include <numeric>

#include "base/Classes.h"
#include "base/Exceptions.h"
#include "base/SysUtils.h"
#include "recorder/AudioEditPcmCut.h"
#include "recorder/DocumentIO.h"
#include "recorder/WorkingFiles.h"

namespace PcmCassette {

std::optional<TCassetteDirectory> ReadDirectory(const std::string &cassette, std::string *why)
{
    errno = 0;
    try {
        TFileStream stream(cassette, fmOpenRead | fmShareDenyNone);
        TCassetteDirectory result;
        auto directory = SectionDirectory::ReadFrom(stream, stream.GetSize(), DIRECTORY_SCAN_LIMIT_LONG, &result.Offset);
        if (!directory) {
            if (why)
                *why = WorkingFiles::NoDirectoryText(cassette);
            return std::nullopt;
        }
        result.Directory = std::move(*directory);
        return result;
    } catch (const std::exception &e) {
        if (why)
            *why = WorkingFiles::ReadFailureText(cassette, e);
        return std::nullopt;
    }
}

void WriteDirectory(const std::string &cassette, const TCassetteDirectory &directory)
{
    TFileStream stream(cassette, fmOpenReadWrite | fmShareDenyNone);
    const std::string bytes = directory.Directory.Bytes();
    stream.Seek(directory.Offset, soBeginning);
    DocumentIO::WriteChecked(stream, bytes.data(), static_cast<int64_t>(bytes.size()));
    stream.SetSize(directory.Offset + static_cast<int64_t>(bytes.size()));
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
    auto found = ReadDirectory(cassette);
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
