/*
 * Provides the two places PCM can go, a raw file or the default sound device through PortAudio.
 * Each sink acquires its resource in Begin and gives it up in End; the destructors do the same for
 * a run that stops halfway. Write fails while nothing is open.
 */
#include "StubSinks.h"

#include <portaudio.h>

#include <cstdio>

namespace {

// Writes the samples alone, with no header, so the format given to Begin is ignored.
class FileSink : public PcmSink {
public:
    explicit FileSink(const std::string &path) : FPath(path) {}
    ~FileSink() override
    {
        if (FFile)
            std::fclose(FFile);
    }
    bool Begin(int, int, int) override
    {
        if (!FFile)
            FFile = std::fopen(FPath.c_str(), "wb");
        return FFile != nullptr;
    }
    bool Write(const void *data, size_t bytes) override
    {
        return FFile && std::fwrite(data, 1, bytes, FFile) == bytes;
    }
    bool End() override
    {
        // End without a Begin still creates the file, leaving an empty one.
        if (!FFile && !Begin(0, 0, 0))
            return false;
        // Buffered bytes may reach the disk only here, so a full disk can show up first in this
        // result. The pointer is cleared either way, or the destructor would close the file twice.
        const bool ok = std::fclose(FFile) == 0;
        FFile = nullptr;
        return ok;
    }

private:
    std::string FPath;
    std::FILE *FFile = nullptr;
};

// Blocking writes to the default output device.
class DeviceSink : public PcmSink {
public:
    ~DeviceSink() override { Close(); }
    bool Begin(int sampleRate, int channels, int bits) override
    {
        // Releases the stream of an earlier Begin, which may have had another format.
        Close();
        if (!FInitialised) {
            if (Pa_Initialize() != paNoError)
                return false;
            FInitialised = true;
        }
        // PortAudio counts frames, not bytes: 2 channels of 16 bits make 4 bytes, so 65536 bytes
        // are 16384 frames.
        FFrameBytes = channels * bits / 8;
        const PaSampleFormat format = bits == 8 ? paUInt8 : paInt16;
        if (Pa_OpenDefaultStream(&FStream, 0, channels, format, sampleRate, paFramesPerBufferUnspecified, nullptr,
                                 nullptr) != paNoError) {
            FStream = nullptr;
            return false;
        }
        return Pa_StartStream(FStream) == paNoError;
    }
    bool Write(const void *data, size_t bytes) override
    {
        if (!FStream || FFrameBytes <= 0)
            return false;
        const PaError e = Pa_WriteStream(FStream, data, static_cast<unsigned long>(bytes / size_t(FFrameBytes)));
        // An underflow means there was a gap before this data, not that the data was refused.
        return e == paNoError || e == paOutputUnderflowed;
    }
    bool End() override
    {
        Close();
        return true;
    }

private:
    void Close()
    {
        if (FStream) {
            Pa_StopStream(FStream);   // lets the queued audio play out
            Pa_CloseStream(FStream);
            FStream = nullptr;
        }
        // Comes after the stream is closed and balances the one Pa_Initialize made in Begin.
        if (FInitialised) {
            Pa_Terminate();
            FInitialised = false;
        }
    }

    PaStream *FStream = nullptr;
    bool FInitialised = false;
    int FFrameBytes = 0;
};

} // namespace

std::unique_ptr<PcmSink> MakeDeviceSink() { return std::make_unique<DeviceSink>(); }
std::unique_ptr<PcmSink> MakeFileSink(const std::string &path) { return std::make_unique<FileSink>(path); }
