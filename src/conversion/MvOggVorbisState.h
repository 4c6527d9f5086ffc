#pragma once
// The library state of one running encode and one open decode of TMvOggVorbis.
#include "conversion/MvOggVorbis.h"
#include "conversion/MvOggVorbisPages.h"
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
    int64_t FlushedGranule = 0;                // of the last packet ended on a page written
    std::unique_ptr<BackgroundSync> PageSync;  // forces the pages ended early to the disk
};

// What vorbisfile reads through: the stream, and the errno of the first read that failed
// (vorbisfile takes a failed read for the end of the file; the decoder tells it as the failure it
// was).
struct OggReadSource {
    TStream *Stream = nullptr;
    int Error = 0;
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
    // The sound pages of a damaged file, read in its place; positions in raw bytes are the file's.
    std::unique_ptr<TOggPageView> View;
    OggReadSource Reading;
    PcmSpec Input;                             // format of the link being read
    PcmSpec Output;                            // format delivered to the caller
    int Link = -1;
    std::unique_ptr<PcmConverter> Converter;   // present while Input and Output differ
    std::vector<uint8_t> Pending;              // converted bytes not delivered yet
    size_t PendingStart = 0;
    std::vector<uint8_t> Raw;
};

// RIFF WAVE access for WavEncode, DecodeToWav and WavInfo.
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
// Writes a new PCM WAVE file: Open writes the "fmt " chunk and starts the "data" chunk, Write
// appends samples, Finish writes the sizes. Each answers false once anything has failed, a file
// growing past what a RIFF size can describe (4 GiB) included.
class PcmWavWriter {
public:
    PcmWavWriter();
    ~PcmWavWriter();
    bool Open(const std::string &name, int channels, int sampleRate, int bits);
    bool Write(const void *data, int64_t size);
    bool Finish();

private:
    struct Parts;
    std::unique_ptr<Parts> FParts;
    bool FOk = false;
};
