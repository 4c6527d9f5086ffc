#pragma once
// The speech-like signal the file benchmarks encode: a gliding fundamental with falling harmonics,
// shaped into syllables of about a quarter second, with pauses between phrases and a little room
// noise; 16-bit mono, generated one second at a time.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace bench {

inline void SpeechSeconds(int rate, int seconds, const std::function<void(const std::vector<int16_t> &)> &sink)
{
    std::mt19937 random(11);
    std::normal_distribution<double> noise(0.0, 0.003);
    std::vector<int16_t> block(static_cast<size_t>(rate));
    double phase = 0;
    for (int s = 0; s < seconds; ++s) {
        for (int i = 0; i < rate; ++i) {
            const double t = s + static_cast<double>(i) / rate;
            const double f0 = 140 + 40 * std::sin(2 * M_PI * 0.7 * t) + 15 * std::sin(2 * M_PI * 3.1 * t);
            phase += 2 * M_PI * f0 / rate;
            double v = 0;
            for (int h = 1; h <= 12; ++h)
                v += std::sin(h * phase) / h;
            const double syllable = std::pow(std::max(0.0, std::sin(2 * M_PI * 2.1 * t)), 2);
            const double phrase = std::fmod(t, 7.0) < 5.5 ? 1.0 : 0.0;
            v = 0.25 * v * syllable * phrase + noise(random);
            block[static_cast<size_t>(i)] = static_cast<int16_t>(std::lround(std::clamp(v, -1.0, 1.0) * 32767));
        }
        sink(block);
    }
}

inline void Put32(std::ofstream &out, uint32_t v)
{
    const char b[4] = {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                       static_cast<char>(v >> 24)};
    out.write(b, 4);
}

// The signal as a mono 16-bit WAV file.
inline void WriteSpeechWav(const std::string &name, int rate, int seconds)
{
    std::ofstream out(name, std::ios::binary);
    const uint32_t data = static_cast<uint32_t>(rate) * static_cast<uint32_t>(seconds) * 2;
    out.write("RIFF", 4);
    Put32(out, 36 + data);
    out.write("WAVEfmt ", 8);
    Put32(out, 16);
    Put32(out, 1 | (1 << 16));
    Put32(out, static_cast<uint32_t>(rate));
    Put32(out, static_cast<uint32_t>(rate) * 2);
    Put32(out, 2 | (16 << 16));
    out.write("data", 4);
    Put32(out, data);
    SpeechSeconds(rate, seconds, [&](const std::vector<int16_t> &block) {
        out.write(reinterpret_cast<const char *>(block.data()), static_cast<std::streamsize>(block.size() * 2));
    });
}

} // namespace bench
