#include "conversion/PcmConverter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/Resampler.h"

bool PcmSpec::IsValid() const
{
    if (SampleRate < 1000 || SampleRate > 768000 || Channels < 1 || Channels > 8)
        return false;
    if (Float)
        return Bits == 32;
    return Bits == 8 || Bits == 16 || Bits == 24 || Bits == 32;
}

PcmConverter::PcmConverter(const PcmSpec &in, const PcmSpec &out) : FIn(in), FOut(out)
{
    if (!in.IsValid() || !out.IsValid())
        throw PcmConversionError("Unsupported PCM format");
    FIdentity = in == out;
    if (in.SampleRate != out.SampleRate) {
        // Held for the converter's lifetime and cleared rather than recreated.
        FResampler = std::make_unique<Resampler>(in.SampleRate, out.SampleRate, static_cast<unsigned>(out.Channels),
                                                 Resampler::TSamples::Float32);
        if (!FResampler->Valid())
            throw PcmConversionError(FResampler->Error());
    }
}

PcmConverter::~PcmConverter() = default;

namespace {

float ReadSample(const uint8_t *p, const PcmSpec &spec)
{
    switch (spec.Bits) {
    case 8:
        return (static_cast<int>(p[0]) - 128) / 128.0f;
    case 16:
        return static_cast<int16_t>(p[0] | (p[1] << 8)) / 32768.0f;
    case 24: {
        int32_t v = p[0] | (p[1] << 8) | (p[2] << 16);
        if (v & 0x800000)
            v -= 0x1000000;
        return static_cast<float>(v / 8388608.0);
    }
    default: {
        uint32_t u = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                     (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
        if (spec.Float) {
            float f;
            std::memcpy(&f, &u, sizeof f);
            return std::isfinite(f) ? f : 0.0f;
        }
        return static_cast<float>(static_cast<int32_t>(u) / 2147483648.0);
    }
    }
}

// A sample scaled to the output's steps, rounded to the nearest one with halves going up, as sox
// rounds (without dither): a stereo pair of 0 and -1 mixes to 0, a 16-bit -128 narrows to 8-bit 0.
long RoundHalfUp(double scaled) { return static_cast<long>(std::floor(scaled + 0.5)); }

void WriteSample(float f, const PcmSpec &spec, uint8_t *p)
{
    const double v = std::clamp(static_cast<double>(f), -1.0, 1.0);
    switch (spec.Bits) {
    case 8:
        p[0] = static_cast<uint8_t>(std::clamp(RoundHalfUp(v * 128.0), -128L, 127L) + 128);
        return;
    case 16: {
        const auto s = static_cast<int16_t>(std::clamp(RoundHalfUp(v * 32768.0), -32768L, 32767L));
        p[0] = static_cast<uint8_t>(s & 0xFF);
        p[1] = static_cast<uint8_t>((s >> 8) & 0xFF);
        return;
    }
    case 24: {
        const auto s = static_cast<int32_t>(std::clamp(RoundHalfUp(v * 8388608.0), -8388608L, 8388607L));
        p[0] = static_cast<uint8_t>(s & 0xFF);
        p[1] = static_cast<uint8_t>((s >> 8) & 0xFF);
        p[2] = static_cast<uint8_t>((s >> 16) & 0xFF);
        return;
    }
    default: {
        uint32_t u;
        if (spec.Float) {
            const float g = static_cast<float>(v);
            std::memcpy(&u, &g, sizeof u);
        } else {
            const long long s =
                std::clamp(static_cast<long long>(std::floor(v * 2147483648.0 + 0.5)), -2147483648LL, 2147483647LL);
            u = static_cast<uint32_t>(static_cast<int32_t>(s));
        }
        for (int i = 0; i < 4; ++i)
            p[i] = static_cast<uint8_t>((u >> (8 * i)) & 0xFF);
        return;
    }
    }
}

} // namespace

// Reads count whole input frames into FMixed, mixed to the output channel count: mono is copied
// to both sides, stereo and more are averaged to mono, and more than two channels go to stereo by
// averaging the even channels to the left and the odd ones to the right.
void PcmConverter::ToFloat(const uint8_t *frames, size_t count)
{
    const int inCh = FIn.Channels, outCh = FOut.Channels, width = FIn.Bits / 8;
    FMixed.resize(count * static_cast<size_t>(outCh));
    float in[8];
    for (size_t f = 0; f < count; ++f) {
        const uint8_t *p = frames + f * static_cast<size_t>(FIn.BlockAlign());
        for (int c = 0; c < inCh; ++c)
            in[c] = ReadSample(p + c * width, FIn);
        float *o = &FMixed[f * static_cast<size_t>(outCh)];
        if (inCh == outCh) {
            std::copy(in, in + inCh, o);
        } else if (outCh == 1) {
            float sum = 0;
            for (int c = 0; c < inCh; ++c)
                sum += in[c];
            o[0] = sum / static_cast<float>(inCh);
        } else if (inCh == 1) {
            std::fill(o, o + outCh, in[0]);
        } else {
            for (int oc = 0; oc < outCh; ++oc) {
                float sum = 0;
                int n = 0;
                for (int c = oc % inCh; c < inCh; c += outCh, ++n)
                    sum += in[c];
                o[oc] = n ? sum / static_cast<float>(n) : 0.0f;
            }
        }
    }
}

void PcmConverter::FromFloat(const float *samples, size_t frames, std::vector<uint8_t> &out) const
{
    const size_t align = static_cast<size_t>(FOut.BlockAlign()), width = static_cast<size_t>(FOut.Bits / 8);
    const size_t start = out.size();
    out.resize(start + frames * align);
    uint8_t *p = out.data() + start;
    const size_t count = frames * static_cast<size_t>(FOut.Channels);
    for (size_t i = 0; i < count; ++i, p += width)
        WriteSample(samples[i], FOut, p);
}

void PcmConverter::Resample(const float *samples, size_t frames, std::vector<uint8_t> &out)
{
    if (FResamplerEnded) {
        // The last stream was drained: nothing is held for a flush, and a new stream starts from
        // a cleared delay line.
        if (!samples)
            return;
        FResampler->Clear();
        FResamplerEnded = false;
    }
    const size_t ch = static_cast<size_t>(FOut.Channels);
    const size_t room = 4096;
    FResampled.resize(room * ch);
    // With no input the delay line is flushed; soxr then answers with nothing once it is empty.
    do {
        size_t used = 0;
        const size_t made = samples ? FResampler->Process(samples, frames, FResampled.data(), room, &used)
                                    : FResampler->Drain(FResampled.data(), room);
        if (!FResampler->Error().empty())
            throw PcmConversionError(FResampler->Error());
        FromFloat(FResampled.data(), made, out);
        if (samples) {
            samples += used * ch;
            frames -= used;
            if (frames == 0 && made < room)
                break;
        } else if (made == 0) {
            break;
        }
    } while (true);
}

void PcmConverter::Convert(const uint8_t *data, size_t size, std::vector<uint8_t> &out)
{
    if (FIdentity) {
        out.insert(out.end(), data, data + size);
        return;
    }
    const size_t align = static_cast<size_t>(FIn.BlockAlign());
    // Complete a frame left over from the previous call first.
    if (!FPartial.empty()) {
        const size_t take = std::min(size, align - FPartial.size());
        FPartial.insert(FPartial.end(), data, data + take);
        data += take;
        size -= take;
        if (FPartial.size() < align)
            return;
        ToFloat(FPartial.data(), 1);
        FPartial.clear();
        if (FResampler)
            Resample(FMixed.data(), 1, out);
        else
            FromFloat(FMixed.data(), 1, out);
    }
    const size_t whole = size / align;
    constexpr size_t chunk = 16384;
    for (size_t done = 0; done < whole; done += chunk) {
        const size_t n = std::min(chunk, whole - done);
        ToFloat(data + done * align, n);
        if (FResampler)
            Resample(FMixed.data(), n, out);
        else
            FromFloat(FMixed.data(), n, out);
    }
    FPartial.assign(data + whole * align, data + size);
}

void PcmConverter::Finish(std::vector<uint8_t> &out)
{
    FPartial.clear();
    if (FResampler) {
        Resample(nullptr, 0, out);
        // Cleared when a next stream comes, not here: most converters end with their stream,
        // and clearing the rate converter costs about as much as making it.
        FResamplerEnded = true;
    }
}

void PcmConverter::Reset()
{
    FPartial.clear();
    if (FResampler)
        FResamplerEnded = true;
}

size_t PcmConverter::EstimateOutput(size_t size) const
{
    const size_t frames = (size + FPartial.size()) / static_cast<size_t>(FIn.BlockAlign());
    const double ratio = static_cast<double>(FOut.SampleRate) / FIn.SampleRate;
    // The resampler may release up to its delay line at once; a generous margin covers it.
    const size_t outFrames = static_cast<size_t>(std::ceil(frames * ratio)) + (FResampler ? 4096 : 0);
    return outFrames * static_cast<size_t>(FOut.BlockAlign());
}
