#include "conversion/AudioInfo.h"

#include "Components/Uc/UcSysUtils.h"
#include "Components/Uc/UcSystem.h"
#include "base/Classes.h"
#include "base/SysUtils.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

constexpr int64_t SearchChunk = 128;
constexpr int64_t SeamOverlap = 4;
constexpr int64_t XingBlockSize = 120;   // tag, flags, frames, bytes, 100-byte TOC, quality
constexpr uint32_t XingFramesFlag = 1, XingBytesFlag = 2, XingTocFlag = 4, XingQualityFlag = 8;

uint32_t GetBE32(const uint8_t *p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

int32_t ClampToInt32(double value)
{
    if (!(value < double(std::numeric_limits<int32_t>::max())))
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(value);
}

void ReadAt(TStream &stream, int64_t position, uint8_t *buffer, int64_t count)
{
    stream.SetPosition(position);
    stream.ReadBuffer(buffer, count);
}

} // namespace

void TAudioInfo::ClearInfo()
{
    FFrameHdr = TMpegFrameHdr();
    FFirstFrame = -1;
    FVBR = false;
    FXingFound = 0;
    FXingFlags = FXingFrames = FXingBytes = FXingQuality = 0;
    std::memset(FXingTOC, 0, sizeof FXingTOC);
    FID3v1 = TID3v1Tag();
    FID3v2.SetOk(false);
    FDuration = -1;
    FBitRate = 0;
    FFrameCount = -1;
    FAudioBytes = -1;
    FFileSize = -1;
    FFileDate = -1;
    FFileAttr = 0;
}

void TAudioInfo::LoadFromFile(const std::string &fileName)
{
    ClearInfo();
    if (Trim(fileName).empty())
        return;
    int64_t size = 0;
    {
        TFileStream stream(fileName, fmOpenRead | fmShareDenyNone);
        size = stream.GetSize();
        LoadFromStream(stream, size);
    }
    FFileSize = static_cast<int32_t>(std::min<int64_t>(size, std::numeric_limits<int32_t>::max()));
    const WideString wide = UTF8Decode(fileName);
    FFileDate = WideFileAge(wide);
    FFileAttr = static_cast<uint32_t>(WideFileGetAttr(wide));
}

void TAudioInfo::LoadFromStream(TStream &stream, int64_t size)
{
    ClearInfo();
    const int64_t start = stream.GetPosition();
    size = std::min(size, stream.GetSize() - start);
    if (size < 1)
        return;
    // Offsets held in 32-bit fields: a larger range is read as its first 2 GiB.
    size = std::min<int64_t>(size, std::numeric_limits<int32_t>::max());

    const int64_t skip = size > 10 ? TagSkip(stream, start, size) : 0;
    FindFirstFrame(stream, start, skip, size);

    const bool valid = FFirstFrame >= 0 && FFrameHdr.GetOk();
    if (valid)
        ReadXingHeader(stream, start, size);

    // The ID3v1 tag: at the end of what follows the first frame, or of the whole range.
    const int64_t tagFrom = valid ? std::min<int64_t>(size, FFirstFrame + FFrameHdr.GetFrameLen()) : 0;
    stream.SetPosition(start + tagFrom);
    FID3v1.LoadFromStream(stream, size - tagFrom);

    if (FAudioBytes < 0 && FFirstFrame >= 0)
        FAudioBytes = static_cast<int32_t>(std::max<int64_t>(0, size - FFirstFrame - (FID3v1.Found() ? ID3V1_TAG_SIZE : 0)));
    if (!valid || FVBR)
        return;
    // Constant bit rate.
    FFrameCount = FAudioBytes / FFrameHdr.GetFrameLen();
    FBitRate = FFrameHdr.GetBitRate();
    FDuration = FBitRate < 1 ? 0 : ClampToInt32(std::round(double(FAudioBytes) * 8.0 / FBitRate * 1000.0));
}

// Loads the ID3v2 tag and returns the bytes to skip before the frame search. A valid header
// whose tag lies inside the range is skipped by its own size (and footer), even when no frame in
// it could be read: tags of other layouts and tags holding only padding are passed over too.
int64_t TAudioInfo::TagSkip(TStream &stream, int64_t start, int64_t size)
{
    stream.SetPosition(start);
    FID3v2.LoadFromStream(stream, size);
    const TID3V2Header &header = FID3v2.Header();
    if (!header.Ok())
        return 0;
    const int64_t whole = int64_t(header.Size()) + int64_t(ID3V2_HEADER_SIZE) * (header.HasFooter() ? 2 : 1);
    return whole <= size ? whole : FID3v2.GetSize();
}

// Looks for the first frame in chunks of 128 bytes that overlap by 4 bytes, up to FSearchLimit
// bytes after the tag. A header counts when another valid header follows it at its frame length.
// When none does, a header whose successor would lie past the end (a range holding one frame) is
// taken, else the one found in the last chunk examined.
void TAudioInfo::FindFirstFrame(TStream &stream, int64_t start, int64_t skip, int64_t size)
{
    const int64_t limitEnd = std::min<int64_t>(size, skip + std::max<int32_t>(FSearchLimit, 0));
    uint8_t chunk[SearchChunk];
    int64_t unchecked = -1;   // first header whose successor lies past the end
    int64_t lastChunkHit = -1;
    for (int64_t at = skip; at + SeamOverlap <= limitEnd; at += SearchChunk - SeamOverlap) {
        const int64_t count = std::min(SearchChunk, limitEnd - at);
        ReadAt(stream, start + at, chunk, count);
        lastChunkHit = -1;
        TMpegFrameHdr candidate;
        for (int64_t i = 0; i + 4 <= count; ++i) {
            const int found = candidate.Locate(chunk + i, static_cast<size_t>(count - i));
            if (found < 0)
                break;
            i += found;
            const int64_t offset = at + i;
            if (lastChunkHit < 0)
                lastChunkHit = offset;
            const int64_t next = offset + candidate.GetFrameLen();
            if (next + 4 > size) {
                if (unchecked < 0)
                    unchecked = offset;
                continue;
            }
            uint8_t bytes[4];
            ReadAt(stream, start + next, bytes, 4);
            TMpegFrameHdr second;
            if (second.Load(bytes, 4)) {
                FFirstFrame = static_cast<int32_t>(offset);
                FFrameHdr = candidate;
                return;
            }
        }
        if (at + count >= limitEnd)
            break;
    }
    const int64_t chosen = unchecked >= 0 ? unchecked : lastChunkHit;
    if (chosen < 0)
        return;
    uint8_t bytes[4];
    ReadAt(stream, start + chosen, bytes, 4);
    FFrameHdr.Load(bytes, 4);
    FFirstFrame = static_cast<int32_t>(chosen);
}

void TAudioInfo::ReadXingHeader(TStream &stream, int64_t start, int64_t size)
{
    const bool mono = FFrameHdr.GetChannelMode() == 3;
    const bool mpeg1 = FFrameHdr.GetVersion() == 1;
    const int64_t sideInfoEnd = mpeg1 ? (mono ? 21 : 36) : (mono ? 13 : 21);
    const int64_t at = FFirstFrame + sideInfoEnd;
    if (at + XingBlockSize > size)
        return;
    uint8_t block[XingBlockSize];
    ReadAt(stream, start + at, block, XingBlockSize);
    // LAME marks a constant-bit-rate file with "Info"; the layout is the same.
    if (std::memcmp(block, "Xing", 4) != 0 && std::memcmp(block, "Info", 4) != 0)
        return;
    FVBR = true;
    FXingFound = 1;
    FXingFlags = GetBE32(block + 4);
    const uint8_t *p = block + 8;
    if (FXingFlags & XingFramesFlag) {
        FXingFrames = GetBE32(p);
        p += 4;
    }
    if (FXingFlags & XingBytesFlag) {
        FXingBytes = GetBE32(p);
        p += 4;
    }
    if (FXingFlags & XingTocFlag) {
        std::memcpy(FXingTOC, p, sizeof FXingTOC);
        p += sizeof FXingTOC;
    }
    if (FXingFlags & XingQualityFlag)
        FXingQuality = GetBE32(p);

    const int rate = FFrameHdr.GetSamplingRate();
    if (rate > 0)
        FDuration = ClampToInt32(std::round(double(FFrameHdr.GetSamplesPerFrame()) / rate * FXingFrames * 1000.0));
    FFrameCount = ClampToInt32(FXingFrames);
    if (FXingBytes == 0)
        return;
    if (FDuration > 0)
        FBitRate = ClampToInt32(std::round(double(FXingBytes) * 8.0 * 1000.0 / FDuration));
    const int64_t present = size - FFirstFrame;
    if (present < int64_t(FXingBytes)) {
        // A cut file: its play time and frames in proportion to the bytes it still holds.
        const double part = double(present) / double(FXingBytes);
        if (FDuration > 0)
            FDuration = ClampToInt32(std::round(FDuration * part));
        FFrameCount = ClampToInt32(std::round(FFrameCount * part));
    } else {
        FAudioBytes = ClampToInt32(FXingBytes);
    }
}
