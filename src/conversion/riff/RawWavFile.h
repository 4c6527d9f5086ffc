#pragma once
// Reads a WAV file's format record and the first bytes of its data, as the converter does before
// it converts a WAV source: the RIFF "WAVE" chunk, its "fmt " chunk (at most the 129 bytes of the
// record are taken; a longer chunk's rest is skipped), then its "data" chunk. The result is 0 or
// one of the converter's WAV error codes:
//   101 the file cannot be opened          104 the "fmt " chunk reads short
//   102 no RIFF chunk of type "WAVE"       105 no "data" chunk
//   103 no "fmt " chunk                    106 the data there cannot be read
//   107 the format is damaged: no channels, no rate or no block align (no reader can take it)
// Besides the head of the data, the data chunk's extent is returned, so that a conversion reads
// exactly the audio (not "everything after byte 44") and never past the end of the file.
#include "conversion/codec/AcmWaveFormat.h"

#include <QString>
#include <cstdint>
#include <vector>

struct RawWavData {
    std::vector<uint8_t> Head; // the first min(DataSize, HeadLimit) bytes of the data
    int64_t DataOffset = 0;    // file offset of the first data byte
    int64_t DataSize = 0;      // data bytes the file really holds (the declared size cut at the end)
};

namespace RawWavFile {
inline constexpr int64_t HeadLimit = 1024;
// Fills format (the fmt chunk's bytes over the record as it was) and data; returns 0 or 101..107.
int Read(const QString &fileName, TACMWaveFormat &format, RawWavData &data);
// The log line of a code ("[ReadRawWavFile]: Unable to open " ...), to be followed by the file
// name; empty for 0 and unknown codes.
const char *LogText(int code);
} // namespace RawWavFile
