#pragma once
// The recording engine: opens the input device, keeps its queue of small buffers filled and turns
// every returned buffer into audio of the document: voice-operated silence detection, the
// free-space and document-size limits, conversion when the device runs at another rate, the
// write, the running counter and the level display. The window side is reached only through
// IRecordingHost, so the engine runs on the virtual sound card in tests.
#include "platform/Resampler.h"
#include "platform/WaveIn.h"
#include "recorder/FreeSpaceWatch.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>


enum class TRecordAbort { LowDiskSpace, SizeLimit, WriteError };

class IRecordingHost {
public:
    virtual ~IRecordingHost() = default;
    // Stores recorded bytes at the document's write position; false when the disk refused them.
    virtual bool WriteRecordedAudio(const uint8_t *data, size_t size) = 0;
    // Bytes the document would take on disk now (working audio, notes and other section files).
    virtual int64_t DocumentSize() = 0;
    // The folder whose free space limits the recording.
    virtual std::string WorkingFolder() = 0;
    // The recording-state label: "pssst", "rec (pcm)", "insert (pcm)", "rec (ogg)", "insert (ogg)".
    virtual void ShowRecordingState(const std::string &text) = 0;
    // Seconds recorded so far.
    virtual void ShowRecordingCounter(int64_t seconds) = 0;
    // The samples of the buffer just handled, for the level display.
    virtual void ShowRecordingLevel(const uint8_t *data, size_t size, int bits) = 0;
    // A limit was reached or the disk failed: the host stops the recording (the engine has
    // written nothing of this buffer) and tells the user.
    virtual void RecordingMustStop(TRecordAbort reason) = 0;
    // A message box with an information text (the format refusal of the device).
    virtual void ShowDeviceMessage(const std::string &text) = 0;
};

inline constexpr int MAX_WAVE_IN_BUFFERS = 8;
inline constexpr int WAVE_IN_BUFFER_LENGTH = 1024;
inline constexpr int FILE_SIZE_LIMIT_MB = 2000;
inline constexpr double FREE_SPACE_MIN_MB = 1.0;
// Rates tried, silently, when the input refuses the document's: the device's own rate first,
// then these, the nearest at or above the document's rate before those below it.
inline constexpr int WAVE_IN_FALLBACK_RATES[] = {8000, 11025, 16000, 22050, 32000, 44100, 48000, 88200, 96000};

class RecordingEngine {
public:
    explicit RecordingEngine(IRecordingHost &host, std::unique_ptr<WaveIn> device = nullptr);
    ~RecordingEngine();
    RecordingEngine(const RecordingEngine &) = delete;
    RecordingEngine &operator=(const RecordingEngine &) = delete;

    // ---- settings of the next recording ----
    TWaveFormat Format;          // the document's format
    bool VoiceOperated = false;  // voice-operated (silence is not stored) or normal
    int MicSense = 1;            // voice-operated threshold
    bool Ogg = false;            // label texts only; the host encodes
    bool Insert = false;
    int FileSizeLimitMB = FILE_SIZE_LIMIT_MB;
    int64_t InsertBaseSize = 0;   // added to the size check during an insert recording
    int64_t ExtraSpaceNeeded = 0; // free space an insert's splice needs for the old tail, above the
                                  // minimum (the inserted audio itself is added as it grows)

    // ---- device ----
    // Opens the input at Format; when the device refuses it, at the device's own rate or another
    // it takes, and the audio is converted to Format's rate. Only when no rate opens does it show
    // why (the device's error, then the formats it takes). Sets ResampleRatio.
    bool OpenWaveIn();
    bool AddWaveInBuffer();
    // Starts capture and fills the queue.
    bool StartWaveIn();
    // Stops capture and keeps the device open; what was captured up to here is still stored.
    bool PauseWaveIn();
    // Stops capture, stores the last partial buffer, frees every queued buffer and closes.
    void CloseWaveIn();
    // The handler of one returned buffer (posted by the device).
    void WMWaveInData(const TWaveBufferPtr &buffer);

    // ---- recording state ----
    bool Recording = false;
    bool RecordPaused = false;
    bool WaveInStopped = true;
    int VorSilenceCount = 0;
    float ResampleRatio = 1.0f;
    int64_t CurrentPos = 0;       // bytes stored since the recording started
    int64_t DroppedSilence = 0;   // bytes left out as silence
    int QueuedBuffers() const { return static_cast<int>(FInHeaders.size()); }
    int64_t OverrunFrames() const { return FDevice ? FDevice->OverrunFrames() : 0; }
    WaveIn &Device() { return *FDevice; }
    // The free bytes of the working folder's disk at the last look, negative when not known.
    int64_t FreeSpaceSeen() const { return FFreeSpace.LastFree(); }
    int64_t FreeSpaceNeeded() const { return FFreeSpace.LastNeeded(); }

    // The list of formats a device takes, in the words the program shows.
    static std::string SupportedFormatsText(uint32_t caps);
    // Peak test of one buffer: true when it holds sound above the threshold.
    static bool BufferHasSound(const uint8_t *data, size_t size, const TWaveFormat &format, int micSense);

private:
    void Store(const uint8_t *data, size_t size, bool flush);
    void DrainDevice();
    bool Abort(TRecordAbort reason);
    void ResetResampler();
    // The rates to try, in order, when the device refused Format's.
    std::vector<int> OtherRates();

    IRecordingHost &FHost;
    std::unique_ptr<WaveIn> FDevice;
    std::deque<TWaveBufferPtr> FInHeaders;
    TWaveFormat FOpenFormat;
    std::unique_ptr<Resampler> FResampler;
    std::vector<uint8_t> FConverted;
    bool FClosing = false;
    bool FAborted = false;
    FreeSpaceWatch FFreeSpace;
};
