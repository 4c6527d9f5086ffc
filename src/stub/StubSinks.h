#pragma once
// Where the stub's PCM goes: the default sound device, or a file for --dump-pcm.
#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>

class PcmSink {
public:
    virtual ~PcmSink() = default;
    // Interleaved PCM: 8-bit unsigned or 16-bit signed native-endian samples.
    virtual bool Begin(int sampleRate, int channels, int bits) = 0;
    virtual bool Write(const void *data, size_t bytes) = 0;
    virtual bool End() = 0;
};

std::unique_ptr<PcmSink> MakeDeviceSink();
std::unique_ptr<PcmSink> MakeFileSink(const std::string &path);
