#pragma once
// The main window's side of the transport: the transport itself (made on first use), the host
// that shows its counter, state label, level display and ticker in the window, the limit sound,
// the timers that move the counter and restore the ticker and the Stop picture, and what the
// ticker and the section label show; and the transcription mode's cycle, pause timer and dialog.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "recorder/TranscriptionCycle.h"

class ITransportHost;
class QTimer;
class SoundOnce;
class Transport;
class TTransSettingsForm;

// The position timer's interval while playing. The level display takes at most 10 pictures a
// second and the counter changes once a second, so plain playback ticks every 100 ms: each tick
// wakes the window. Transcription ends its segments on a tick, so there it ticks every 50 ms.
inline int PositionTickMs(bool transcription) { return transcription ? 50 : 100; }

struct TTransportView {
    std::shared_ptr<Transport> FTransport;
    std::shared_ptr<ITransportHost> FTransportHost;
    std::shared_ptr<SoundOnce> FLimitSound;
    QTimer *Timer2 = nullptr; // position timer while playing (PositionTickMs)
    QTimer *Timer3 = nullptr; // 1 s one-shot: the section name gives way to the full ticker text
    QTimer *Timer7 = nullptr; // 150 ms one-shot after a stop: the Stop button's picture comes back
    std::string FSectionTickerText;
    std::string FTickerHint;
    std::string FMessageCaption; // the section label, "number/count"
    // Milliseconds of a steady clock; the level display shows at most one picture per screen
    // frame of it.
    std::function<int64_t()> FFrameClock;
    int FWheelDelta = 0;         // the part of a wheel turn not yet taken as whole notches
    bool FMoreButtonHot = false; // the pointer rests on the settings button
    TranscriptionCycle FTransCycle;
    bool FTranscriptionPausing = false;
    QTimer *TranscriptionTimer = nullptr;
    TTransSettingsForm *FTransSettingsForm = nullptr;

    // Files a running recording (or ends playback) before the window or the document goes.
    void StopRecordingForClose();
};
