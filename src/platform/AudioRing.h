#pragma once
// A single-producer single-consumer ring of 16-bit samples. One thread writes, one thread reads;
// neither ever blocks or allocates, so the audio thread can use it inside its callback. Samples
// move in whole frames only: a frame is never split between a write that fitted and one that did
// not, so the channels of a stereo stream cannot trade places after the ring ran full or empty.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

class AudioRing {
public:
    explicit AudioRing(size_t minimumSamples = 0, size_t frameSamples = 1) { Resize(minimumSamples, frameSamples); }

    // Not thread-safe: only while no thread uses the ring.
    void Resize(size_t minimumSamples, size_t frameSamples = 1)
    {
        FFrame = std::max<size_t>(frameSamples, 1);
        size_t capacity = 1;
        while (capacity < minimumSamples + FFrame)
            capacity <<= 1;
        FData.assign(capacity, 0);
        FMask = capacity - 1;
        Clear();
    }
    // Empties the ring. Not thread-safe: only while no thread uses the ring.
    void Clear()
    {
        FRead.store(0);
        FWrite.store(0);
    }
    // Samples the ring holds at most: whole frames.
    size_t Capacity() const { return FMask / FFrame * FFrame; }
    size_t FrameSamples() const { return FFrame; }
    size_t Available() const { return FWrite.load(std::memory_order_acquire) - FRead.load(std::memory_order_acquire); }
    size_t Room() const { return Capacity() - Available(); }

    // Producer side: writes up to count samples in whole frames, returns how many fitted.
    size_t Write(const int16_t *samples, size_t count)
    {
        const size_t w = FWrite.load(std::memory_order_relaxed);
        const size_t r = FRead.load(std::memory_order_acquire);
        const size_t n = std::min(count, Capacity() - (w - r)) / FFrame * FFrame;
        for (size_t i = 0; i < n; ++i)
            FData[(w + i) & FMask] = samples[i];
        FWrite.store(w + n, std::memory_order_release);
        return n;
    }
    // Either side: the samples written since the ring was made or cleared, a mark for
    // DropBefore.
    size_t Written() const { return FWrite.load(std::memory_order_acquire); }
    // Either side: the samples read or dropped since the ring was made or cleared.
    size_t Consumed() const { return FRead.load(std::memory_order_acquire); }
    // Consumer side: drops what was written before the producer's mark (an earlier Written()),
    // leaving what was written after it.
    void DropBefore(size_t mark)
    {
        const size_t r = FRead.load(std::memory_order_relaxed);
        if (static_cast<std::ptrdiff_t>(mark - r) > 0)
            FRead.store(mark, std::memory_order_release);
    }
    // Consumer side: reads up to count samples in whole frames, returns how many were there.
    size_t Read(int16_t *samples, size_t count)
    {
        const size_t r = FRead.load(std::memory_order_relaxed);
        const size_t w = FWrite.load(std::memory_order_acquire);
        const size_t n = std::min(count, w - r) / FFrame * FFrame;
        for (size_t i = 0; i < n; ++i)
            samples[i] = FData[(r + i) & FMask];
        FRead.store(r + n, std::memory_order_release);
        return n;
    }

private:
    std::vector<int16_t> FData;
    size_t FMask = 0;
    size_t FFrame = 1;
    std::atomic<size_t> FRead{0};
    std::atomic<size_t> FWrite{0};
};
