// PortAudio is loaded when the program first calls it (the sound start in the background), not
// with the program: the library brings the JACK client and Berkeley DB along, which the window's
// start never needs. The functions below stand for the library's own, under its names, and call
// them once it is loaded; without the library every call fails as PortAudio fails without a
// sound system. A PortAudio function the program starts to use needs its line here.
#include "platform/DynamicLibrary.h"

#include <portaudio.h>

namespace {

struct PortAudioFunctions {
    decltype(&Pa_Initialize) Initialize = nullptr;
    decltype(&Pa_GetDefaultInputDevice) GetDefaultInputDevice = nullptr;
    decltype(&Pa_GetDefaultOutputDevice) GetDefaultOutputDevice = nullptr;
    decltype(&Pa_GetDeviceInfo) GetDeviceInfo = nullptr;
    decltype(&Pa_IsFormatSupported) IsFormatSupported = nullptr;
    decltype(&Pa_OpenStream) OpenStream = nullptr;
    decltype(&Pa_GetStreamInfo) GetStreamInfo = nullptr;
    decltype(&Pa_StartStream) StartStream = nullptr;
    decltype(&Pa_StopStream) StopStream = nullptr;
    decltype(&Pa_AbortStream) AbortStream = nullptr;
    decltype(&Pa_IsStreamActive) IsStreamActive = nullptr;
    decltype(&Pa_CloseStream) CloseStream = nullptr;
};

const PortAudioFunctions &Library()
{
    static DynamicLibrary library;
    static const PortAudioFunctions functions = [] {
        PortAudioFunctions f;
        if (!library.Load("libportaudio.so.2"))
            return f;
        const bool whole = library.Take(f.Initialize, "Pa_Initialize") &&
                           library.Take(f.GetDefaultInputDevice, "Pa_GetDefaultInputDevice") &&
                           library.Take(f.GetDefaultOutputDevice, "Pa_GetDefaultOutputDevice") &&
                           library.Take(f.GetDeviceInfo, "Pa_GetDeviceInfo") &&
                           library.Take(f.IsFormatSupported, "Pa_IsFormatSupported") &&
                           library.Take(f.OpenStream, "Pa_OpenStream") &&
                           library.Take(f.GetStreamInfo, "Pa_GetStreamInfo") &&
                           library.Take(f.StartStream, "Pa_StartStream") &&
                           library.Take(f.StopStream, "Pa_StopStream") &&
                           library.Take(f.AbortStream, "Pa_AbortStream") &&
                           library.Take(f.IsStreamActive, "Pa_IsStreamActive") &&
                           library.Take(f.CloseStream, "Pa_CloseStream");
        // A library without every function is not used at all: the start then fails cleanly.
        if (!whole)
            f.Initialize = nullptr;
        return f;
    }();
    return functions;
}

// Calls the library's function, or gives what PortAudio gives without a sound system when the
// library could not be loaded.
template <typename Function, typename Result, typename... Args>
Result Forward(Function PortAudioFunctions::*function, Result otherwise, Args... args)
{
    const Function f = Library().*function;
    return f ? f(args...) : otherwise;
}

} // namespace

extern "C" {

PaError Pa_Initialize(void) { return Forward(&PortAudioFunctions::Initialize, PaError(paInternalError)); }
PaDeviceIndex Pa_GetDefaultInputDevice(void)
{
    return Forward(&PortAudioFunctions::GetDefaultInputDevice, PaDeviceIndex(paNoDevice));
}
PaDeviceIndex Pa_GetDefaultOutputDevice(void)
{
    return Forward(&PortAudioFunctions::GetDefaultOutputDevice, PaDeviceIndex(paNoDevice));
}
const PaDeviceInfo *Pa_GetDeviceInfo(PaDeviceIndex device)
{
    return Forward(&PortAudioFunctions::GetDeviceInfo, static_cast<const PaDeviceInfo *>(nullptr), device);
}
PaError Pa_IsFormatSupported(const PaStreamParameters *input, const PaStreamParameters *output, double sampleRate)
{
    return Forward(&PortAudioFunctions::IsFormatSupported, PaError(paNotInitialized), input, output, sampleRate);
}
PaError Pa_OpenStream(PaStream **stream, const PaStreamParameters *input, const PaStreamParameters *output,
                      double sampleRate, unsigned long framesPerBuffer, PaStreamFlags flags,
                      PaStreamCallback *callback, void *userData)
{
    return Forward(&PortAudioFunctions::OpenStream, PaError(paNotInitialized), stream, input, output, sampleRate,
                   framesPerBuffer, flags, callback, userData);
}
const PaStreamInfo *Pa_GetStreamInfo(PaStream *stream)
{
    return Forward(&PortAudioFunctions::GetStreamInfo, static_cast<const PaStreamInfo *>(nullptr), stream);
}
PaError Pa_StartStream(PaStream *stream) { return Forward(&PortAudioFunctions::StartStream, PaError(paNotInitialized), stream); }
PaError Pa_StopStream(PaStream *stream) { return Forward(&PortAudioFunctions::StopStream, PaError(paNotInitialized), stream); }
PaError Pa_AbortStream(PaStream *stream) { return Forward(&PortAudioFunctions::AbortStream, PaError(paNotInitialized), stream); }
PaError Pa_IsStreamActive(PaStream *stream)
{
    return Forward(&PortAudioFunctions::IsStreamActive, PaError(paNotInitialized), stream);
}
PaError Pa_CloseStream(PaStream *stream) { return Forward(&PortAudioFunctions::CloseStream, PaError(paNotInitialized), stream); }

} // extern "C"
