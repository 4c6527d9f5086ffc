#pragma once
// The 129-byte wave format record the codec layer and the converter exchange: the 18-byte wave
// format head (tag, channels, rate, average bytes per second, block align, bits, extra size) and
// 111 bytes of format-specific extra data. For MPEG layer 3 the extra data hold the five MP3
// fields (wID, fdwFlags, nBlockSize, nFramesPerBlock, nCodecDelay), read through the accessors.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

class TStream;

inline constexpr uint16_t WAVE_FORMAT_PCM = 0x0001;
inline constexpr uint16_t WAVE_FORMAT_ADPCM = 0x0002;
inline constexpr uint16_t WAVE_FORMAT_IEEE_FLOAT = 0x0003;
inline constexpr uint16_t WAVE_FORMAT_ALAW = 0x0006;
inline constexpr uint16_t WAVE_FORMAT_MULAW = 0x0007;
inline constexpr uint16_t WAVE_FORMAT_IMA_ADPCM = 0x0011;
inline constexpr uint16_t WAVE_FORMAT_MPEGLAYER3 = 0x0055;
inline constexpr uint16_t WAVE_FORMAT_EXTENSIBLE = 0xFFFE;

struct TACMWaveFormat {
    static constexpr size_t HeadSize = 18;       // the head up to and including the extra size
    static constexpr size_t ExtraCapacity = 111;
    static constexpr size_t RecordSize = HeadSize + ExtraCapacity; // 129

    // The component's default: 8-bit mono PCM at 22050 Hz, with the extra size field at 129.
    uint16_t wFormatTag = WAVE_FORMAT_PCM;
    uint16_t nChannels = 1;
    uint32_t nSamplesPerSec = 22050;
    uint32_t nAvgBytesPerSec = 22050;
    uint16_t nBlockAlign = 1;
    uint16_t wBitsPerSample = 8;
    uint16_t cbSize = 129;
    std::array<uint8_t, ExtraCapacity> Extra{};

    // A PCM record: block align = channels x bits / 8, average bytes = rate x block align.
    static TACMWaveFormat Pcm(uint32_t rate, uint16_t channels, uint16_t bits, uint16_t extraSize = 18);
    // The record with every field zero.
    static TACMWaveFormat Zero();

    bool IsPcm() const { return wFormatTag == WAVE_FORMAT_PCM; }
    // An extensible record (tag 0xFFFE, whose extra data name the real format by a GUID built on
    // a format tag) becomes the plain record of that tag: PCM and IEEE float samples are stored
    // the same way in both. Other records are left as they are. False when an extensible record
    // does not name a format by a tag.
    bool ResolveExtensible();
    // The extra bytes that are really held: the extra size, bounded by the record's capacity.
    size_t ExtraBytes() const { return cbSize < ExtraCapacity ? cbSize : ExtraCapacity; }

    // The MPEG layer-3 fields inside Extra.
    uint16_t wID() const { return Get16(0); }
    uint32_t fdwFlags() const { return Get16(2) | (static_cast<uint32_t>(Get16(4)) << 16); }
    uint16_t nBlockSize() const { return Get16(6); }
    uint16_t nFramesPerBlock() const { return Get16(8); }
    uint16_t nCodecDelay() const { return Get16(10); }
    void SetMp3Fields(uint16_t id, uint32_t flags, uint16_t blockSize, uint16_t framesPerBlock, uint16_t codecDelay);

    // The record as its 129 stored bytes (little-endian), and back from up to 129 bytes (the rest
    // zero). FromBytes never reads past size.
    std::array<uint8_t, RecordSize> ToBytes() const;
    static TACMWaveFormat FromBytes(const uint8_t *data, size_t size);
    // The bytes of a WAV "fmt " chunk: the 16-byte head, or the 18-byte head plus the held extra
    // bytes (the extra size written is the number of bytes that follow).
    std::vector<uint8_t> FmtChunkBytes(bool withExtra) const;

    bool operator==(const TACMWaveFormat &) const = default;

private:
    uint16_t Get16(size_t at) const { return static_cast<uint16_t>(Extra[at] | (Extra[at + 1] << 8)); }
    void Set16(size_t at, uint16_t v)
    {
        Extra[at] = static_cast<uint8_t>(v & 0xFF);
        Extra[at + 1] = static_cast<uint8_t>(v >> 8);
    }
};

// The stored form of a format record in a component's properties: a 32-bit little-endian length
// (129) and the record's bytes. ReadFormat takes at most 129 bytes into the record and skips any
// further stored bytes, so a longer stored length cannot overrun it; a stream that ends early
// raises the stream's read error.
void WriteAcmFormat(const TACMWaveFormat &format, TStream &stream);
void ReadAcmFormat(TACMWaveFormat &format, TStream &stream);
