#pragma once
// The wave-sound component's decoder for wave files that are not PCM (ADPCM, A-law, mu-law, GSM,
// MP3 in a wave file, ...): the codec layer suggests a PCM format and converts to it.
#include "dormant/WaveSound.h"

#include <optional>

namespace WaveSoundDecoder {

std::optional<WaveSound::PcmWave> Decode(const WaveSound::EncodedWave &wave);
// Makes Decode the component's decoder; the program does this at start-up.
void Install();

} // namespace WaveSoundDecoder
