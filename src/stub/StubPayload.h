#pragma once
// Where the audio of a self-playing file starts: right after the executable's own ELF image,
// whose extent its headers give (the section table, the sections and the loaded segments).
#include <cstdint>
#include <cstdio>
#include <string>

enum class PayloadKind { None, Wav, Mp3 };

struct Payload {
    PayloadKind Kind = PayloadKind::None;
    int64_t Offset = 0;   // first byte of the WAV file, or of the MP3 file after its header
    int64_t Size = 0;     // bytes from Offset to the end of the file
};

// The end of the ELF image at the start of the file; -1 when the file is not a 64-bit or 32-bit
// little-endian ELF file.
int64_t ElfImageEnd(std::FILE *file);
// What follows the ELF image: "RIFF" (a WAV file) or "UUUU" and a 24-byte header (an MP3 file).
Payload FindPayload(std::FILE *file);

// The PCM data of a WAV file at offset: its format and the extent of its "data" chunk.
struct WavData {
    bool Ok = false;
    int Channels = 0;
    int SampleRate = 0;
    int Bits = 0;            // 8 (unsigned) or 16 (signed little-endian)
    int64_t DataOffset = 0;
    int64_t DataSize = 0;    // whole frames, cut to what the file holds
};
WavData ReadWavData(std::FILE *file, int64_t offset, int64_t size);
