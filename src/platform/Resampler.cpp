#include "platform/Resampler.h"

#include <soxr.h>

Resampler::Resampler(double fromRate, double toRate, unsigned channels, TSamples samples)
    : FChannels(channels), FSamples(samples)
{
    const soxr_datatype_t type = samples == TSamples::Int16 ? SOXR_INT16_I : SOXR_FLOAT32_I;
    const soxr_io_spec_t io = soxr_io_spec(type, type);
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
    soxr_error_t error = nullptr;
    FHandle = soxr_create(fromRate, toRate, channels, &error, &io, &quality, nullptr);
    if (error) {
        FError = error;
        soxr_delete(FHandle);
        FHandle = nullptr;
    }
}

Resampler::~Resampler() { soxr_delete(FHandle); }

size_t Resampler::Run(const void *in, size_t frames, void *out, size_t room, size_t *used)
{
    size_t taken = 0, made = 0;
    if (FHandle && room > 0) {
        if (const soxr_error_t error = soxr_process(FHandle, in, frames, in ? &taken : nullptr, out, room, &made)) {
            FError = error;
            made = taken = 0;
        }
    }
    if (used)
        *used = taken;
    return made;
}

size_t Resampler::Process(const int16_t *in, size_t frames, int16_t *out, size_t room, size_t *used)
{
    if (FSamples != TSamples::Int16 || !in)
        return used ? (*used = 0) : 0;
    return Run(in, frames, out, room, used);
}

size_t Resampler::Process(const float *in, size_t frames, float *out, size_t room, size_t *used)
{
    if (FSamples != TSamples::Float32 || !in)
        return used ? (*used = 0) : 0;
    return Run(in, frames, out, room, used);
}

size_t Resampler::Drain(int16_t *out, size_t room)
{
    return FSamples == TSamples::Int16 ? Run(nullptr, 0, out, room, nullptr) : 0;
}

size_t Resampler::Drain(float *out, size_t room)
{
    return FSamples == TSamples::Float32 ? Run(nullptr, 0, out, room, nullptr) : 0;
}

void Resampler::Clear()
{
    if (FHandle)
        soxr_clear(FHandle);
}
