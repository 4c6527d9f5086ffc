#include "recorder/PcmCassette.h"

#include <algorithm>
#include <cerrno>
#include <unistd.h>
#include <memory>
#include <numeric>

#include "base/Classes.h"
#include "base/Exceptions.h"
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
        if (!directory)
            return std::nullopt;
        result.Directory = std::move(*directory);
        return result;
    } catch (const std::exception &e) {
        if (why)
            *why = WorkingFiles::ReadFailureText(cassette, errno, e.what());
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

void MoveDown(int handle, int64_t from, int64_t to, int64_t count, IProgress *progress)
{
    if (count <= 0 || from == to)
        return;
    if (to > from)
        throw EWriteError(SWriteError);
    int64_t done = 0;
    // Chunks that do not overlap their target the kernel copies inside the file.
    const int64_t kernelChunk = std::min<int64_t>(DocumentIO::CopyBufferSize * 8, from - to);
    while (kernelChunk >= DocumentIO::CopyBufferSize && done < count) {
        const int64_t want = std::min(kernelChunk, count - done);
        DocumentIO::CheckWrite(want);
        loff_t in = from + done, out = to + done;
        const ssize_t n = ::copy_file_range(handle, &in, handle, &out, static_cast<size_t>(want), 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break; // not possible here: plain reads and writes take over
        done += n;
        if (progress)
            progress->Advance(n);
    }
    THandleStream file(handle);
    const int64_t bufferSize = std::min(DocumentIO::CopyBufferSize, count - done);
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[static_cast<size_t>(std::max<int64_t>(bufferSize, 1))]);
    while (done < count) {
        const int64_t want = std::min(bufferSize, count - done);
        file.Seek(from + done, soBeginning);
        file.ReadBuffer(buffer.get(), want);
        file.Seek(to + done, soBeginning);
        DocumentIO::WriteChecked(file, buffer.get(), want);
        done += want;
        if (progress)
            progress->Advance(want);
    }
}

TPackResult Pack(const std::string &cassette, int32_t current, IProgress *progress)
{
    TPackResult result;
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

    TFileStream stream(cassette, fmOpenReadWrite | fmShareDenyNone);
    if (progress)
        progress->Begin("Packing...", audioEnd);
    int64_t read = 0;  // audio up to here has been taken or dropped
    int64_t write = 0; // packed audio ends here
    std::vector<TSectionEntry> kept;
    for (size_t index : order) {
        TSectionEntry e = entries[index];
        const int64_t end = e.End;
        const int64_t from = std::max<int64_t>(e.Start, read);
        const int64_t length = std::max<int64_t>(0, static_cast<int64_t>(e.End) - from);
        int64_t advanced = 0;
        if (IsLiveSection(e.Number)) {
            if (from != write) {
                MoveDown(stream.Handle(), from, write, length, progress);
                advanced = length;
            }
            e.Start = static_cast<uint32_t>(write);
            e.End = static_cast<uint32_t>(write + length);
            write += length;
            kept.push_back(e);
        }
        const int64_t newRead = std::max(read, end);
        if (progress && newRead - read - advanced > 0)
            progress->Advance(newRead - read - advanced);
        read = newRead;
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
    const std::string bytes = packed.Bytes();
    stream.Seek(write, soBeginning);
    DocumentIO::WriteChecked(stream, bytes.data(), static_cast<int64_t>(bytes.size()));
    stream.SetSize(write + static_cast<int64_t>(bytes.size()));
    if (progress) {
        if (audioEnd > read)
            progress->Advance(audioEnd - read);
        progress->End();
    }
    result.Packed = true;
    result.AudioEnd = write;
    return result;
}

} // namespace PcmCassette
