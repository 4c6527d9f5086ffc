/*
 * Converts the wave format record between its fields and its little-endian bytes, for WAV headers
 * and for component streams. ToBytes and FromBytes define the one byte layout, and the chunk and
 * stream functions build on them. Bytes are placed by shifts, so the result does not depend on the
 * machine's byte order.
 */
#include "conversion/codec/AcmWaveFormat.h"

#include "base/Classes.h"
#include "base/Exceptions.h"

#include <algorithm>
#include <cstring>

namespace {

void Put16(uint8_t *p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v & 0xFF);
    p[1] = static_cast<uint8_t>(v >> 8);
}

void Put32(uint8_t *p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>((v >> (8 * i)) & 0xFF);
}

uint16_t Take16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Take32(const uint8_t *p) { return Take16(p) | (static_cast<uint32_t>(Take16(p + 2)) << 16); }

} // namespace

// For 44100 Hz, 2 channels and 16 bits, the block align is 2 * 16 / 8 = 4 and the average is
// 176400 bytes per second.
TACMWaveFormat TACMWaveFormat::Pcm(uint32_t rate, uint16_t channels, uint16_t bits, uint16_t extraSize)
{
    TACMWaveFormat f;
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = channels;
    f.nSamplesPerSec = rate;
    f.wBitsPerSample = bits;
    f.nBlockAlign = static_cast<uint16_t>(channels * bits / 8);
    f.nAvgBytesPerSec = rate * f.nBlockAlign;
    f.cbSize = extraSize;
    return f;
}

TACMWaveFormat TACMWaveFormat::Zero()
{
    // A default-constructed record is not zero (it is 8-bit mono PCM), so the zero record is
    // decoded from an all-zero buffer.
    return FromBytes(nullptr, 0);
}

bool TACMWaveFormat::ResolveExtensible()
{
    if (wFormatTag != WAVE_FORMAT_EXTENSIBLE)
        return true;
    // Valid bits (2), channel mask (4), then the sub-format GUID: the tag in its first two bytes,
    // zeros, and the fixed tail of the GUIDs made from format tags.
    static constexpr uint8_t GuidTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                             0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    constexpr size_t Guid = 6;
    // 22 is 2 + 4 + 16: valid bits, channel mask and GUID. The checks come before any change, so a
    // false result leaves the record untouched.
    if (cbSize < 22 || std::memcmp(&Extra[Guid + 2], GuidTail, sizeof GuidTail) != 0)
        return false;
    const uint16_t tag = Get16(Guid);
    // A sub-format that is again extensible would leave the record unresolved.
    if (tag == WAVE_FORMAT_EXTENSIBLE)
        return false;
    wFormatTag = tag;
    // The extra data described only the extensible form, so the plain record carries none.
    cbSize = 0;
    Extra.fill(0);
    return true;
}

// Fills the first 12 extra bytes only; the format tag and cbSize remain the caller's job. The
// flags are stored low half first, matching fdwFlags.
void TACMWaveFormat::SetMp3Fields(uint16_t id, uint32_t flags, uint16_t blockSize, uint16_t framesPerBlock,
                                  uint16_t codecDelay)
{
    Set16(0, id);
    Set16(2, static_cast<uint16_t>(flags & 0xFFFF));
    Set16(4, static_cast<uint16_t>(flags >> 16));
    Set16(6, blockSize);
    Set16(8, framesPerBlock);
    Set16(10, codecDelay);
}

// Writes cbSize as it stands, even above the 111 bytes held, so that FromBytes restores an equal
// record.
std::array<uint8_t, TACMWaveFormat::RecordSize> TACMWaveFormat::ToBytes() const
{
    std::array<uint8_t, RecordSize> b{};
    Put16(&b[0], wFormatTag);
    Put16(&b[2], nChannels);
    Put32(&b[4], nSamplesPerSec);
    Put32(&b[8], nAvgBytesPerSec);
    Put16(&b[12], nBlockAlign);
    Put16(&b[14], wBitsPerSample);
    Put16(&b[16], cbSize);
    std::copy(Extra.begin(), Extra.end(), b.begin() + HeadSize);
    return b;
}

TACMWaveFormat TACMWaveFormat::FromBytes(const uint8_t *data, size_t size)
{
    std::array<uint8_t, RecordSize> b{};
    if (data)
        std::memcpy(b.data(), data, std::min(size, RecordSize));
    TACMWaveFormat f;
    f.wFormatTag = Take16(&b[0]);
    f.nChannels = Take16(&b[2]);
    f.nSamplesPerSec = Take32(&b[4]);
    f.nAvgBytesPerSec = Take32(&b[8]);
    f.nBlockAlign = Take16(&b[12]);
    f.wBitsPerSample = Take16(&b[14]);
    f.cbSize = Take16(&b[16]);
    std::copy(b.begin() + HeadSize, b.end(), f.Extra.begin());
    return f;
}

// Unlike ToBytes, this makes the size field agree with what follows: a cbSize of 129 yields 129
// bytes in all, with 111 in the field.
std::vector<uint8_t> TACMWaveFormat::FmtChunkBytes(bool withExtra) const
{
    const auto all = ToBytes();
    if (!withExtra)
        return {all.begin(), all.begin() + 16};
    const size_t extra = ExtraBytes();
    std::vector<uint8_t> out(all.begin(), all.begin() + HeadSize + extra);
    Put16(&out[16], static_cast<uint16_t>(extra));
    return out;
}

void WriteAcmFormat(const TACMWaveFormat &format, TStream &stream)
{
    uint8_t length[4];
    Put32(length, TACMWaveFormat::RecordSize);
    stream.WriteBuffer(length, 4);
    const auto bytes = format.ToBytes();
    stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
}

void ReadAcmFormat(TACMWaveFormat &format, TStream &stream)
{
    uint8_t length[4];
    stream.ReadBuffer(length, 4);
    const uint32_t stored = Take32(length);
    // Starts from the current record, so a shorter stored one replaces only its leading bytes:
    // with a length of 16, cbSize and the extra data keep their values.
    std::array<uint8_t, TACMWaveFormat::RecordSize> bytes = format.ToBytes();
    const uint32_t take = std::min<uint32_t>(stored, TACMWaveFormat::RecordSize);
    stream.ReadBuffer(bytes.data(), take);
    // A stored length of 200 takes 129 bytes and skips 71, leaving the stream at whatever follows
    // the record.
    if (stored > take)
        stream.Seek(stored - take, soCurrent);
    // Assigned last, so a read that raises leaves the caller's format unchanged.
    format = TACMWaveFormat::FromBytes(bytes.data(), bytes.size());
}
