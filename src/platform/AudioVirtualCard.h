#pragma once
// The virtual sound card: wave input and output without hardware, for tests and for machines
// without sound. Time on the card moves only when it is advanced: by hand in tests (an hour of
// recording then runs in seconds), or from the real clock when the program runs on it.
//
// Input is a signal computed per frame (a sine, silence, a WAV file or any function a test
// gives); output is kept in memory and, when asked, written to a WAV file when the device closes.
#include "platform/WaveIn.h"
#include "platform/WaveOut.h"

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

class QTimer;
class QElapsedTimer;
class VirtualWaveIn;
class VirtualWaveOut;

class VirtualSoundCard {
public:
    // Writes frames [first, first + count) of the input signal in the given format.
    using InputSource = std::function<void(const TWaveFormat &format, int64_t first, int64_t count, uint8_t *out)>;

    static VirtualSoundCard &Instance();

    // Back to the defaults: manual clock, a 1 kHz sine at half scale as input, no refusals,
    // output kept in memory.
    void Reset();
    // Applies the options of QUORVEL_AUDIO=virtual:... ("input=...", "output=...", "rate=...");
    // false for an option it does not know.
    // Reads "input=...,output=...,rate=..."; what it cannot take is described in problems.
    bool Configure(const std::string &options, std::vector<std::string> *problems = nullptr);

    // ---- clock ----
    // A manual clock moves only through Advance; otherwise the card follows the real clock while
    // a device is open.
    void SetManualClock(bool manual);
    bool ManualClock() const { return FManual; }
    void Advance(int64_t milliseconds) { AdvanceMicros(milliseconds * 1000); }
    void AdvanceMicros(int64_t micros);
    int64_t NowMicros() const { return FNow; }
    // Advances the clock in steps and delivers every completion after each step, as a running
    // event loop would.
    void RunFor(int64_t milliseconds, int64_t stepMilliseconds = 10);

    // ---- input ----
    void SetInput(InputSource source) { FInput = std::move(source); }
    static InputSource Sine(double hertz, double amplitude);
    static InputSource Silence();
    // The samples of a PCM WAV file (8 or 16 bit), converted to the opened channels and width
    // and then silence; false when the file cannot be read.
    bool SetInputWav(const std::string &path);

    // ---- failures a test can ask for ----
    bool NoDevice = false;           // every open gives WaveResult::NoDriver
    int InputOpenError = 0;          // nonzero: input Open gives this code
    int InputStartError = 0;         // nonzero: input Start gives this code
    int OutputOpenError = 0;         // nonzero: output Open gives this code
    int OutputWriteError = 0;        // nonzero: output Write gives this code
    std::set<int> RefusedInputRates; // input Open gives BadFormat for these rates
    std::set<int> RefusedOutputRates;
    std::set<int> OnlyInputRates;    // when not empty: the only rates input Open takes
    uint32_t InputCaps = 0xFFF;

    // Output latency: audio handed to an output device is heard this long after; a pause or a
    // Reset holds back only what was not handed on yet (the card's stream keeps running through
    // a Reset and a Reopen, as a sound server's does).
    int OutputLatencyMs = 0;

    // ---- what was played ----
    bool KeepOutput = true;
    std::vector<uint8_t> Output;                 // every byte played, in order
    std::vector<TWaveFormat> OutputOpens;        // the format of every successful output Open
    std::vector<TWaveFormat> InputOpens;
    // Input devices open now.
    int OpenInputs() const { return static_cast<int>(FIns.size()); }
    std::string OutputWavPath;                   // when set, Output is written here on close

private:
    friend class VirtualWaveIn;
    friend class VirtualWaveOut;
    VirtualSoundCard();
    void Attach(VirtualWaveIn *in);
    void Detach(VirtualWaveIn *in);
    void Attach(VirtualWaveOut *out);
    void Detach(VirtualWaveOut *out);
    void UpdateRealTime();
    void WriteOutputWav(const TWaveFormat &format);

    bool FManual = true;
    int64_t FNow = 0;
    InputSource FInput;
    std::vector<VirtualWaveIn *> FIns;
    std::vector<VirtualWaveOut *> FOuts;
    QTimer *FTimer = nullptr;
    std::unique_ptr<QElapsedTimer> FElapsed;
    int64_t FElapsedSeen = 0;
};

class VirtualWaveIn : public WaveIn {
public:
    VirtualWaveIn();
    ~VirtualWaveIn() override;
    int Open(const TWaveFormat &format) override;
    uint32_t SupportedFormats() override;
    int NativeRate() override;
    int AddBuffer(const TWaveBufferPtr &buffer) override;
    int Start() override;
    int Stop() override;
    int Reset() override;
    void Close() override;
    bool IsOpen() const override { return FOpen; }
    int64_t OverrunFrames() const override { return FOverrun; }
    int64_t PendingFrames() const override { return FPending; }

    void Tick(int64_t now);

private:
    void Fill();
    bool FOpen = false;
    bool FRunning = false;
    int64_t FOpenMicros = 0;
    int64_t FClockFrames = 0;   // frames of clock time since open
    int64_t FPendingFirst = 0;  // first captured frame not yet in a buffer
    int64_t FPending = 0;       // captured frames waiting for a buffer
    int64_t FOverrun = 0;
    std::vector<TWaveBufferPtr> FQueue;
};

class VirtualWaveOut : public WaveOut {
public:
    VirtualWaveOut();
    ~VirtualWaveOut() override;
    int Open(const TWaveFormat &format) override;
    int Reopen(const TWaveFormat &format) override;
    int Write(const TWaveBufferPtr &block) override;
    int Pause() override;
    int Restart() override;
    int Reset() override;
    void Close() override;
    bool IsOpen() const override { return FOpen; }
    int64_t PositionBytes() override { return FPosition; }
    int64_t ResetPositionBytes() const override { return FResetBytes; }
    int64_t RenderedBytes() override;

    void Tick(int64_t now);

private:
    void ReturnAll();
    bool FOpen = false;
    bool FPaused = false;
    int64_t FWritten = 0;          // bytes of the blocks written since open or reset
    int64_t FRenderedAtPause = 0;  // what had been handed on when the pause began
    int64_t FOpenMicros = 0;
    int64_t FClockFrames = 0;
    int64_t FPosition = 0;
    int64_t FResetBytes = 0;
    size_t FFrontOffset = 0;
    std::vector<TWaveBufferPtr> FQueue;
    std::vector<uint8_t> FHandedOn; // handed on before a Reset and not heard yet: heard first
};
