#pragma once
// Helpers for the audio converter's tests: a converter whose events are recorded, MAC cassettes
// holding a signal, and comparisons of 16-bit PCM.
#include "WavFixtures.h"
#include "conversion/MVAConv.h"
#include "fakes/TempDir.h"

#include <QDir>
#include <cstdlib>
#include <string>
#include <vector>

namespace conv {

using wav::Bytes;

struct Events {
    std::vector<std::string> codes;                 // OnException codes, in order
    std::vector<std::string> texts;
    std::vector<std::pair<int, int>> done;          // OnConversionDone arguments
    std::vector<int> titles;                        // OnConversionBegin title indexes
    int modified = 0;                               // OnModifyReadBuffer calls
};

// A converter working in its own folder of dir, with the stub of the build beside it, whose
// events go to events.
inline void Hook(TMVAConv &c, Events &e)
{
    c.OnException = [&e](void *, const std::string &text, const std::string &no) {
        e.codes.push_back(no);
        e.texts.push_back(text);
    };
    c.OnConversionDone = [&e](void *, int w, int l) { e.done.emplace_back(w, l); };
    c.OnConversionBegin = [&e](void *, int64_t, int64_t, int title, const std::string &, uint32_t) { e.titles.push_back(title); };
    c.OnModifyReadBuffer = [&e](void *, void *, int) { ++e.modified; };
}

inline std::string WorkFolder(const TempDir &dir)
{
    QDir().mkpath(QString::fromStdString(dir.file("work")));
    return dir.file("work");
}

// 16-bit mono samples of a tone that never touches zero (the conversion stream turns 0 into 1).
inline Bytes Tone16(uint32_t rate, size_t frames, double hz = 440.0)
{
    Bytes b;
    b.reserve(frames * 2);
    for (size_t i = 0; i < frames; ++i)
        wav::Put16(b, static_cast<uint16_t>(static_cast<int16_t>(std::lround(3000 + 9000 * std::sin(2 * M_PI * hz * i / rate)))));
    return b;
}

// A MAC cassette: the audio, then the marker and the rate.
inline Bytes Mac(const Bytes &audio, uint32_t rate)
{
    Bytes b = audio;
    wav::Put32(b, 0xFEFEFEFEu);
    wav::Put32(b, rate);
    return b;
}

// Sets up an export of the whole audio of a MAC cassette holding 16-bit mono audio at rate.
inline void ExportSection(TMVAConv &c, const std::string &mac, size_t audioBytes, int rate, const std::string &target,
                          const std::string &type)
{
    c.ChangeFrom = mac;
    c.ChangeFromType = "MSG";
    c.ChangeFromFreq = rate;
    c.SetFromChannels(1);
    c.SetFromBits(16);
    c.ChangeTo = target;
    c.ChangeToType = type;
    c.ChangeToFreq = rate;
    c.SetToChannels(1);
    c.SetToBits(16);
    c.ChangeToMessageStart = 0;
    c.ChangeToMessageEnd = static_cast<int64_t>(audioBytes);
}

// The samples of the data chunk of a canonical WAV file (or of raw PCM after skip bytes).
inline Bytes Body(const Bytes &file, size_t skip = 44, size_t trailer = 0)
{
    return file.size() < skip + trailer ? Bytes() : Bytes(file.begin() + skip, file.end() - trailer);
}

// The PCM of a WAV file found by its data chunk.
inline Bytes WavData(const Bytes &file)
{
    for (size_t at = 12; at + 8 <= file.size();) {
        const uint32_t size = wav::Get32(file, at + 4);
        if (std::string(file.begin() + at, file.begin() + at + 4) == "data")
            return Bytes(file.begin() + at + 8, file.begin() + std::min(file.size(), at + 8 + size));
        at += 8 + size + (size & 1);
    }
    return {};
}

// Largest difference between two 16-bit sample sequences of the same length (-1 when the lengths
// differ).
inline int MaxDifference(const Bytes &a, const Bytes &b)
{
    if (a.size() != b.size())
        return -1;
    int worst = 0;
    for (size_t i = 0; i + 1 < a.size(); i += 2) {
        const int x = static_cast<int16_t>(a[i] | (a[i + 1] << 8)), y = static_cast<int16_t>(b[i] | (b[i + 1] << 8));
        worst = std::max(worst, std::abs(x - y));
    }
    return worst;
}

// Sample frames (16-bit mono) the mpg123 program decodes from an MP3 file; -1 when it fails.
inline int64_t Mpg123Frames(const TempDir &dir, const std::string &mp3)
{
    const std::string out = dir.file("mpg123-out.wav");
    if (!wav::RunTool("mpg123 -q -m -w '" + out + "' '" + mp3 + "'"))
        return -1;
    return static_cast<int64_t>(WavData(wav::ReadFile(out)).size() / 2);
}

} // namespace conv
