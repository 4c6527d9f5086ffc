#pragma once
// The blocks a compressed section plays from: the section's Ogg Vorbis file decoded into PCM
// blocks of up to 256 KB. Positions are raw bytes of the file on a linear scale (the file's size
// over its length); the decoder moves only when the block asked for does not start where it
// stands, so consecutive blocks are decoded without a seek and a block asked for again (at a start
// that differs from its end) is taken from the work buffer.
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

// The channels and sample bits a section file decodes to: its stream's channels, 16 bits.
// False when the file is not a readable Ogg Vorbis file.
bool OggSectionFormat(const std::string &file, int32_t &channels, int32_t &bits);
// The PCM samples (per channel) an Ogg Vorbis file decodes to, and its rate when asked;
// -1 when it is not a readable Ogg Vorbis file. unread (when given) gets the file and the
// system's reason when it could not be opened or read.
int64_t OggFileSamples(const std::string &file, int32_t *rate = nullptr, std::string *unread = nullptr);

class OggPlaySource : public IPlaySource {
public:
    OggPlaySource();
    ~OggPlaySource() override;
    // Opens the section file. The stream is decoded to 16-bit samples in its own channels, which
    // format receives (the document's directory word does not hold them for compressed
    // sections); its rate is kept. False when it is not a readable Ogg Vorbis file; LastError
    // then tells why when the file is there but damaged (empty for a missing file).
    bool Open(const std::string &file, TWaveFormat &format);
    const std::string &LastError() const { return FLastError; }
    // The open file is damaged in places: what plays is the audio around them.
    bool PlaysAroundDamage() const;
    void Close();
    bool IsOpen() const;
    TWaveBufferPtr NextBlock(int64_t &readPos, bool &last) override;
    int64_t PositionOfPlayed(int64_t pcmBytes) const override;

private:
    bool JumpTo(int64_t readPos);
    std::unique_ptr<TMvOggVorbis> FDecoder;
    std::string FFile; // what Open opened, for decoding it again from its start
    std::string FLastError;
    TWaveFormat FFormat;
    std::vector<uint8_t> FOggDecodeBuffer;
    int64_t FOggBlockStart = -1, FOggBlockEnd = -1;
    bool FOggEndOfStream = false;
    double FRawPerPcmByte = 0;
};
