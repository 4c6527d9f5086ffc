#pragma once
// The library state of one running encode and one open decode of TMvOggVorbis.
#include "conversion/MvOggVorbis.h"
#include "conversion/OggVorbisHandles.h"
#include "conversion/PcmConverter.h"

#include <vorbis/vorbisfile.h>

#include <memory>
#include <vector>

struct TMvOggVorbis::Encoder {
    VorbisInfo Info;
    VorbisComment Comment;
    VorbisDsp Dsp;
    OggStream Stream;
    std::unique_ptr<PcmConverter> Converter;   // input format to the encoder's format
    std::vector<uint8_t> Converted;
    std::vector<uint8_t> Partial;              // bytes of a frame not complete yet
    bool InputEnded = false;
};

struct TMvOggVorbis::Decoder {
    ~Decoder()
    {
        if (Open)
            ov_clear(&File);
    }
    OggVorbis_File File {};
    bool Open = false;
    std::unique_ptr<TFileStream> Stream;
    PcmSpec Input;                             // format of the link being read
    PcmSpec Output;                            // format delivered to the caller
    int Link = -1;
    std::unique_ptr<PcmConverter> Converter;   // present while Input and Output differ
    std::vector<uint8_t> Pending;              // converted bytes not delivered yet
    size_t PendingStart = 0;
    std::vector<uint8_t> Raw;
};

// Minimal RIFF WAVE access for WavEncode, DecodeToWav and WavInfo.
struct WavFileFormat {
    int FormatTag = 0;
    int Channels = 0;
    int SampleRate = 0;
    int Bits = 0;
    int64_t DataStart = 0;   // first byte of the "data" chunk's contents
    int64_t DataSize = 0;    // bytes of sample data, limited to what the file holds
};

// Reads the "fmt " and "data" chunks of a RIFF "WAVE" file; false when one is missing or short.
bool ReadWavFileFormat(const std::string &name, WavFileFormat &format);
// The 44-byte header of a PCM WAVE file holding dataBytes of samples.
std::vector<uint8_t> PcmWavHeader(int channels, int sampleRate, int bits, uint32_t dataBytes);
