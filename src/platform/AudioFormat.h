#pragma once
// PCM formats and the result codes shared by the wave input and output devices.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct TWaveFormat {
    int Channels = 1;
    int SampleRate = 44100;
    int Bits = 16;
    int BlockAlign() const { return Channels * Bits / 8; }
    int BytesPerSecond() const { return BlockAlign() * SampleRate; }
    bool IsValid() const
    {
        return (Channels == 1 || Channels == 2) && (Bits == 8 || Bits == 16) && SampleRate >= 1000 &&
               SampleRate <= 400000;
    }
    bool operator==(const TWaveFormat &) const = default;
};

// One PCM sample as a 16-bit value: 8-bit samples are unsigned around 128, 16-bit ones signed
// little-endian. index counts samples, not bytes.
inline int16_t ReadPcmSample(const uint8_t *data, size_t index, bool eightBit)
{
    return eightBit ? static_cast<int16_t>((data[index] - 128) << 8)
                    : static_cast<int16_t>(data[2 * index] | (data[2 * index + 1] << 8));
}

// Writes one 16-bit value as a PCM sample at out; returns the bytes written (1 or 2).
inline size_t WritePcmSample(int16_t sample, bool eightBit, uint8_t *out)
{
    if (eightBit) {
        out[0] = static_cast<uint8_t>((sample >> 8) + 128);
        return 1;
    }
    out[0] = static_cast<uint8_t>(sample & 0xFF);
    out[1] = static_cast<uint8_t>((sample >> 8) & 0xFF);
    return 2;
}

// Result codes of the device calls. The numbers are those the program's error boxes are keyed on.
namespace WaveResult {
inline constexpr int Ok = 0;
inline constexpr int Error = 1;        // unspecified failure
inline constexpr int BadDeviceId = 2;  // the device vanished or cannot be addressed
inline constexpr int NotEnabled = 3;
inline constexpr int Allocated = 4;    // another program holds the device
inline constexpr int InvalidHandle = 5; // the device is not open
inline constexpr int NoDriver = 6;     // no sound device at all
inline constexpr int NoMem = 7;
inline constexpr int BadFormat = 32;   // the device does not take this format
inline constexpr int StillPlaying = 33;
inline constexpr int Unprepared = 34;
inline constexpr int Sync = 35;
} // namespace WaveResult

// A short English text for a result code, as the device layer reports it.
std::string WaveErrorText(int result);

// One buffer handed to a device. Input buffers come back with BytesRecorded set; output
// blocks come back when played. The device keeps a reference while the buffer is queued, so a
// completion that arrives after the owner dropped its list entry never points at freed memory.
struct TWaveBuffer {
    explicit TWaveBuffer(size_t size = 0) : Data(size) {}
    std::vector<uint8_t> Data;
    uint32_t BytesRecorded = 0;
    int64_t User = 0; // free for the owner (the playback engine keeps the block's start offset here)
    bool Done = false;
};
using TWaveBufferPtr = std::shared_ptr<TWaveBuffer>;

// Capability bits of an input device: which of the twelve classic formats it takes.
namespace WaveCaps {
inline constexpr uint32_t F1M08 = 0x001, F1S08 = 0x002, F1M16 = 0x004, F1S16 = 0x008;
inline constexpr uint32_t F2M08 = 0x010, F2S08 = 0x020, F2M16 = 0x040, F2S16 = 0x080;
inline constexpr uint32_t F4M08 = 0x100, F4S08 = 0x200, F4M16 = 0x400, F4S16 = 0x800;
inline constexpr uint32_t Extra = 0x1000;
// The bits set for a device that takes every rate in the given list of classic formats.
uint32_t ForRates(const std::vector<int> &rates);
} // namespace WaveCaps
