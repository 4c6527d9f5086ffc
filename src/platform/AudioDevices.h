#pragma once
// The choice of sound backend. The environment variable QUORVEL_AUDIO selects it:
//   (unset) or "portaudio"          the system's default devices through PortAudio
//   "virtual[:option,...]"          the virtual sound card (see AudioVirtualCard.h) with options
//                                   input=<file.wav>|sine|silence, output=<file.wav>, rate=<Hz>
//   "none"                          a machine without any sound device
#include "platform/WaveIn.h"
#include "platform/WaveOut.h"

#include <memory>
#include <string>

namespace Audio {
std::unique_ptr<WaveIn> CreateWaveIn();
std::unique_ptr<WaveOut> CreateWaveOut();
// "portaudio", "virtual" or "none", as QUORVEL_AUDIO chose.
std::string BackendName();
// Starts the sound library in the background so that the first recording or playback does not
// wait for it; returns at once.
void StartBackend();
} // namespace Audio
