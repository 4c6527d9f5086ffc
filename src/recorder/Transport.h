#pragma once
// The transport: Play, Pause, Stop, Record (normal or insert), the one-second steps and skips,
// the wheel, the speed steps and the section navigation of an uncompressed document, over the
// recording and playback engines. It keeps the document's current section, range and position,
// files recordings into the working cassette, and sets the transport button states. Everything
// the window shows goes through ITransportHost, so the whole transport runs in tests on the
// virtual sound card.
#include "recorder/LectureDocument.h"
#include "recorder/OggPlaySource.h"
#include "recorder/OggRecordingSession.h"
#include "recorder/PlaybackEngine.h"
#include "recorder/RecordingEngine.h"
#include "recorder/RecordingEngineSession.h"

#include <memory>
#include <string>

class TFileStream;

class ITransportHost {
public:
    virtual ~ITransportHost() = default;
    // A message box; error chooses the error icon over the information icon.
    virtual void ShowMessage(const std::string &caption, const std::string &text, bool error) = 0;
    virtual void SetCounterText(const std::string &text) = 0;
    // The recording-state label ("pssst", "rec (pcm)", "3/7" ...).
    virtual void SetStateLabel(const std::string &text) = 0;
    // The ticker: a section text or another item list.
    virtual void ShowTicker(const std::string &text) = 0;
    // The section name shown alone for a second after a switch; the section's full ticker text
    // follows it.
    virtual void FlashSectionName(const std::string &name, const std::string &sectionText) = 0;
    virtual void PlayLimitSound() = 0;
    // The title text of a new section ("<c1>dd.mm.yyyy|<c2>hh:nn:ss").
    virtual std::string NewSectionTitleText() = 0;
    // The Record command is about to start a recording (not a resume): the document goes to the
    // top of the recent files.
    virtual void RecordingStarting() {}
    // A recording that could not be filed stays in the working files with its journal: they are
    // to be recovered before the window lets them go (a new or another document).
    virtual void RecordingLeftInWorkingFiles() {}
    // Pictures, tray icon and menus follow the states; called after every change.
    virtual void TransportChanged() {}
    // The level display: samples of the audio just recorded or played; no samples: at rest.
    virtual void ShowLevel(const uint8_t *, size_t, int, bool /*recording*/) {}
};

class Transport : private IRecordingHost, private IPlaybackHost {
public:
    Transport(ITransportHost &host, LectureDocument &document, std::unique_ptr<WaveIn> in = nullptr,
              std::unique_ptr<WaveOut> out = nullptr);
    ~Transport() override;

    LectureDocument &Doc; // the open document: sections, position, lock and button states
    bool VoiceOperated = false;
    int MicSense = 1;
    int MouseWheelStep = 10;
    // Colour codes of the ticker items (the skin's).
    std::string Colour1 = "0", Colour3 = "0";
    bool InsertRecording = false; // the next or running recording is an insert
    int FileSizeLimitMB = FILE_SIZE_LIMIT_MB;

    RecordingEngine Recorder;
    PlaybackEngine Player;
    RecordingSession Session;
    OggRecordingSession OggSession; // recordings into a compressed document

    // ---- commands ----
    void playButtonClick();
    void pauseButtonClick();
    void stopButtonClick();
    void recButtonClick();
    void StepForward();
    void StepBackward();
    void SkipForward();
    void SkipBackward();
    // One wheel notch (delta > 0 forward); fine: Shift or Ctrl held.
    void MouseWheel(int delta, bool fine);
    // Speed steps while playing, section steps while stopped.
    void PlayFaster();
    void PlaySlower();
    void NextSection();
    void PreviousSection();
    // Makes section n current; false when the directory has no such live entry.
    bool GoToSection(int32_t n);
    void StartRecording();
    void StopRecording();
    void PauseResume();

    // ---- state ----
    bool Recording() const { return Recorder.Recording; }
    bool Playing() const { return Player.Playing; }
    int64_t CurrentPos() const { return Player.CurrentPos(); }
    void SetCurrentPos(int64_t position);
    int64_t MessageDuration() const;
    int64_t MessagePosition() const;
    std::string CassetteFile() const;
    // Bytes of the working audio: the cassette, or every section file of a compressed document.
    int64_t WorkingAudioSize() const;
    // The counter text: "mm:ss" of p, or "l / p" in the full form.
    static std::string CounterText(int64_t lengthSeconds, int64_t positionSeconds, bool full);
    void ShowCounter(bool full);
    // Applies the document's format and section range to the player (after a document was
    // opened or a section filed).
    void DocumentChanged();
    // The 50 ms position timer while playing.
    void Timer2Timer();
    // True while the last sync of a stopped recording runs: the window's position timer runs on
    // meanwhile and calls DiskTimer.
    bool DiskSettling() const { return Session.Settling(); }
    // Once the last syncs of stopped recordings have ended, one that failed is told, and the
    // window follows the transport's states again (its timer stops).
    void DiskTimer();

private:
    // IRecordingHost
    bool WriteRecordedAudio(const uint8_t *data, size_t size) override;
    int64_t DocumentSize() override;
    std::string WorkingFolder() override;
    void ShowRecordingState(const std::string &text) override;
    void ShowRecordingCounter(int64_t seconds) override;
    void ShowRecordingLevel(const uint8_t *data, size_t size, int bits) override;
    void RecordingMustStop(TRecordAbort reason) override;
    void ShowDeviceMessage(const std::string &text) override;
    // IPlaybackHost
    void ShowPlaybackError(int result) override;
    void ShowPlaybackCounter(int64_t lengthSeconds, int64_t positionSeconds) override;
    void PlaybackEnded(bool ranOut) override;
    void ShowPlaybackLevel(const uint8_t *data, size_t size, int bits) override;

    bool OpenStream();
    // What the user is told of the current compressed section when its file is damaged: the
    // document and the section are named (the working file's name means nothing to them).
    std::string DamagedSectionText(bool playedAround) const;
    // The section whose damage the user was told of since it was gone to (0: none): the notice
    // comes once, not at every Play.
    int32_t FDamageToldSection = 0;
    // The section that could not be gone to since the last section that was (0: none): the
    // position is still in the section before, so an insert is not started there.
    int32_t FSectionNotReached = 0;
    void CloseStream();
    // The player's position and rate become the document's; then the window follows the states.
    void StorePosition();
    void Changed();
    void SectionText(const std::string &title);
    bool StartPcmRecording(bool insert);
    void TellStartFailure(int error);
    bool StartOggRecording(bool insert);
    void StopPcmRecording(bool insert);
    void StopOggRecording();
    // A filed recording's section becomes the current one, at the given position.
    void FileRecording(int32_t sectionCount, int32_t number, int64_t start, int64_t end, const std::string &title,
                       int64_t position);
    // The box for a recording that could not be filed.
    void ShowStopFailure(bool noRoom);
    // Why an insert was not placed for want of room (error: the errno of the refused reservation,
    // 0 when not known): the folder and the system's words, or the write error it really was.
    std::string InsertNoRoomText(int error) const;
    // The box for a last sync of a stopped recording that failed, once.
    void TellFailedLastSync();
    // Whole seconds of raw bytes of the current section's Ogg file.
    int64_t OggSeconds(int64_t raw) const;

    ITransportHost &FHost;
    std::unique_ptr<TFileStream> FStream;
    int64_t FNotesSize = 0; // bytes of the notes part files when the recording started
    OggPlaySource FOggSource;   // the current section's decoded blocks while a compressed one plays
    bool FOggRecording = false;
    bool FStopFailureShown = false; // the stop of a recording has shown why it failed
    bool FStartFailureTold = false; // a start that failed has shown why
    // The last section file measured for Ogg durations: its name, size and bytes per second.
    mutable std::string FMeasuredFile;
    mutable int64_t FMeasuredSize = -1;
    mutable double FMeasuredBytesPerSecond = 0; // the running recording encodes into an Ogg section file
};

// The ticker's display of a section or document text: the items recoloured by position
// (colours 1, 2, 3, 4, then 1 again) and the hint made of the items separated by blanks.
struct TTickerDisplay {
    std::string Text, Hint;
};
TTickerDisplay SectionTitleDisplay(const std::string &text, const std::string &c1, const std::string &c2,
                                   const std::string &c3, const std::string &c4);

// Plays a WAV file (the limit sound) once through the wave output, without waiting for its end.
class SoundOnce {
public:
    SoundOnce();
    ~SoundOnce();
    // False when the file is not a PCM WAV file or the device does not open.
    bool Play(const std::string &wavFile);

private:
    std::unique_ptr<WaveOut> FDevice;
};
