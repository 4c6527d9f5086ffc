#pragma once
// The compressed-WAV decoder driver: IMA and Microsoft ADPCM, A-law, mu-law and GSM 6.10 data, as
// they appear in WAV files, to PCM through libsndfile. Each run of whole blocks is decoded on its
// own (these blocks are independent), so the stream takes the data in any pieces; a trailing
// partial block is kept for the next call and decoded, as far as it goes, by Finish.
#include "conversion/codec/CodecDriver.h"

class SndfileDriver : public CodecDriver {
public:
    std::string Name() const override;
    std::string FormatTagName(uint16_t tag) const override;
    bool CanConvert(const TACMWaveFormat &in, const TACMWaveFormat &out) const override;
    bool Suggest(const TACMWaveFormat &in, TACMWaveFormat &out, bool tagFixed) const override;
    std::vector<TACMWaveFormat> EnumFormats(uint16_t tag, unsigned channels, unsigned rate) const override;
    std::unique_ptr<CodecStream> Open(const TACMWaveFormat &in, const TACMWaveFormat &out,
                                      unsigned &result) const override;
};
