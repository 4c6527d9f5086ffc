/*
 * Reads and writes the audio data of RIFF wave files in whole frames, over a file or a block of
 * memory. Init picks the direction from the format pointer: with a format it lays out a new file,
 * with null it parses an existing one. Both paths settle FFormat and FDataOffset, which must be in
 * place before Read, Write or Seek is called. When writing, the data and RIFF chunks stay open
 * until Close ends them. The destructors close too but swallow an Exception, so a caller who must
 * know whether the file was finished calls Close first.
 */
#include "conversion/Waveio.h"

#include "base/Exceptions.h"
#include "platform/OwnFiles.h"

#include <QBuffer>
#include <QFile>
#include <algorithm>

namespace {
constexpr uint32_t kWave = FourCC('W', 'A', 'V', 'E');
constexpr uint32_t kFmt = FourCC('f', 'm', 't', ' ');
constexpr uint32_t kData = FourCC('d', 'a', 't', 'a');
constexpr uint32_t kFact = FourCC('f', 'a', 'c', 't');

[[noreturn]] void Raise(const char *text) { throw Exception(text); }
} // namespace

TWaveStream::TWaveStream(RiffFile *handle, const TACMWaveFormat *format) { Init(handle, format); }

TWaveStream::~TWaveStream() { CloseQuietly(); }

void TWaveStream::Init(RiffFile *handle, const TACMWaveFormat *format)
{
    FHandle = handle;
    try {
        if (format) {
            FWriting = true;
            CreateWave(*format);
        } else {
            FSize = CheckMMIOWave();
        }
    } catch (...) {
        FClosed = true; // nothing to finish, and the handle may go away with the caller
        throw;
    }
}

void TWaveStream::CreateWave(const TACMWaveFormat &format)
{
    // Refused before the first chunk is created, so a bad format writes nothing to the handle.
    if (format.nBlockAlign == 0)
        Raise("Error writing wave format.");
    FRiffChunk = RiffChunk();
    FRiffChunk.Id = RiffId;
    FRiffChunk.FormType = kWave;
    if (FHandle->CreateChunk(FRiffChunk, true) != RiffStatus::Ok)
        Raise("Error creating chunk.");
    RiffChunk fmt;
    fmt.Id = kFmt;
    if (FHandle->CreateChunk(fmt) != RiffStatus::Ok)
        Raise("Error creating chunk.");
    // The chunk holds the 18-byte head plus the extra bytes really held: an extra size of 18 gives
    // 36 bytes, and one of 129 is cut to 111 and gives 129 bytes.
    const auto bytes = format.FmtChunkBytes(true);
    if (FHandle->Write(bytes.data(), static_cast<int64_t>(bytes.size())) != static_cast<int64_t>(bytes.size()))
        Raise("Error writing wave format.");
    FFormat = format;
    // FFormat states the extra size that went into the file, so 129 in the caller's record becomes
    // 111 here.
    FFormat.cbSize = static_cast<uint16_t>(format.ExtraBytes());
    // The format chunk has to be ended before the data chunk begins, since the two are siblings
    // inside the RIFF chunk.
    if (FHandle->Ascend(fmt) != RiffStatus::Ok)
        Raise("Cannot ascend chunk.");
    FDataChunk = RiffChunk();
    FDataChunk.Id = kData;
    if (FHandle->CreateChunk(FDataChunk) != RiffStatus::Ok)
        Raise("Error creating chunk.");
    FDataOffset = FDataChunk.DataOffset;
}

// Parses the headers and returns the length in frames. The format must be read before the data
// chunk is measured, because the byte count is divided by the frame size.
int64_t TWaveStream::CheckMMIOWave()
{
    if (FHandle->Seek(0, 0) != 0 || FHandle->Descend(FRiffChunk, nullptr, RiffFile::Find::Here) != RiffStatus::Ok)
        Raise("Invalid multimedia file!");
    if (FRiffChunk.Id != RiffId || FRiffChunk.FormType != kWave)
        Raise("Not a wave file!");
    RiffChunk fmt;
    fmt.Id = kFmt;
    if (FHandle->Descend(fmt, &FRiffChunk, RiffFile::Find::Chunk) != RiffStatus::Ok)
        Raise("Couldn't find 'fmt' chunk!");
    if (fmt.Size < 16)
        Raise("Abnormal 'fmt' size!");
    // Zeroed so that whatever the chunk does not supply, such as the extra size of a 16-byte
    // chunk, reads as zero.
    uint8_t head[TACMWaveFormat::RecordSize] = {};
    if (FHandle->Read(head, 16) != 16)
        Raise("Error reading 'fmt' chunk!");
    uint16_t extra = 0;
    // A compressed format's extra size follows the 16 bytes, when the chunk holds it at all.
    if ((head[0] | (head[1] << 8)) != WAVE_FORMAT_PCM && fmt.Size >= 18) {
        if (FHandle->Read(head + 16, 2) != 2)
            Raise("Error reading 'waveformatex' length!");
        extra = static_cast<uint16_t>(head[16] | (head[17] << 8));
        // The declared extra bytes must fit in the chunk: an extra size of 32 in a 40-byte chunk
        // needs 50 bytes and is refused.
        if (18 + static_cast<uint32_t>(extra) > fmt.Size)
            Raise("Error reading 'waveformatex'!");
    }
    // At most the record's room is kept; the rest of a longer chunk is skipped by the ascend.
    const uint16_t kept = std::min<uint16_t>(extra, TACMWaveFormat::ExtraCapacity);
    if (kept && FHandle->Read(head + 18, kept) != kept)
        Raise("Error reading 'waveformatex'!");
    // The stored extra size is replaced by the number of bytes kept, so 200 in the file becomes
    // 111 in the record, and PCM gets 0.
    head[16] = static_cast<uint8_t>(kept & 0xFF);
    head[17] = static_cast<uint8_t>(kept >> 8);
    FFormat = TACMWaveFormat::FromBytes(head, sizeof head);
    if (!FFormat.ResolveExtensible() || FFormat.nBlockAlign == 0)
        Raise("Error reading 'fmt' chunk!");
    if (FHandle->Ascend(fmt) != RiffStatus::Ok)
        Raise("Error ascending from 'fmt' chunk!");
    ReadFact();
    // The search for "fact" moves the position, so the search for "data" starts over at the first
    // chunk, 4 bytes in, just after the form type.
    if (FHandle->Seek(FRiffChunk.DataOffset + 4, 0) < 0)
        Raise("Error seeking data!");
    FDataChunk = RiffChunk();
    FDataChunk.Id = kData;
    if (FHandle->Descend(FDataChunk, &FRiffChunk, RiffFile::Find::Chunk) != RiffStatus::Ok)
        Raise("Error seeking data!");
    FDataOffset = FDataChunk.DataOffset;
    FDataBytes = FHandle->DataAvailable(FDataChunk);
    return FDataBytes / FrameBytes();
}

// The sample count of a compressed file's "fact" chunk, which tells how many frames its last,
// padded block really holds.
void TWaveStream::ReadFact()
{
    // The chunk is optional: on any failure here FFactSamples keeps its earlier value and opening
    // goes on.
    if (FHandle->Seek(FRiffChunk.DataOffset + 4, 0) < 0)
        return;
    RiffChunk fact;
    fact.Id = kFact;
    uint8_t count[4];
    // Little-endian count. The top byte is widened before the shift so that a count of 0x80000000
    // or more stays positive.
    if (FHandle->Descend(fact, &FRiffChunk, RiffFile::Find::Chunk) == RiffStatus::Ok && fact.Size >= 4 &&
        FHandle->Read(count, 4) == 4)
        FFactSamples = count[0] | (count[1] << 8) | (count[2] << 16) | (static_cast<int64_t>(count[3]) << 24);
}

// Counts are in frames, not bytes. The result may be smaller than asked for, and 0 at the end of
// the data.
int64_t TWaveStream::Read(void *buffer, int64_t count)
{
    if (count <= 0)
        return 0;
    int64_t frames = count;
    if (!FWriting) {
        // Keeps reads out of any chunks that follow the data. With 10 bytes left and 4-byte
        // frames, 2 frames are read; a position past the end gives 0.
        const int64_t left = FDataOffset + FDataBytes - FHandle->Position();
        frames = std::min(frames, std::max<int64_t>(left, 0) / FrameBytes());
    }
    const int64_t bytes = FHandle->Read(buffer, frames * FrameBytes());
    if (bytes < 0)
        Raise("Error reading from file.");
    return bytes / FrameBytes();
}

// Offset and result are in frames relative to the start of the data. With data at byte 44 and
// 4-byte frames, offset 10 from the start goes to byte 84 and returns 10. A target before the data
// raises.
int64_t TWaveStream::Seek(int64_t offset, int origin)
{
    int64_t base = FDataOffset;
    if (origin == 1)
        base = FHandle->Position();
    else if (origin == 2)
        base = FWriting ? FHandle->FileSize() : FDataOffset + FDataBytes;
    const int64_t target = base + offset * FrameBytes();
    if (target < FDataOffset || FHandle->Seek(target, 0) < 0)
        Raise("Seeking to an invalid location in the file.");
    return (target - FDataOffset) / FrameBytes();
}

int64_t TWaveStream::Write(const void *buffer, int64_t count)
{
    if (count <= 0)
        return 0;
    const int64_t bytes = FHandle->Write(buffer, count * FrameBytes());
    if (bytes < 0)
        Raise("Error writing to file.");
    return bytes / FrameBytes();
}

void TWaveStream::Close()
{
    if (FClosed)
        return;
    // Set before the work, so a close that raises is not tried again by the destructor.
    FClosed = true;
    if (!FWriting)
        return;
    // The caller may have sought back, so the position goes to the end before the chunks are
    // ended, the inner data chunk before the RIFF chunk around it.
    if (FHandle->Seek(0, 2) < 0 || FHandle->Ascend(FDataChunk) != RiffStatus::Ok ||
        FHandle->Ascend(FRiffChunk) != RiffStatus::Ok)
        Raise("Cannot ascend chunk.");
    if (!FHandle->Flush())
        Raise("Cannot flush.");
}

void TWaveStream::CloseQuietly() noexcept
{
    try {
        Close();
    } catch (const Exception &) {
    }
}

TFileWaveStream::TFileWaveStream(const QString &fileName, const TACMWaveFormat *format)
{
    auto file = std::make_unique<QFile>(fileName);
    // A format means writing, which empties an existing file; without one the file is only read.
    const auto mode = format ? QIODevice::ReadWrite | QIODevice::Truncate : QIODevice::ReadOnly;
    if (!OwnFiles::OpenQFile(*file, mode))
        Raise("Can't open file stream.");
    FDevice = std::move(file);
    FRiff = std::make_unique<RiffFile>(*FDevice);
    Init(FRiff.get(), format);
}

// Closes while this class's own part still exists. The base destructor calls CloseQuietly again,
// which returns at once because FClosed is set.
TFileWaveStream::~TFileWaveStream() { CloseQuietly(); }

TMemoryWaveStream::TMemoryWaveStream(const void *memory, int64_t size, const TACMWaveFormat *format)
{
    // Null memory is accepted only together with size 0.
    if ((!memory && size != 0) || size < 0 || size > INT32_MAX)
        Raise("Can't open memory stream.");
    auto buffer = std::make_unique<QBuffer>();
    // The bytes are not copied: the caller's memory must stay valid and unchanged for as long as
    // the stream is used.
    buffer->setData(QByteArray::fromRawData(static_cast<const char *>(memory), static_cast<qsizetype>(size)));
    if (!buffer->open(QIODevice::ReadOnly))
        Raise("Can't open memory stream.");
    FDevice = std::move(buffer);
    FRiff = std::make_unique<RiffFile>(*FDevice);
    Init(FRiff.get(), format);
}

TMemoryWaveStream::~TMemoryWaveStream() { CloseQuietly(); }
