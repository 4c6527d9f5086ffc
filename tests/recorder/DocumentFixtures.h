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

inline uint32_t getLe32(const std::string &bytes, size_t at)
{
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(bytes[at + static_cast<size_t>(i)]);
    return v;
}

// One section as read back by hand from a PCM audio part.
struct ReadSection {
    int32_t number = 0;
    uint32_t start = 0, end = 0;
    std::string title;   // up to the CR
    std::string samples; // the audio bytes of the range
};

// The audio part of a lecture file: the bytes before the offset in its 16-byte trailer; empty
// when the trailer is missing.
inline std::string lectureAudio(const std::string &file)
{
    if (file.size() < 16 || getLe32(file, file.size() - 16) != 0xFAFAFAFAu)
        return std::string();
    return file.substr(0, getLe32(file, file.size() - 12));
}

// The directory at the end of PCM audio bytes: the last marker that a whole number of 140-byte
// entries follows. found is false when there is none.
inline std::vector<ReadSection> pcmSections(const std::string &audioPart, bool &found, uint32_t *word = nullptr)
{
    std::vector<ReadSection> sections;
    found = false;
    for (size_t pos = audioPart.size() >= 8 ? audioPart.size() - 8 : 0; audioPart.size() >= 8; pos -= 140) {
        if (getLe32(audioPart, pos) == 0xFEFEFEFEu) {
            found = true;
            if (word)
                *word = getLe32(audioPart, pos + 4);
            for (size_t at = pos + 8; at + 140 <= audioPart.size(); at += 140) {
                ReadSection s;
                s.number = static_cast<int32_t>(getLe32(audioPart, at));
                s.start = getLe32(audioPart, at + 4);
                s.end = getLe32(audioPart, at + 8);
                const std::string title = audioPart.substr(at + 12, 128);
                s.title = title.substr(0, title.find('\r'));
                if (s.start <= s.end && s.end <= pos)
                    s.samples = audioPart.substr(s.start, s.end - s.start);
                sections.push_back(s);
            }
            break;
        }
        if (pos < 140)
            break;
    }
    return sections;
}

// The sections of a directory as the program opens them: section n is the first entry numbered
// n, for n = 1..count; an entry marked deleted (0xFFFF) or numbered out of range is passed over,
// though its audio stays in the file until a pack. A number no entry carries reads as a section
// without audio or title.
inline std::vector<ReadSection> openedSections(const std::vector<ReadSection> &entries, int count)
{
    std::vector<ReadSection> sections;
    for (int n = 1; n <= count; ++n) {
        ReadSection s;
        s.number = n;
        for (const ReadSection &e : entries)
            if (e.number == n) {
                s = e;
                break;
            }
        sections.push_back(s);
    }
    return sections;
}

} // namespace fixture
