#pragma once
// Plays the appended audio into a sink: WAV data as it is, MP3 decoded by mpg123 to 16-bit PCM.
#include "StubPayload.h"
#include "StubSinks.h"

#include <cstdio>

bool PlayWav(std::FILE *file, const Payload &payload, PcmSink &sink);
bool PlayMp3(std::FILE *file, const Payload &payload, PcmSink &sink);
