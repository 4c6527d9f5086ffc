/*
 * Decodes MP3 to PCM by feeding mpg123 whatever bytes arrive and draining the samples it can
 * produce. When mpg123 announces a format, the stream builds a PcmConverter from that format to
 * the requested one, and each decoded buffer passes through it. A format change in mid-stream
 * replaces the converter, and the old one's tail is parked until the next samples or Finish. Init
 * must succeed before the other stream methods are used, which Open ensures.
 */
#include "conversion/codec/Mpg123Driver.h"

#include "conversion/PcmConverter.h"
#include "conversion/codec/AcmResult.h"
#include "conversion/codec/CodecStream.h"
#include "conversion/codec/PcmDriver.h"

#include <mpg123.h>

#include <algorithm>

namespace {

bool LibraryReady()
{
    // The static runs mpg123_init once per process and remembers the outcome, so a failure is not
    // retried.
    static const bool ready = mpg123_init() == MPG123_OK;
    return ready;
}

class Mpg123Stream : public CodecStream {
public:
    Mpg123Stream(const TACMWaveFormat &in, const PcmSpec &out) : FIn(in), FOut(out) {}
    ~Mpg123Stream() override
    {
        if (FHandle) {
            mpg123_close(FHandle);
            mpg123_delete(FHandle);
        }
    }

    bool Init()
    {
        if (!LibraryReady())
            return false;
        int error = MPG123_OK;
        FHandle = mpg123_new(nullptr, &error);
        if (!FHandle)
            return false;
        // ID3v2 tags are skipped, not read: the decoder would otherwise set aside the size a tag
        // claims (up to 256 MB) for every tag it meets in the stream.
        mpg123_param(FHandle, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_SKIP_ID3V2, 0);
        // Clears the default formats, then allows only signed 16-bit at each rate mpg123 knows,
        // mono and stereo. NewFormat depends on this, as it describes the decoded samples as
        // 16-bit without looking at the encoding.
        mpg123_format_none(FHandle);
        const long *rates = nullptr;
        size_t count = 0;
        mpg123_rates(&rates, &count);
        for (size_t i = 0; i < count; ++i)
            mpg123_format(FHandle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
        return mpg123_open_feed(FHandle) == MPG123_OK;
    }

    unsigned Convert(const uint8_t *data, size_t size, std::vector<uint8_t> &out) override
    {
        if (size && mpg123_feed(FHandle, data, size) != MPG123_OK)
            return AcmResult::Error;
        return Drain(out);
    }

    unsigned Finish(std::vector<uint8_t> &out) override
    {
        // Order matters: decoded samples first, then a tail still parked by a format change that
        // no samples followed, then what the current converter holds. The flush happens even when
        // Drain fails, and Drain's result is still returned.
        const unsigned result = Drain(out);
        out.insert(out.end(), FPending.begin(), FPending.end());
        FPending.clear();
        if (FConverter) {
            try {
                FConverter->Finish(out);
            } catch (const PcmConversionError &) {
                return AcmResult::Error;
            }
        }
        return result;
    }

    void Reset() override
    {
        // Reopens the same handle, so the flags and formats set in Init stay in force. The
        // converter can go because the next stream announces its format before its first samples.
        mpg123_close(FHandle);
        mpg123_open_feed(FHandle);
        FConverter.reset();
        FPending.clear();
    }

    size_t EstimateOutput(size_t size) const override
    {
        // The floor of 1000 avoids a division by zero when the record gives no average rate. With
        // 16000 bytes at 16000 per second and 44.1 kHz 16-bit stereo output, the estimate is
        // (44100 + 2304) * 4 = 185616 bytes.
        const double bytesPerSec = std::max<uint32_t>(FIn.nAvgBytesPerSec, 1000);
        const double seconds = static_cast<double>(size) / bytesPerSec;
        // Plus two frames of 1152 samples that a decoder may release at once.
        return static_cast<size_t>(seconds * FOut.SampleRate + 2304) * static_cast<size_t>(FOut.BlockAlign());
    }
    size_t EstimateInput(size_t size) const override
    {
        const double seconds = static_cast<double>(size) / (FOut.SampleRate * FOut.BlockAlign());
        return static_cast<size_t>(seconds * std::max<uint32_t>(FIn.nAvgBytesPerSec, 1000));
    }

private:
    // Takes every decoded sample mpg123 can give from what it was fed so far.
    unsigned Drain(std::vector<uint8_t> &out)
    {
        unsigned char buffer[16384];
        while (true) {
            size_t done = 0;
            const int r = mpg123_read(FHandle, buffer, sizeof buffer, &done);
            // Comes before any samples of the new format, so the converter is in place when they
            // are read on the next round.
            if (r == MPG123_NEW_FORMAT) {
                if (!NewFormat())
                    return AcmResult::Error;
                continue;
            }
            // Samples are delivered before the status is judged, since a read can return bytes
            // together with MPG123_NEED_MORE or MPG123_DONE.
            if (done && !Deliver(buffer, done, out))
                return AcmResult::Error;
            // Running out of input is the normal end of a drain; the next Convert feeds more.
            if (r == MPG123_NEED_MORE || r == MPG123_DONE)
                return AcmResult::Ok;
            if (r != MPG123_OK)
                return AcmResult::Error;
        }
    }

    bool NewFormat()
    {
        long rate = 0;
        int channels = 0, encoding = 0;
        if (mpg123_getformat(FHandle, &rate, &channels, &encoding) != MPG123_OK)
            return false;
        // The old converter may still hold samples, so it is flushed before being replaced. The
        // result waits in FPending because this method has no output vector.
        std::vector<uint8_t> tail;
        if (FConverter)
            FConverter->Finish(tail);
        const PcmSpec decoded{static_cast<int>(rate), channels, 16};
        try {
            FConverter = std::make_unique<PcmConverter>(decoded, FOut);
        } catch (const PcmConversionError &) {
            return false;
        }
        FPending = std::move(tail);
        return true;
    }

    bool Deliver(const uint8_t *pcm, size_t size, std::vector<uint8_t> &out)
    {
        // The earlier format's tail has to go out ahead of the new samples to keep the audio in
        // order.
        if (!FPending.empty()) {
            out.insert(out.end(), FPending.begin(), FPending.end());
            FPending.clear();
        }
        if (!FConverter)
            return false;
        try {
            FConverter->Convert(pcm, size, out);
        } catch (const PcmConversionError &) {
            return false;
        }
        return true;
    }

    // Used only for the two estimates; decoding follows the format found in the MPEG frames.
    TACMWaveFormat FIn;
    PcmSpec FOut;
    mpg123_handle *FHandle = nullptr;
    std::unique_ptr<PcmConverter> FConverter; // from the decoded format to FOut (a copy when equal)
    std::vector<uint8_t> FPending;            // the previous format's tail after a format change
};

} // namespace

std::string Mpg123Driver::Name() const { return "mpg123 MPEG Audio Decoder"; }

std::string Mpg123Driver::FormatTagName(uint16_t tag) const
{
    return tag == WAVE_FORMAT_MPEGLAYER3 ? "MPEG Layer-3" : std::string();
}

bool Mpg123Driver::CanConvert(const TACMWaveFormat &in, const TACMWaveFormat &out) const
{
    PcmSpec spec;
    // The input's rate and channels are not checked here, as the decoder takes them from the
    // frames.
    return in.wFormatTag == WAVE_FORMAT_MPEGLAYER3 && PcmDriver::ToPcmSpec(out, spec, false);
}

bool Mpg123Driver::Suggest(const TACMWaveFormat &in, TACMWaveFormat &out, bool tagFixed) const
{
    if (in.wFormatTag != WAVE_FORMAT_MPEGLAYER3 || (tagFixed && out.wFormatTag != WAVE_FORMAT_PCM))
        return false;
    // These values are copied into the suggested PCM record, so they are checked here although
    // CanConvert lets them pass.
    if (in.nChannels < 1 || in.nChannels > 2 || in.nSamplesPerSec < 8000 || in.nSamplesPerSec > 48000)
        return false;
    out = TACMWaveFormat::Pcm(in.nSamplesPerSec, in.nChannels, 16, 0);
    return true;
}

// This driver only decodes, so it has no encoded formats to offer.
std::vector<TACMWaveFormat> Mpg123Driver::EnumFormats(uint16_t, unsigned, unsigned) const { return {}; }

std::unique_ptr<CodecStream> Mpg123Driver::Open(const TACMWaveFormat &in, const TACMWaveFormat &out,
                                                unsigned &result) const
{
    PcmSpec spec;
    if (in.wFormatTag != WAVE_FORMAT_MPEGLAYER3 || !PcmDriver::ToPcmSpec(out, spec, false)) {
        result = AcmResult::NotPossible;
        return nullptr;
    }
    auto stream = std::make_unique<Mpg123Stream>(in, spec);
    // Any setup failure is reported as NoMem. The stream's destructor then releases the handle if
    // one was made.
    if (!stream->Init()) {
        result = AcmResult::NoMem;
        return nullptr;
    }
    result = AcmResult::Ok;
    return stream;
}
