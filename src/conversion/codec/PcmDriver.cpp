/*
 * Converts between PCM formats by wrapping a PcmConverter in the codec stream interface. ToPcmSpec
 * is the gate: it turns a format record into the converter's description or rejects it, and the
 * MP3 and libsndfile drivers use it for their output side too. The stream adds no buffering of its
 * own and maps conversion exceptions to AcmResult codes.
 */
#include "conversion/codec/PcmDriver.h"

#include "conversion/PcmConverter.h"
#include "conversion/codec/AcmResult.h"
#include "conversion/codec/CodecStream.h"

namespace {

class PcmStream : public CodecStream {
public:
    PcmStream(const PcmSpec &in, const PcmSpec &out) : FConverter(in, out) {}

    unsigned Convert(const uint8_t *data, size_t size, std::vector<uint8_t> &out) override
    {
        try {
            FConverter.Convert(data, size, out);
            return AcmResult::Ok;
        } catch (const PcmConversionError &) {
            return AcmResult::Error;
        }
    }
    unsigned Finish(std::vector<uint8_t> &out) override
    {
        try {
            FConverter.Finish(out);
            return AcmResult::Ok;
        } catch (const PcmConversionError &) {
            return AcmResult::Error;
        }
    }
    void Reset() override { FConverter.Reset(); }
    size_t EstimateOutput(size_t size) const override { return FConverter.EstimateOutput(size); }
    size_t EstimateInput(size_t size) const override
    {
        const auto &in = FConverter.Input();
        const auto &out = FConverter.Output();
        // Works back from output frames to input frames, rounding down to whole ones. 88200 bytes
        // of 44.1 kHz 16-bit mono are 44100 frames, which need 48000 frames or 192000 bytes of 48
        // kHz 16-bit stereo.
        const double frames = static_cast<double>(size / static_cast<size_t>(out.BlockAlign())) * in.SampleRate /
                              out.SampleRate;
        return static_cast<size_t>(frames) * static_cast<size_t>(in.BlockAlign());
    }

private:
    PcmConverter FConverter;
};

} // namespace

bool PcmDriver::ToPcmSpec(const TACMWaveFormat &format, PcmSpec &spec, bool floatToo)
{
    const bool isFloat = format.wFormatTag == WAVE_FORMAT_IEEE_FLOAT;
    if (!format.IsPcm() && !(floatToo && isFloat))
        return false;
    // A rate above 1000000 becomes 0, so a huge unsigned value never turns into a negative int.
    spec.SampleRate = static_cast<int>(format.nSamplesPerSec > 1000000 ? 0 : format.nSamplesPerSec);
    spec.Channels = format.nChannels;
    spec.Bits = format.wBitsPerSample;
    spec.Float = isFloat;
    // The block align must agree with channels and width, since the converter steps through the
    // data by the size it derives from them.
    return spec.IsValid() && spec.BlockAlign() == format.nBlockAlign;
}

std::string PcmDriver::Name() const { return "PCM Converter"; }

std::string PcmDriver::FormatTagName(uint16_t tag) const
{
    if (tag == WAVE_FORMAT_PCM)
        return "PCM";
    if (tag == WAVE_FORMAT_IEEE_FLOAT)
        return "IEEE Float";
    return {};
}

bool PcmDriver::CanConvert(const TACMWaveFormat &in, const TACMWaveFormat &out) const
{
    PcmSpec a, b;
    // Float is accepted as input only; the output must be integer PCM.
    return ToPcmSpec(in, a, true) && ToPcmSpec(out, b, false);
}

bool PcmDriver::Suggest(const TACMWaveFormat &in, TACMWaveFormat &out, bool tagFixed) const
{
    PcmSpec spec;
    if (!ToPcmSpec(in, spec, true) || (tagFixed && out.wFormatTag != WAVE_FORMAT_PCM))
        return false;
    // 8-bit input keeps its width; any other width, float included, is suggested as 16-bit. Rate
    // and channels stay as they are.
    const uint16_t bits = spec.Bits == 8 ? 8 : 16;
    out = TACMWaveFormat::Pcm(in.nSamplesPerSec, in.nChannels, bits, 0);
    return true;
}

std::vector<TACMWaveFormat> PcmDriver::EnumFormats(uint16_t, unsigned, unsigned) const { return {}; }

std::unique_ptr<CodecStream> PcmDriver::Open(const TACMWaveFormat &in, const TACMWaveFormat &out,
                                             unsigned &result) const
{
    PcmSpec a, b;
    if (!ToPcmSpec(in, a, true) || !ToPcmSpec(out, b, false)) {
        result = AcmResult::NotPossible;
        return nullptr;
    }
    result = AcmResult::Ok;
    return std::make_unique<PcmStream>(a, b);
}
