#pragma once
// Crafted MPEG audio frames and ID3v2 tags for the MP3 information and tag tests.
#include <cstdint>
#include <string>
#include <vector>

namespace mp3bytes {

using Bytes = std::vector<uint8_t>;

enum Version { Mpeg1 = 3, Mpeg2 = 2, Mpeg25 = 0, ReservedVersion = 1 };
enum Layer { LayerI = 3, LayerII = 2, LayerIII = 1, ReservedLayer = 0 };
enum Mode { Stereo = 0, JointStereo = 1, Dual = 2, Mono = 3 };

struct Header {
    int Version = Mpeg1;
    int Layer = LayerIII;
    int BitRateIndex = 9;      // 128 kbit/s in MPEG 1 layer III
    int RateIndex = 0;         // 44100 Hz in MPEG 1
    bool Padding = false;
    int Mode = Stereo;
    int ModeExt = 0;

    Bytes Encode() const
    {
        return {0xFF, uint8_t(0xE0 | Version << 3 | Layer << 1 | 1), uint8_t(BitRateIndex << 4 | RateIndex << 2 | Padding << 1),
                uint8_t(Mode << 6 | ModeExt << 4)};
    }
};

inline void Append(Bytes &out, const Bytes &more) { out.insert(out.end(), more.begin(), more.end()); }

// count frames of frameLen bytes: the header, then zeros.
inline Bytes Frames(const Header &h, int frameLen, int count)
{
    Bytes out;
    for (int i = 0; i < count; ++i) {
        Bytes frame = h.Encode();
        frame.resize(static_cast<size_t>(frameLen), 0);
        Append(out, frame);
    }
    return out;
}

inline void PutBE32(Bytes &out, uint32_t v)
{
    for (int s = 24; s >= 0; s -= 8)
        out.push_back(uint8_t(v >> s));
}

// A first frame that carries a Xing (or Info) block at offset `at` inside it.
inline Bytes XingFrame(const Header &h, int frameLen, int at, const char *tag, uint32_t flags, uint32_t frames,
                       uint32_t bytes)
{
    Bytes frame = h.Encode();
    frame.resize(static_cast<size_t>(at), 0);
    frame.insert(frame.end(), tag, tag + 4);
    PutBE32(frame, flags);
    if (flags & 1)
        PutBE32(frame, frames);
    if (flags & 2)
        PutBE32(frame, bytes);
    frame.resize(static_cast<size_t>(frameLen), 0);
    return frame;
}

// An ID3v2 header: "ID3", major, revision, flags, then size in 7-bit groups.
inline Bytes Id3v2Header(uint32_t size, uint8_t major = 3, uint8_t flags = 0)
{
    return {'I', 'D', '3', major, 0, flags, uint8_t(size >> 21 & 0x7F), uint8_t(size >> 14 & 0x7F),
            uint8_t(size >> 7 & 0x7F), uint8_t(size & 0x7F)};
}

// An ID3v2.3 frame header with the given (possibly lying) data size.
inline Bytes Id3Frame(const std::string &id, uint32_t dataSize, const Bytes &data)
{
    Bytes out(id.begin(), id.end());
    PutBE32(out, dataSize);
    out.push_back(0);
    out.push_back(0);
    Append(out, data);
    return out;
}

} // namespace mp3bytes
