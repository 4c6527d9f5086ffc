#pragma once
// The MPEG layer-3 formats an encoder offers: the sample rates of MPEG-1, MPEG-2 and MPEG-2.5,
// the bit rates each allows, and the format record that describes one choice.
#include "conversion/codec/AcmWaveFormat.h"

#include <vector>

namespace Mp3Formats {
// The bit rates (kbit/s) allowed at a sample rate, ascending; empty for a rate MPEG audio lacks.
std::vector<unsigned> BitRates(unsigned sampleRate);
// Samples per frame at a sample rate: 1152 for MPEG-1, 576 for MPEG-2 and 2.5.
unsigned SamplesPerFrame(unsigned sampleRate);
// The record of a constant-bit-rate MP3 format: tag 0x55, block align 1, no bits, extra size 12,
// wID 1, padding off, the frame size, one frame per block, codec delay 1393.
TACMWaveFormat Format(unsigned channels, unsigned sampleRate, unsigned kbps);
// The bit rate of a record, or 0 when its average bytes per second is not a whole kbit/s.
unsigned KbpsOf(const TACMWaveFormat &format);
} // namespace Mp3Formats
