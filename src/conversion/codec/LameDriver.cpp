/*
 * Turns 16-bit PCM into MP3 through LAME. The driver methods judge format records and list or
 * suggest MP3 formats; Open accepts a pair that passes CanConvert and hands back a stream whose
 * encoder is already set up. The stream regroups arbitrary byte runs into whole sample frames,
 * encodes them in pieces and appends the result to the caller's vector. Finish has to follow the
 * last Convert, because LAME holds back samples until it is flushed. Data that arrives after
 * Finish starts a new stream with the same settings.
 */
#include "conversion/codec/LameDriver.h"

#include "conversion/codec/AcmResult.h"
#include "conversion/codec/CodecStream.h"
#include "conversion/codec/Mp3Formats.h"

#include <lame/lame.h>

#include <algorithm>

namespace {

class LameStream : public CodecStream {
public:
    LameStream(unsigned channels, unsigned rate, unsigned kbps) : FChannels(channels), FRate(rate), FKbps(kbps) {}
    ~LameStream() override { Close(); }

    // Sets the encoder up; false when LAME refuses the parameters.
    bool Init()
    {
        // Starting with Close lets Init double as the restart used by Reset, SetWriteInfoFrame and
        // Convert: the old encoder and its buffered audio are dropped first.
        Close();
        FLame = lame_init();
        if (!FLame)
            return false;
        lame_set_in_samplerate(FLame, static_cast<int>(FRate));
        // The output rate is pinned to the input rate because LAME may otherwise choose a lower
        // one for a low bit rate and resample, which would contradict the format the stream was
        // opened for.
        lame_set_out_samplerate(FLame, static_cast<int>(FRate));
        lame_set_num_channels(FLame, static_cast<int>(FChannels));
        lame_set_mode(FLame, FChannels == 1 ? MONO : JOINT_STEREO);
        lame_set_VBR(FLame, vbr_off);
        lame_set_brate(FLame, static_cast<int>(FKbps));
        lame_set_bWriteVbrTag(FLame, FWriteInfo ? 1 : 0);
        lame_set_findReplayGain(FLame, 0);
        // The setters above take effect here, so they must come first. On failure the handle is
        // closed and left null, and the next Convert or Finish tries Init again.
        if (lame_init_params(FLame) < 0) {
            Close();
            return false;
        }
        FFinished = false;
        FPartial.clear();
        FInfo.clear();
        return true;
    }

    unsigned Convert(const uint8_t *data, size_t size, std::vector<uint8_t> &out) override
    {
        // A finished encoder cannot take more samples, so new data after Finish sets up a fresh
        // one.
        if ((FFinished || !FLame) && !Init())
            return AcmResult::Error;
        const size_t align = 2 * FChannels;
        // Gather the bytes of whole frames: what was left over first, then the new data.
        FSamples.clear();
        size_t at = 0;
        if (!FPartial.empty()) {
            // Example in stereo, where a frame is 4 bytes: with 3 bytes left over and 6 new ones,
            // 1 byte completes the old frame, 4 go in as a whole frame and 1 is kept. If the new
            // data is too short to complete the frame, it just joins the leftover.
            const size_t take = std::min(size, align - FPartial.size());
            FPartial.insert(FPartial.end(), data, data + take);
            at = take;
            if (FPartial.size() == align) {
                AppendSamples(FPartial.data(), align);
                FPartial.clear();
            }
        }
        const size_t whole = (size - at) / align * align;
        AppendSamples(data + at, whole);
        FPartial.insert(FPartial.end(), data + at + whole, data + size);
        return Encode(out);
    }

    unsigned Finish(std::vector<uint8_t> &out) override
    {
        // A second Finish returns Ok and adds nothing. With no encoder, the result tells whether
        // one can be set up.
        if (FFinished || !FLame)
            return FLame || Init() ? AcmResult::Ok : AcmResult::Error;
        // An incomplete sample frame cannot be encoded, so its bytes are dropped at the end of the
        // stream.
        FPartial.clear();
        const size_t start = out.size();
        out.resize(start + 7200);
        const int n = lame_encode_flush(FLame, out.data() + start, 7200);
        // Cuts the vector back to what LAME wrote. A negative error code counts as 0, which
        // restores the length the vector had on entry.
        out.resize(start + static_cast<size_t>(std::max(n, 0)));
        FFinished = true;
        if (n < 0)
            return AcmResult::Error;
        // The info frame, now that the stream's length is known (none when the frame is too small
        // to hold it).
        FInfo.clear();
        if (FWriteInfo) {
            // The call with size 0 only asks for the length; the second fills the buffer, and its
            // return value trims it.
            FInfo.resize(lame_get_lametag_frame(FLame, nullptr, 0));
            FInfo.resize(lame_get_lametag_frame(FLame, FInfo.data(), FInfo.size()));
        }
        return AcmResult::Ok;
    }

    void SetWriteInfoFrame(bool on) override
    {
        // The flag is read only while the encoder is being set up, hence the restart. Call this
        // before the first Convert, since audio still inside the encoder is lost.
        FWriteInfo = on;
        Init();
    }
    std::vector<uint8_t> InfoFrame() const override { return FInfo; }

    void Reset() override { Init(); }

    size_t EstimateOutput(size_t size) const override
    {
        // Leftover bytes count too, as the next Convert may complete their frame. 4608 new stereo
        // bytes are 1152 samples, giving 1440 + 7200 = 8640 bytes, the same bound Encode reserves
        // for one piece.
        const size_t samples = (size + FPartial.size()) / (2 * FChannels);
        return samples * 5 / 4 + 7200;
    }
    // At 128 kbit/s, 16000 bytes last one second, which is 176400 bytes of 44.1 kHz stereo PCM.
    size_t EstimateInput(size_t size) const override
    {
        // Bytes of PCM that encode to about size bytes at the stream's bit rate.
        return static_cast<size_t>(static_cast<double>(size) * 8 * FRate * 2 * FChannels / (FKbps * 1000.0));
    }

private:
    void Close()
    {
        if (FLame)
            lame_close(FLame);
        FLame = nullptr;
    }

    void AppendSamples(const uint8_t *p, size_t bytes)
    {
        // Joins the bytes low one first, whatever the host's byte order or the pointer's
        // alignment: 34 12 becomes 0x1234, and FF FF becomes -1 through the cast to short.
        for (size_t i = 0; i + 1 < bytes; i += 2)
            FSamples.push_back(static_cast<short>(p[i] | (p[i + 1] << 8)));
    }

    unsigned Encode(std::vector<uint8_t> &out)
    {
        const size_t frames = FSamples.size() / FChannels;
        constexpr size_t piece = 65536;
        // Splitting the input keeps the counts passed to LAME within int. 100000 frames go in as
        // 65536 and then 34464. If a piece fails, the output of the earlier ones stays in the
        // vector.
        for (size_t done = 0; done < frames; done += piece) {
            const size_t n = std::min(piece, frames - done);
            const size_t room = n * 5 / 4 + 7200;
            const size_t start = out.size();
            out.resize(start + room);
            short *pcm = FSamples.data() + done * FChannels;
            // In mono the one channel is passed for both sides. In stereo the count is still per
            // channel, not the number of shorts.
            const int made = FChannels == 1
                                 ? lame_encode_buffer(FLame, pcm, pcm, static_cast<int>(n), out.data() + start,
                                                      static_cast<int>(room))
                                 : lame_encode_buffer_interleaved(FLame, pcm, static_cast<int>(n),
                                                                  out.data() + start, static_cast<int>(room));
            out.resize(start + static_cast<size_t>(std::max(made, 0)));
            if (made < 0)
                return AcmResult::Error;
        }
        return AcmResult::Ok;
    }

    unsigned FChannels, FRate, FKbps;
    // Owned by the stream. Null means that Init must succeed before anything can be encoded.
    lame_global_flags *FLame = nullptr;
    bool FFinished = false;
    // Survives Reset, so a restarted stream keeps the choice.
    bool FWriteInfo = false;
    std::vector<uint8_t> FInfo; // the info frame once the stream has ended
    std::vector<uint8_t> FPartial; // bytes of an incomplete sample frame
    // Samples of the current Convert call only; a member so that its memory is reused between
    // calls.
    std::vector<short> FSamples;
};

// The bit rate of an MP3 record LAME can write at its rate and channels, or 0.
unsigned UsableKbps(const TACMWaveFormat &f)
{
    if (f.wFormatTag != WAVE_FORMAT_MPEGLAYER3 || (f.nChannels != 1 && f.nChannels != 2))
        return 0;
    const unsigned kbps = Mp3Formats::KbpsOf(f);
    const auto rates = Mp3Formats::BitRates(f.nSamplesPerSec);
    // 128 kbit/s passes at 44100 Hz but gives 0 at 11025 Hz, where the list ends at 64. An unknown
    // sample rate has an empty list and also gives 0.
    return std::find(rates.begin(), rates.end(), kbps) != rates.end() ? kbps : 0;
}

} // namespace

std::string LameDriver::Name() const { return std::string("LAME MP3 Encoder ") + get_lame_version(); }

std::string LameDriver::FormatTagName(uint16_t tag) const
{
    return tag == WAVE_FORMAT_MPEGLAYER3 ? "MPEG Layer-3" : std::string();
}

bool LameDriver::CanConvert(const TACMWaveFormat &in, const TACMWaveFormat &out) const
{
    // Rate and channel count must match because the stream neither resamples nor mixes.
    return in.IsPcm() && in.wBitsPerSample == 16 && in.nBlockAlign == 2 * in.nChannels && UsableKbps(out) &&
           in.nChannels == out.nChannels && in.nSamplesPerSec == out.nSamplesPerSec;
}

bool LameDriver::Suggest(const TACMWaveFormat &in, TACMWaveFormat &out, bool tagFixed) const
{
    if (!tagFixed || out.wFormatTag != WAVE_FORMAT_MPEGLAYER3 || !in.IsPcm() || in.wBitsPerSample != 16)
        return false;
    const auto rates = Mp3Formats::BitRates(in.nSamplesPerSec);
    if (rates.empty() || (in.nChannels != 1 && in.nChannels != 2))
        return false;
    // The rate nearest 64 kbit/s per channel that the sample rate allows.
    const unsigned wanted = 64 * in.nChannels;
    // Relies on the list being ascending: the last rate not above the wanted one wins. Stereo
    // wants 128, which 44100 Hz has, while 11025 Hz stops at 64.
    unsigned best = rates.front();
    for (unsigned r : rates)
        if (r <= wanted)
            best = r;
    out = Mp3Formats::Format(in.nChannels, in.nSamplesPerSec, best);
    return true;
}

std::vector<TACMWaveFormat> LameDriver::EnumFormats(uint16_t tag, unsigned channels, unsigned rate) const
{
    std::vector<TACMWaveFormat> list;
    if (tag != WAVE_FORMAT_MPEGLAYER3)
        return list;
    static const unsigned rates[] = {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000};
    for (unsigned r : rates) {
        // Zero for rate or channels means no restriction. 44100 Hz with 2 channels yields 14
        // formats, one per bit rate.
        if (rate && r != rate)
            continue;
        for (unsigned ch = 1; ch <= 2; ++ch) {
            if (channels && ch != channels)
                continue;
            for (unsigned kbps : Mp3Formats::BitRates(r))
                list.push_back(Mp3Formats::Format(ch, r, kbps));
        }
    }
    return list;
}

std::unique_ptr<CodecStream> LameDriver::Open(const TACMWaveFormat &in, const TACMWaveFormat &out,
                                              unsigned &result) const
{
    if (!CanConvert(in, out)) {
        result = AcmResult::NotPossible;
        return nullptr;
    }
    // CanConvert has already ruled out a bit rate of 0, which EstimateInput divides by.
    auto stream = std::make_unique<LameStream>(out.nChannels, out.nSamplesPerSec, UsableKbps(out));
    if (!stream->Init()) {
        result = AcmResult::InvalParam;
        return nullptr;
    }
    result = AcmResult::Ok;
    return stream;
}
