#pragma once
// Wave input and output on the system's default devices through PortAudio. The audio thread
// only moves 16-bit samples through a lock-free ring; the owner's thread converts widths, runs
// libsoxr where the device does not take the document's rate, fills and returns the buffers.
// The owner's thread runs only when the audio thread wakes it (no polling timer): input after
// every 50 ms of captured audio; output when its ring runs low or a queued block has been heard
// and the owner's own position queries (which also feed and return) have not seen to it.
#include "platform/AudioRing.h"
#include "platform/AudioWakeup.h"
#include "platform/WaveIn.h"
#include "platform/WaveOut.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

class Resampler;

class PortAudioWaveIn : public WaveIn {
public:
    PortAudioWaveIn();
    ~PortAudioWaveIn() override;
    int Open(const TWaveFormat &format) override;
    uint32_t SupportedFormats() override;
    int NativeRate() override;
    int AddBuffer(const TWaveBufferPtr &buffer) override;
    int Start() override;
    int Stop() override;
    int Reset() override;
    void Close() override;
    bool IsOpen() const override { return FStream != nullptr; }
    int64_t OverrunFrames() const override { return FOverrun.load(); }
    int64_t InputOverflows() const override { return FInputOverflows.load(); }
    int64_t PendingFrames() const override;
    // Times the audio thread woke the owner since the device was made.
    int64_t HandOvers() const { return FWakeup.Signals(); }

    // Audio thread.
    void Captured(const int16_t *samples, unsigned long frames);
    void CountInputOverflow() { FInputOverflows.fetch_add(1, std::memory_order_relaxed); }

private:
    void Pump();
    void Deliver(const int16_t *samples, size_t frames);
    size_t RoomFrames() const;

    void *FStream = nullptr;
    int FDeviceRate = 0;
    std::unique_ptr<Resampler> FResampler;
    bool FCapturing = false;
    bool FDraining = false; // stopped: the converter still holds audio to push out
    AudioRing FRing;
    std::atomic<int64_t> FOverrun{0};
    std::atomic<int64_t> FInputOverflows{0}; // callbacks that reported lost input
    std::deque<TWaveBufferPtr> FQueue;
    // Working buffers of the pump, kept between runs so that it allocates only when they grow.
    std::vector<int16_t> FScratch, FResampled;
    std::vector<int16_t> FConverted; // converted samples waiting for room in the queued buffers
    // Audio thread only (and the owner while the stream is stopped): frames captured since the
    // last wake-up, and how many make the next one.
    size_t FSinceWake = 0;
    size_t FWakeFrames = 1;
    AudioWakeup FWakeup;
};

class PortAudioWaveOut : public WaveOut {
public:
    PortAudioWaveOut();
    ~PortAudioWaveOut() override;
    int Open(const TWaveFormat &format) override;
    int Reopen(const TWaveFormat &format) override;
    int Write(const TWaveBufferPtr &block) override;
    int Pause() override;
    int Restart() override;
    int Reset() override;
    void Close() override;
    bool IsOpen() const override { return FStream != nullptr; }
    int64_t PositionBytes() override;
    int64_t ResetPositionBytes() const override { return FResetBytes; }
    // Times the audio thread woke the owner since the device was made.
    int64_t HandOvers() const { return FWakeup.Signals(); }
    int64_t RenderedBytes() override;

    // Audio thread. aheadSeconds: how long the audio queued before this buffer takes to be heard
    // (0 when unknown).
    void Render(int16_t *samples, unsigned long frames, double aheadSeconds);

private:
    struct Queued {
        TWaveBufferPtr Block;
        int64_t EndFrame; // source frames fed up to the end of this block
        size_t Fed;       // bytes of the block already converted into the ring
    };
    void Pump();
    void ReturnAll();
    // Tells the audio thread when the owner has work: below how many ring samples it wants to
    // feed, and at how many heard frames the front block is due to come back.
    void ArmWakeups();
    int64_t PlayedSourceFrames() const;
    // The position the owner shows: the heard frames, carried on at the rate between the
    // callbacks that move them.
    int64_t PositionFrames();
    // True while the audio thread has not yet carried out the last Reset.
    bool ResetPending() const
    {
        return FResetDone.load(std::memory_order_acquire) != FResetAsked.load(std::memory_order_relaxed);
    }
    // Audio thread: plays the audio before the Resets not carried out yet up to their cuts and
    // carries them out (up to asked) as the buffer reaches them; returns the samples read into
    // the buffer and sets before to those of them that came before the last Reset carried out.
    size_t FollowResets(int16_t *samples, size_t count, uint64_t asked, size_t &before);
    // Samples the owner may add to the ring now.
    size_t FillRoom() const;

    void *FStream = nullptr;
    int FDeviceRate = 0;
    std::unique_ptr<Resampler> FResampler;
    AudioRing FRing;
    size_t FFillSamples = 0; // how much the owner keeps in the ring
    std::atomic<bool> FPaused{false};
    // Audio thread only (and its owner while the stream is stopped).
    int64_t FRenderedFrames = 0; // audio frames handed to the device since open or reset
    int64_t FSilentFrames = 0;   // silence rendered since the last audio frame
    std::atomic<int64_t> FHeardFrames{0}; // of those audio frames, the ones that have been heard
    std::atomic<int64_t> FHandedFrames{0}; // FRenderedFrames as the owner reads it
    int64_t FLatencyFrames = 0;  // the stream's nominal latency, where the host tells no better
    int64_t FQueuedFrames = 0;   // source frames of every block written since open or reset
    std::deque<Queued> FQueue;
    // Owner: the heard frames it saw last and when, and the position it gave last, which goes
    // back only with a reset.
    int64_t FSeenHeard = -1;
    std::chrono::steady_clock::time_point FSeenAt;
    int64_t FShownFrames = 0;
    std::vector<int16_t> FPending; // converted samples that did not fit into the ring yet
    bool FResamplerDrained = false; // the converter's tail went out after the last block fed
    // Working buffers of the pump, kept between runs so that it allocates only when they grow.
    std::vector<int16_t> FScratch, FResampled;
    static constexpr int64_t kNever = INT64_MAX;
    std::atomic<int64_t> FFeedBelow{-1};     // wake when the ring holds at most this many samples
    std::atomic<int64_t> FReturnAt{kNever};  // wake when this many frames have been heard
    int64_t FReturnLateFrames = 0;            // ... and this many more, while audio still plays
    // A Reset leaves the stream running (stopping and restarting it costs the sound server a
    // pause): what was handed to the device is still heard, and the audio thread plays the ring
    // on up to the Reset's cut (a little beyond what a callback running at the Reset may read),
    // then drops the rest up to its drop mark (where the audio written after it begins), starts
    // its counters again and says so through FResetDone. Resets that follow each other before
    // the audio thread came to them are carried out in order, each from its own marks, so that
    // the owner knows for each where the audio before it ends for the listener.
    struct ResetMarks {
        std::atomic<size_t> Cut{0}, Drop{0};
    };
    static constexpr uint64_t kResetSlots = 64;
    std::atomic<uint64_t> FResetAsked{0};
    std::atomic<uint64_t> FResetDone{0};
    ResetMarks FResetMarks[kResetSlots];
    size_t FResetLeadSamples = 0; // the ring samples the audio before a Reset still plays
    size_t FSegmentStart = 0;     // where the audio written since the last Reset begins in the ring
    int64_t FResetBytes = 0;      // ResetPositionBytes
    AudioWakeup FWakeup;
};

namespace PortAudioBackend {
// Starts PortAudio on a thread of its own and returns at once; the first device waits for it.
void StartInBackground();
// True once PortAudio has finished starting (in the background or at a first use).
bool Started();
// True when PortAudio started and found at least one device.
bool Available();
} // namespace PortAudioBackend
