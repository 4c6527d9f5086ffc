#pragma once
// Builders for WAV files in tests: chunks assembled byte by byte (so that sizes can lie), PCM
// signals, and helpers that write and read whole files.
#include <QString>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace wav {

using Bytes = std::vector<uint8_t>;

inline void Put16(Bytes &b, uint32_t v)
{
    b.push_back(static_cast<uint8_t>(v & 0xFF));
    b.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
}
inline void Put32(Bytes &b, uint32_t v)
{
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}
inline uint32_t Get32(const Bytes &b, size_t at)
{
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

// One chunk; declaredSize overrides the true size when given (a lying size).
inline Bytes Chunk(const char *id, const Bytes &data, int64_t declaredSize = -1)
{
    Bytes b(id, id + 4);
    Put32(b, static_cast<uint32_t>(declaredSize >= 0 ? declaredSize : static_cast<int64_t>(data.size())));
    b.insert(b.end(), data.begin(), data.end());
    if (data.size() % 2)
        b.push_back(0);
    return b;
}

inline Bytes Fmt(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits, uint16_t blockAlign = 0)
{
    Bytes b;
    Put16(b, tag);
    Put16(b, channels);
    Put32(b, rate);
    const uint16_t align = blockAlign ? blockAlign : static_cast<uint16_t>(channels * bits / 8);
    Put32(b, rate * align);
    Put16(b, align);
    Put16(b, bits);
    return b;
}

inline Bytes Riff(const std::vector<Bytes> &chunks, const char *form = "WAVE", int64_t declaredSize = -1)
{
    Bytes body(form, form + 4);
    for (const auto &c : chunks)
        body.insert(body.end(), c.begin(), c.end());
    Bytes b{'R', 'I', 'F', 'F'};
    Put32(b, static_cast<uint32_t>(declaredSize >= 0 ? declaredSize : static_cast<int64_t>(body.size())));
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

// A canonical PCM WAV file holding data.
inline Bytes PcmWav(const Bytes &data, uint16_t channels = 1, uint32_t rate = 22050, uint16_t bits = 16)
{
    return Riff({Chunk("fmt ", Fmt(1, channels, rate, bits)), Chunk("data", data)});
}

// 16-bit sine (amplitude 12000) of frames frames, the same on every channel.
inline Bytes Sine16(uint32_t rate, int channels, size_t frames, double hz = 440.0)
{
    Bytes b;
    b.reserve(frames * channels * 2);
    for (size_t i = 0; i < frames; ++i) {
        const auto s = static_cast<int16_t>(std::lround(12000 * std::sin(2 * M_PI * hz * i / rate)));
        for (int c = 0; c < channels; ++c)
            Put16(b, static_cast<uint16_t>(s));
    }
    return b;
}

inline void WriteFile(const std::string &path, const Bytes &b)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char *>(b.data()), static_cast<std::streamsize>(b.size()));
}

inline Bytes ReadFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs a shell command; true when it exits with 0.
inline bool RunTool(const std::string &command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

} // namespace wav
