#pragma once
// Streaming conversion of interleaved PCM between sample widths, channel counts and sample rates.
// It stands where the compression manager's PCM converter stood: the Ogg component converts what
// it encodes and decodes through it, and the codec layer's PCM driver is built on it. A converter
// keeps its state between calls: a partial frame at the end of one buffer is completed by the
// next, and the rate converter's delay line is emptied by Finish, so nothing is lost at either end.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

class Resampler;

struct PcmSpec {
    int SampleRate = 44100;
    int Channels = 1;
    int Bits = 16;       // 8 (unsigned), 16, 24 or 32 (signed little-endian); 32 with Float: IEEE float
    bool Float = false;
    int BlockAlign() const { return Channels * (Bits / 8); }
    bool IsValid() const;
    bool operator==(const PcmSpec &) const = default;
};

class PcmConversionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class PcmConverter {
public:
    // Throws PcmConversionError when either format cannot be converted.
    PcmConverter(const PcmSpec &in, const PcmSpec &out);
    ~PcmConverter();
    PcmConverter(const PcmConverter &) = delete;
    PcmConverter &operator=(const PcmConverter &) = delete;

    const PcmSpec &Input() const { return FIn; }
    const PcmSpec &Output() const { return FOut; }

    // Consumes all of data and appends to out exactly what it produced so far.
    void Convert(const uint8_t *data, size_t size, std::vector<uint8_t> &out);
    // Flushes the rate converter's delay line into out. A trailing partial input frame, which no
    // further call can complete, is dropped. The converter can be used again afterwards.
    void Finish(std::vector<uint8_t> &out);
    // Forgets all state (leftover bytes and the rate converter's history).
    void Reset();
    // An upper bound of the bytes Convert produces for size input bytes (with the leftovers held).
    size_t EstimateOutput(size_t size) const;

private:
    void ToFloat(const uint8_t *frames, size_t count);
    void FromFloat(const float *samples, size_t frames, std::vector<uint8_t> &out) const;
    void Resample(const float *samples, size_t frames, std::vector<uint8_t> &out);

    PcmSpec FIn, FOut;
    bool FIdentity = false;
    std::unique_ptr<Resampler> FResampler;
    bool FResamplerEnded = false;    // the rate converter holds an ended stream: cleared before the next input
    std::vector<uint8_t> FPartial;   // bytes of an incomplete input frame
    std::vector<float> FMixed;       // input frames as float, already in the output channel count
    std::vector<float> FResampled;
};
