#pragma once
// The MP3 decoder driver: MPEG audio to PCM through mpg123 in feed mode. The decoder's native
// output is signed 16-bit at the stream's own rate and channels (what Suggest answers); another
// PCM target, or a stream whose frames differ from the input record, goes through the PCM
// converter, so the output is always in the format the stream was opened for.
#include "conversion/codec/CodecDriver.h"

class Mpg123Driver : public CodecDriver {
public:
    std::string Name() const override;
    std::string FormatTagName(uint16_t tag) const override;
    bool CanConvert(const TACMWaveFormat &in, const TACMWaveFormat &out) const override;
    bool Suggest(const TACMWaveFormat &in, TACMWaveFormat &out, bool tagFixed) const override;
    std::vector<TACMWaveFormat> EnumFormats(uint16_t tag, unsigned channels, unsigned rate) const override;
    std::unique_ptr<CodecStream> Open(const TACMWaveFormat &in, const TACMWaveFormat &out,
                                      unsigned &result) const override;
};
