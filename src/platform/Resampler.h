#pragma once
// A sample-rate converter over libsoxr for interleaved samples: made for one pair of rates and a
// channel count, fed in pieces, drained at the end of a stream, cleared for the next stream and
// freed with the object. The sound devices and the recording engine use it for 16-bit samples,
// the PCM converter for float samples.
#include <cstddef>
#include <cstdint>
#include <string>

struct soxr;

class Resampler {
public:
    enum class TSamples { Int16, Float32 };

    Resampler(double fromRate, double toRate, unsigned channels, TSamples samples = TSamples::Int16);
    ~Resampler();
    Resampler(const Resampler &) = delete;
    Resampler &operator=(const Resampler &) = delete;

    // False when libsoxr refused the rates or channels (Error() says why); every call then makes
    // nothing. Error() also names a failure of the last conversion.
    bool Valid() const { return FHandle != nullptr; }
    const std::string &Error() const { return FError; }
    unsigned Channels() const { return FChannels; }

    // Converts up to frames input frames into out (room frames); returns the frames made and
    // sets used (when given) to the input frames taken.
    size_t Process(const int16_t *in, size_t frames, int16_t *out, size_t room, size_t *used = nullptr);
    size_t Process(const float *in, size_t frames, float *out, size_t room, size_t *used = nullptr);
    // Pushes out what the converter still holds at the end of a stream, up to room frames; 0
    // once it is empty. Call until it returns 0.
    size_t Drain(int16_t *out, size_t room);
    size_t Drain(float *out, size_t room);
    // Forgets what the converter holds: the next input starts a new stream.
    void Clear();

private:
    size_t Run(const void *in, size_t frames, void *out, size_t room, size_t *used);

    soxr *FHandle = nullptr;
    unsigned FChannels;
    TSamples FSamples;
    std::string FError;
};
