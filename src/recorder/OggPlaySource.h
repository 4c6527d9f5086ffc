#pragma once
// The blocks a compressed section plays from: the section's Ogg Vorbis file decoded into PCM
// blocks of up to 256 KB. Positions are raw bytes of the file; the decoder moves only when the
// block asked for does not start where it stands, so consecutive blocks are decoded without a
// seek and a block asked for again is taken from the work buffer.
#include "platform/WaveOut.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TMvOggVorbis;

class IPlaySource {
public:
    virtual ~IPlaySource() = default;
    // The block that starts at readPos; readPos moves to where the next one starts. nullptr when
    // nothing is left; last tells that the block reaches the end.
    virtual TWaveBufferPtr NextBlock(int64_t &readPos, bool &last) = 0;
    // The position span of played PCM bytes.
    virtual int64_t PositionOfPlayed(int64_t pcmBytes) const = 0;
};

class OggPlaySource : public IPlaySource {
public:
    OggPlaySource();
    ~OggPlaySource() override;
    // Opens the section file, decoding to the document's format; false when it is not a
    // readable Ogg Vorbis file.
    bool Open(const std::string &file, const TWaveFormat &format);
    void Close();
    bool IsOpen() const;
    TWaveBufferPtr NextBlock(int64_t &readPos, bool &last) override;
    int64_t PositionOfPlayed(int64_t pcmBytes) const override;

private:
    std::unique_ptr<TMvOggVorbis> FDecoder;
    std::string FFile; // what Open opened, for decoding it again from its start
    TWaveFormat FFormat;
    std::vector<uint8_t> FOggDecodeBuffer;
    int64_t FOggBlockStart = -1, FOggBlockEnd = -1;
    bool FOggEndOfStream = false;
    double FRawPerPcmByte = 0;
};
