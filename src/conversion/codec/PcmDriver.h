#pragma once
// The PCM driver: integer PCM of 8 (unsigned), 16, 24 or 32 bits and 32-bit float to integer PCM,
// with any change of width, channel count and rate, through the streaming PcmConverter.
#include "conversion/codec/CodecDriver.h"

struct PcmSpec;

class PcmDriver : public CodecDriver {
public:
    std::string Name() const override;
    std::string FormatTagName(uint16_t tag) const override;
    bool CanConvert(const TACMWaveFormat &in, const TACMWaveFormat &out) const override;
    bool Suggest(const TACMWaveFormat &in, TACMWaveFormat &out, bool tagFixed) const override;
    std::vector<TACMWaveFormat> EnumFormats(uint16_t tag, unsigned channels, unsigned rate) const override;
    std::unique_ptr<CodecStream> Open(const TACMWaveFormat &in, const TACMWaveFormat &out,
                                      unsigned &result) const override;

    // The PCM description of a format record; false when the record is not PCM this driver reads
    // (integer PCM, or float when asFloatToo) or its block align does not match its fields.
    static bool ToPcmSpec(const TACMWaveFormat &format, PcmSpec &spec, bool floatToo);
};
