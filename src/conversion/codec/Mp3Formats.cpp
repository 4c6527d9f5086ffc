/*
 * Holds the bit-rate tables that decide which MP3 formats are offered and accepted, and converts
 * between a bit rate and a format record. Format and KbpsOf are inverses for whole kbit/s values.
 */
#include "conversion/codec/Mp3Formats.h"

namespace Mp3Formats {

namespace {
bool IsMpeg1(unsigned rate) { return rate == 32000 || rate == 44100 || rate == 48000; }
bool IsMpeg2(unsigned rate) { return rate == 16000 || rate == 22050 || rate == 24000; }
bool IsMpeg25(unsigned rate) { return rate == 8000 || rate == 11025 || rate == 12000; }
} // namespace

std::vector<unsigned> BitRates(unsigned sampleRate)
{
    if (IsMpeg1(sampleRate))
        return {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
    if (IsMpeg2(sampleRate))
        return {8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
    if (IsMpeg25(sampleRate))
        return {8, 16, 24, 32, 40, 48, 56, 64};
    return {};
}

unsigned SamplesPerFrame(unsigned sampleRate) { return IsMpeg1(sampleRate) ? 1152 : 576; }

TACMWaveFormat Format(unsigned channels, unsigned sampleRate, unsigned kbps)
{
    TACMWaveFormat f = TACMWaveFormat::Zero();
    f.wFormatTag = WAVE_FORMAT_MPEGLAYER3;
    f.nChannels = static_cast<uint16_t>(channels);
    f.nSamplesPerSec = sampleRate;
    f.nAvgBytesPerSec = kbps * 1000 / 8;
    f.nBlockAlign = 1;
    f.wBitsPerSample = 0;
    f.cbSize = 12;
    // Whole bytes, rounded down: 128 kbit/s at 44100 Hz gives 144 * 128000 / 44100 = 417. A zero
    // sample rate yields 0 instead of a division by zero.
    const unsigned frameBytes = sampleRate ? SamplesPerFrame(sampleRate) / 8 * kbps * 1000 / sampleRate : 0;
    f.SetMp3Fields(1, 2, static_cast<uint16_t>(frameBytes), 1, 1393);
    return f;
}

unsigned KbpsOf(const TACMWaveFormat &format)
{
    const unsigned bits = format.nAvgBytesPerSec * 8;
    // 16000 bytes per second gives 128, while 16001 gives 128008 bits and so 0.
    return bits % 1000 == 0 ? bits / 1000 : 0;
}

} // namespace Mp3Formats
