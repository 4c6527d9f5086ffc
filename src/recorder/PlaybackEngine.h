#pragma once
// The playback engine: plays the current section of an uncompressed document through the wave
// output in blocks of up to 256 KB, two in flight, refilled as the device returns them. A jump or
// speed step while playing resets the device; the first block that comes back then reopens it
// at the new, frame-aligned position and rate (a device that can keeps its stream running; a
// speed step then goes on from where the audio it still plays ends). At the section end it
// stops, loops or rewinds.
#include "platform/WaveOut.h"
#include "recorder/TransportButtons.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

class TStream;
class IPlaySource;

class IPlaybackHost {
public:
    virtual ~IPlaybackHost() = default;
    // The output device refused to open: the error box for that result.
    virtual void ShowPlaybackError(int result) = 0;
    // Counter: section length and position, whole seconds.
    virtual void ShowPlaybackCounter(int64_t lengthSeconds, int64_t positionSeconds) = 0;
    // Playback has ended (ranOut: it reached the section end by itself).
    virtual void PlaybackEnded(bool ranOut) = 0;
    // The bytes played since the last position tick, for the level display; none: at rest.
    virtual void ShowPlaybackLevel(const uint8_t *, size_t, int /*bits*/) {}
};

// Caption and text of the error box for an output open failure; empty for codes without one.
struct TPlaybackError {
    std::string Caption, Text;
};
TPlaybackError PlaybackErrorFor(int result);

class PlaybackEngine {
public:
    // buttons: the table of transport button states the engine sets; nullptr: its own.
    explicit PlaybackEngine(IPlaybackHost &host, std::unique_ptr<WaveOut> device = nullptr,
                            TTransportButtons *buttons = nullptr);
    ~PlaybackEngine();
    PlaybackEngine(const PlaybackEngine &) = delete;
    PlaybackEngine &operator=(const PlaybackEngine &) = delete;

    // ---- the document ----
    TWaveFormat Format;                // the document's format; Format.SampleRate is the normal rate
    bool RawPositions = false;         // positions are raw bytes of an Ogg file, not PCM frames
    TStream *Stream = nullptr;         // the working cassette
    IPlaySource *Source = nullptr;     // when set, blocks come from it instead (compressed audio)
    int64_t MessageStart = 0, MessageEnd = 0;
    bool LoopMessage = false;
    bool AutoRewindOnStop = true;
    bool InsertPending = false;        // an insert recording waits for the end of playback

    // ---- position ----
    int64_t CurrentPos() const { return FCurrentPosBase + FCurrentPosDelta; }
    // Sets the position, rounded down to a whole frame of the section and kept inside it.
    void SetCurrentPos(int64_t position);
    int OneSecondBytes() const { return Format.BytesPerSecond(); }
    int64_t MessageDuration() const;
    int64_t MessagePosition() const;

    // ---- commands ----
    bool StartPlayback();
    void PauseResume();
    // Ends playback: the device is reset and the returned blocks finish it.
    void Stop();
    // Moves the position while playing (or stopped); normalSpeed also ends a speed step.
    void Jump(int64_t position, bool normalSpeed);
    bool PlayFaster();
    bool PlaySlower();
    // Back to the document's rate while playing, going on as a speed step does.
    void NormalSpeed();
    // The 50 ms position timer.
    void Timer2Timer();
    // The handler of a returned block (posted by the device).
    void WMWaveOutDone(const TWaveBufferPtr &block);

    // ---- state ----
    TTransportButtons &Buttons;
    bool Playing = false;
    bool PlayPaused = false;
    bool StopPlayback = false;
    int PlayFeedState = 0;
    int PlayRate = 0;                 // the rate the device runs at (0: the document's)
    bool isChangedCassPos = false;
    bool TimerEnabled = false;        // whether the 50 ms timer should run
    int QueuedBlocks() const { return static_cast<int>(FOutHeaders.size()); }
    WaveOut &Device() { return *FDevice; }

private:
    // Opens the device at the position and rate; again: it played before and is reopened.
    bool OpenWaveOut(bool again = false);
    void CloseWaveOut();
    // Reads the next block from the read position; nullptr when nothing is left.
    TWaveBufferPtr NextBlock(bool &last);
    bool AddWaveOutBlock(const TWaveBufferPtr &block);
    void FoldDevicePosition();
    // A speed step while playing: the device is reset and reopened at the rate.
    void StepRate(int rate);
    void ResetWaveOut();
    // The level display back at rest (a pause, a jump).
    void LevelsAtRest();
    void EndPlayback();
    int Rate() const { return PlayRate ? PlayRate : Format.SampleRate; }
    int64_t Align(int64_t position) const;

    IPlaybackHost &FHost;
    TTransportButtons FOwnButtons;
    std::unique_ptr<WaveOut> FDevice;
    std::deque<TWaveBufferPtr> FOutHeaders;
    int64_t FCurrentPosBase = 0, FCurrentPosDelta = 0;
    int64_t FReadPos = 0;
    int64_t FQueuedBytes = 0; // device bytes queued since the device was opened
    int64_t FLastWaveOutPos = 0; // device position up to which the level display was drawn
};
