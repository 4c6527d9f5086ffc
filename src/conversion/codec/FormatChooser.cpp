/*
 * Holds the one chooser shared by the whole program and builds the text lines that describe
 * formats.
 */
#include "conversion/codec/FormatChooser.h"

#include "conversion/codec/Mp3Formats.h"

namespace {
// Created empty on first use, so it is ready however early Install is called.
std::shared_ptr<FormatChooser> &Installed()
{
    static std::shared_ptr<FormatChooser> chooser;
    return chooser;
}
} // namespace

// Returns the previous chooser so that a caller can put it back later.
std::shared_ptr<FormatChooser> FormatChooser::Install(std::shared_ptr<FormatChooser> chooser)
{
    auto old = Installed();
    Installed() = std::move(chooser);
    return old;
}

std::shared_ptr<FormatChooser> FormatChooser::Current() { return Installed(); }

// Only MP3 and PCM get a name; another tag is shown as a decimal number, so 0x0011 gives "Format
// 17".
std::string FormatChooser::Describe(const TACMWaveFormat &f)
{
    const std::string channels = f.nChannels == 1 ? "Mono" : f.nChannels == 2 ? "Stereo"
                                                                               : std::to_string(f.nChannels) + " Channels";
    const std::string rate = std::to_string(f.nSamplesPerSec) + " Hz";
    if (f.wFormatTag == WAVE_FORMAT_MPEGLAYER3)
        return "MPEG Layer-3, " + std::to_string(Mp3Formats::KbpsOf(f)) + " kBit/s, " + rate + ", " + channels;
    if (f.wFormatTag == WAVE_FORMAT_PCM)
        return "PCM, " + rate + ", " + std::to_string(f.wBitsPerSample) + " Bit, " + channels;
    return "Format " + std::to_string(f.wFormatTag) + ", " + rate + ", " + channels;
}
