#pragma once
// The MP3 encoder driver: 16-bit PCM, mono or stereo, to constant-bit-rate MPEG layer 3 at the
// same rate and channel count, through LAME. The stream writes no VBR/Info tag frame, so its
// output is plain frames that can be appended to any file; Finish flushes LAME's last frames.
#include "conversion/codec/CodecDriver.h"

class LameDriver : public CodecDriver {
public:
    std::string Name() const override;
    std::string FormatTagName(uint16_t tag) const override;
    bool CanConvert(const TACMWaveFormat &in, const TACMWaveFormat &out) const override;
    bool Suggest(const TACMWaveFormat &in, TACMWaveFormat &out, bool tagFixed) const override;
    std::vector<TACMWaveFormat> EnumFormats(uint16_t tag, unsigned channels, unsigned rate) const override;
    std::unique_ptr<CodecStream> Open(const TACMWaveFormat &in, const TACMWaveFormat &out,
                                      unsigned &result) const override;
};
