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
        f.Initialize = library.Function<decltype(&Pa_Initialize)>("Pa_Initialize");
        f.GetDefaultInputDevice = library.Function<decltype(&Pa_GetDefaultInputDevice)>("Pa_GetDefaultInputDevice");
        f.GetDefaultOutputDevice = library.Function<decltype(&Pa_GetDefaultOutputDevice)>("Pa_GetDefaultOutputDevice");
        f.GetDeviceInfo = library.Function<decltype(&Pa_GetDeviceInfo)>("Pa_GetDeviceInfo");
        f.IsFormatSupported = library.Function<decltype(&Pa_IsFormatSupported)>("Pa_IsFormatSupported");
        f.OpenStream = library.Function<decltype(&Pa_OpenStream)>("Pa_OpenStream");
        f.GetStreamInfo = library.Function<decltype(&Pa_GetStreamInfo)>("Pa_GetStreamInfo");
        f.StartStream = library.Function<decltype(&Pa_StartStream)>("Pa_StartStream");
        f.StopStream = library.Function<decltype(&Pa_StopStream)>("Pa_StopStream");
        f.AbortStream = library.Function<decltype(&Pa_AbortStream)>("Pa_AbortStream");
        f.IsStreamActive = library.Function<decltype(&Pa_IsStreamActive)>("Pa_IsStreamActive");
        f.CloseStream = library.Function<decltype(&Pa_CloseStream)>("Pa_CloseStream");
        // A library without every function is not used at all: the start then fails cleanly.
        if (!f.GetDefaultInputDevice || !f.GetDefaultOutputDevice || !f.GetDeviceInfo || !f.IsFormatSupported ||
            !f.OpenStream || !f.GetStreamInfo || !f.StartStream || !f.StopStream || !f.AbortStream ||
            !f.IsStreamActive || !f.CloseStream)
            f.Initialize = nullptr;
        return f;
    }();
    return functions;
}

} // namespace

extern "C" {

PaError Pa_Initialize(void)
{
    const auto f = Library().Initialize;
    return f ? f() : paInternalError;
}

PaDeviceIndex Pa_GetDefaultInputDevice(void)
{
    const auto f = Library().GetDefaultInputDevice;
    return f ? f() : paNoDevice;
}

PaDeviceIndex Pa_GetDefaultOutputDevice(void)
{
    const auto f = Library().GetDefaultOutputDevice;
    return f ? f() : paNoDevice;
}

const PaDeviceInfo *Pa_GetDeviceInfo(PaDeviceIndex device)
{
    const auto f = Library().GetDeviceInfo;
    return f ? f(device) : nullptr;
}

PaError Pa_IsFormatSupported(const PaStreamParameters *input, const PaStreamParameters *output, double sampleRate)
{
    const auto f = Library().IsFormatSupported;
    return f ? f(input, output, sampleRate) : paNotInitialized;
}

PaError Pa_OpenStream(PaStream **stream, const PaStreamParameters *input, const PaStreamParameters *output,
                      double sampleRate, unsigned long framesPerBuffer, PaStreamFlags flags,
                      PaStreamCallback *callback, void *userData)
{
    const auto f = Library().OpenStream;
    return f ? f(stream, input, output, sampleRate, framesPerBuffer, flags, callback, userData) : paNotInitialized;
}

const PaStreamInfo *Pa_GetStreamInfo(PaStream *stream)
{
    const auto f = Library().GetStreamInfo;
    return f ? f(stream) : nullptr;
}

PaError Pa_StartStream(PaStream *stream)
{
    const auto f = Library().StartStream;
    return f ? f(stream) : paNotInitialized;
}

PaError Pa_StopStream(PaStream *stream)
{
    const auto f = Library().StopStream;
    return f ? f(stream) : paNotInitialized;
}

PaError Pa_AbortStream(PaStream *stream)
{
    const auto f = Library().AbortStream;
    return f ? f(stream) : paNotInitialized;
}

PaError Pa_IsStreamActive(PaStream *stream)
{
    const auto f = Library().IsStreamActive;
    return f ? f(stream) : paNotInitialized;
}

PaError Pa_CloseStream(PaStream *stream)
{
    const auto f = Library().CloseStream;
    return f ? f(stream) : paNotInitialized;
}

} // extern "C"
