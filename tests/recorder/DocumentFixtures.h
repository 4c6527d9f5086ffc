#pragma once
// Builds document bytes by hand from their layouts, so the tests do not depend on the writer.
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "recorder/SectionDirectory.h"

namespace fixture {

inline void le32(std::string &out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

inline std::string entry(int32_t number, uint32_t start, uint32_t end, const std::string &text = "1%05.03.2007|2%09:04:02")
{
    std::string out;
    le32(out, static_cast<uint32_t>(number));
    le32(out, start);
    le32(out, end);
    out += MakeSectionTitle(text);
    return out;
}

inline std::string header(uint32_t word)
{
    std::string out;
    le32(out, DIRECTORY_MAGIC);
    le32(out, word);
    return out;
}

inline uint32_t pcmWord() { return MakePcmFormatWord(2, 16, 44100); }

// Deterministic "audio" bytes that never contain a marker.
inline std::string audio(size_t size, unsigned seed = 1)
{
    std::string out(size, '\0');
    uint32_t x = seed * 2654435761u + 12345;
    for (auto &c : out) {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>((x >> 16) & 0x7F);
    }
    return out;
}

inline std::string trailer(uint32_t s, uint32_t d, uint32_t n)
{
    std::string out;
    le32(out, 0xFAFAFAFAu);
    le32(out, s);
    le32(out, d);
    le32(out, n);
    return out;
}

// audio part + strings + digest + notes + trailer
inline std::string lecture(const std::string &audioPart, const std::string &strings, const std::string &digest,
                           const std::string &notes)
{
    const uint32_t s = static_cast<uint32_t>(audioPart.size());
    const uint32_t d = s + static_cast<uint32_t>(strings.size());
    const uint32_t n = d + static_cast<uint32_t>(digest.size());
    return audioPart + strings + digest + notes + trailer(s, d, n);
}

inline void write(const std::string &path, const std::string &bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string read(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace fixture
