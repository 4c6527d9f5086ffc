/*
 * Wraps a libsoxr converter whose functions are looked up at run time. The constructor fetches the
 * shared function table and creates the handle; if either step fails, the handle stays null and
 * the reason goes into the error text. The typed Process and Drain overloads check the sample type
 * and then meet in Run, which makes the one conversion call. Draining is that same call without
 * input.
 */
#include "platform/Resampler.h"

#include "platform/DynamicLibrary.h"

#include <soxr.h>

namespace {

// libsoxr is loaded when the first resampler is made (a device at another rate, a PCM
// conversion), not with the program: the window's start never needs it.
struct SoxrFunctions {
    // decltype only borrows the signatures from soxr.h, so the program needs no link-time
    // reference to libsoxr.
    decltype(&soxr_io_spec) IoSpec = nullptr;
    decltype(&soxr_quality_spec) QualitySpec = nullptr;
    decltype(&soxr_create) Create = nullptr;
    decltype(&soxr_process) Process = nullptr;
    decltype(&soxr_clear) Clear = nullptr;
    decltype(&soxr_delete) Delete = nullptr;
    std::string Error; // why the library cannot be used; empty when it can

    static const SoxrFunctions &Get()
    {
        // Static like the table below, so the library object lasts beyond the call that fills the
        // pointers.
        static DynamicLibrary library;
        // Runs once, even with several threads; a failed load is remembered and not tried again.
        static const SoxrFunctions functions = [] {
            SoxrFunctions f;
            if (!library.Load("libsoxr.so.0")) {
                f.Error = "The sample-rate converter library libsoxr could not be loaded: " + library.Error();
                return f;
            }
            // Stops at the first missing function, leaving later pointers null, so callers must
            // check Error before using any.
            const bool whole = library.Take(f.IoSpec, "soxr_io_spec") &&
                               library.Take(f.QualitySpec, "soxr_quality_spec") &&
                               library.Take(f.Create, "soxr_create") &&
                               library.Take(f.Process, "soxr_process") &&
                               library.Take(f.Clear, "soxr_clear") &&
                               library.Take(f.Delete, "soxr_delete");
            if (!whole)
                f.Error = "The sample-rate converter library libsoxr lacks a function it needs.";
            return f;
        }();
        return functions;
    }
};

} // namespace

Resampler::Resampler(double fromRate, double toRate, unsigned channels, TSamples samples)
    : FChannels(channels), FSamples(samples)
{
    const SoxrFunctions &soxr = SoxrFunctions::Get();
    if (!soxr.Error.empty()) {
        FError = soxr.Error;
        return;
    }
    const soxr_datatype_t type = samples == TSamples::Int16 ? SOXR_INT16_I : SOXR_FLOAT32_I;
    const soxr_io_spec_t io = soxr.IoSpec(type, type);
    const soxr_quality_spec_t quality = soxr.QualitySpec(SOXR_HQ, 0);
    soxr_error_t error = nullptr;
    FHandle = soxr.Create(fromRate, toRate, channels, &error, &io, &quality, nullptr);
    if (error) {
        // Valid() looks only at the handle, so it must end up null here.
        FError = error;
        soxr.Delete(FHandle);
        FHandle = nullptr;
    }
}

// A handle exists only when the library was loaded.
Resampler::~Resampler()
{
    if (FHandle)
        SoxrFunctions::Get().Delete(FHandle);
}

// Sizes count frames, not samples: with 2 channels, 480 frames are 960 values. A null input tells
// soxr that the stream has ended.
size_t Resampler::Run(const void *in, size_t frames, void *out, size_t room, size_t *used)
{
    size_t taken = 0, made = 0;
    if (FHandle && room > 0) {
        const SoxrFunctions &soxr = SoxrFunctions::Get();
        if (const soxr_error_t error = soxr.Process(FHandle, in, frames, in ? &taken : nullptr, out, room, &made)) {
            FError = error;
            // After a failure both counts read zero, whatever soxr had stored in them.
            made = taken = 0;
        }
    }
    if (used)
        *used = taken;
    return made;
}

size_t Resampler::Process(const int16_t *in, size_t frames, int16_t *out, size_t room, size_t *used)
{
    // A null input must stop here, since Run would take it as the end of the stream.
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

// Needed after a drain before new input; rates and channels stay as created.
void Resampler::Clear()
{
    if (FHandle)
        SoxrFunctions::Get().Clear(FHandle);
}
