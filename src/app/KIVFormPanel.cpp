// Press-and-hold on the control panel: a press of a seek or volume button steps once; held past
// the repeat delay it steps again on every Timer1 tick; the global hot keys make single steps. The rules are in
// TPanelHolds; here they meet the window's buttons, timers and transport.
#include "KIVMainForm.h"

#include "app/HotKeySets.h"
#include "platform/GlobalHotKey.h"
#include "recorder/Transport.h"
#include "skins/ProControls.h"

#include <QTimer>

namespace {
constexpr HoldButton kHoldButtons[] = {HoldButton::Forward,     HoldButton::Rewind,   HoldButton::FastBackward,
                                       HoldButton::FastForward, HoldButton::VolumeUp, HoldButton::VolumeDown};
}

void TKIVForm::BindHoldButtons()
{
    if (!Timer1) {
        Timer1 = new QTimer(this);
        Timer1->setInterval(TPanelHolds::Timer1Interval);
        connect(Timer1, &QTimer::timeout, this, &TKIVForm::Timer1Timer);
        HKTimer = new QTimer(this);
        HKTimer->setInterval(TPanelHolds::HKTimerInterval);
        HKTimer->setSingleShot(true);
        connect(HKTimer, &QTimer::timeout, this, &TKIVForm::HKTimerTimer);
    }
    TProImage *buttons[] = {forwButton, rewButton, rewSButton, forwEButton, VolPlusButton, VolMinusButton};
    for (int i = 0; i < 6; ++i) {
        if (!buttons[i])
            continue;
        const HoldButton which = kHoldButtons[i];
        buttons[i]->OnMouseDown = [this, which](QObject *, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
            if (!FBusy)
                PressHold(which);
        };
        // A release always ends the hold, busy or not.
        buttons[i]->OnMouseUp = [this, which](QObject *, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
            ReleaseHold(which);
        };
    }
}

HoldContext TKIVForm::PanelHoldContext() const
{
    HoldContext c;
    c.playing = FPlaying;
    c.recording = FRecording;
    if (FTransport) {
        c.playPaused = FTransport->Player.PlayPaused;
        c.recordPaused = FTransport->Recorder.RecordPaused;
    }
    // The transport opens the working audio itself when it moves the position.
    c.streamAsleep = false;
    const TTransportButtons &b = FDocument.Buttons;
    c.forwState = b.ForwButtonState;
    c.rewState = b.RewButtonState;
    c.rewSState = b.RewSButtonState;
    c.forwEState = b.ForwEButtonState;
    return c;
}

void TKIVForm::RunHoldSteps(const HoldSteps &steps)
{
    for (const HoldStep &step : steps) {
        TProImage *button[] = {forwButton, rewButton, rewSButton, forwEButton, VolPlusButton, VolMinusButton};
        TProImage *picture = button[int(step.button)];
        switch (step.action) {
        case HoldAction::ActivePicture: ShowButtonPicture(picture, true); break;
        case HoldAction::NormalPicture: ShowButtonPicture(picture, false); break;
        case HoldAction::StepForward: StepForward(); break;
        case HoldAction::StepBackward: StepBackward(); break;
        case HoldAction::SkipForward: SkipForward(); break;
        case HoldAction::SkipBackward: SkipBackward(); break;
        case HoldAction::PlayFaster: PlayFaster(); break;
        case HoldAction::PlaySlower: PlaySlower(); break;
        case HoldAction::ApplyOutVolume:
            ShowOutVolume();
            ApplyOutVolume();
            break;
        case HoldAction::WakeStream:
        case HoldAction::SleepStream: break; // the transport looks after the working audio
        }
    }
    if (Timer1) {
        if (FHolds.Timer1Enabled() && !Timer1->isActive())
            Timer1->start();
        else if (!FHolds.Timer1Enabled())
            Timer1->stop();
    }
}

void TKIVForm::PressHold(HoldButton button)
{
    if (!Timer1)
        BindHoldButtons();
    int32_t volume = FOutVolume < 0 ? 0 : FOutVolume;
    const HoldSteps steps = FHolds.Press(button, PanelHoldContext(), volume);
    if (button == HoldButton::VolumeUp || button == HoldButton::VolumeDown)
        FOutVolume = volume;
    RunHoldSteps(steps);
}

void TKIVForm::ReleaseHold(HoldButton button) { RunHoldSteps(FHolds.Release(button, PanelHoldContext())); }

void TKIVForm::RewindPress() { PressHold(HoldButton::Rewind); }
void TKIVForm::RewindRelease() { ReleaseHold(HoldButton::Rewind); }
void TKIVForm::ForwardPress() { PressHold(HoldButton::Forward); }
void TKIVForm::ForwardRelease() { ReleaseHold(HoldButton::Forward); }
void TKIVForm::FastBackwardPress() { PressHold(HoldButton::FastBackward); }
void TKIVForm::FastBackwardRelease() { ReleaseHold(HoldButton::FastBackward); }
void TKIVForm::FastForwardPress() { PressHold(HoldButton::FastForward); }
void TKIVForm::FastForwardRelease() { ReleaseHold(HoldButton::FastForward); }

void TKIVForm::Timer1Timer()
{
    int32_t volume = FOutVolume < 0 ? 0 : FOutVolume;
    const HoldSteps steps = FHolds.Tick(PanelHoldContext(), volume);
    if (FHolds.Held(HoldButton::VolumeUp) || FHolds.Held(HoldButton::VolumeDown))
        FOutVolume = volume;
    RunHoldSteps(steps);
}

void TKIVForm::HKTimerTimer()
{
    HKTimer->stop();
    RunHoldSteps(TPanelHolds::HotKeyTimerTick(PanelHoldContext()));
}

namespace {
// A hot key's single step: its pictures go back when HKTimer ends.
void RunHotKeyStep(TKIVForm &form, HoldSteps (*rule)(HoldButton, const HoldContext &, bool), HoldButton button)
{
    if (!form.Timer1)
        form.BindHoldButtons();
    const HoldSteps steps = rule(button, form.PanelHoldContext(), form.FBusy);
    if (!steps.empty())
        form.HKTimer->start();
    form.RunHoldSteps(steps);
}
} // namespace

void TKIVForm::HKRewindHotKey() { RunHotKeyStep(*this, &TPanelHolds::HotKeySeek, HoldButton::Rewind); }
void TKIVForm::HKForwardHotKey() { RunHotKeyStep(*this, &TPanelHolds::HotKeySeek, HoldButton::Forward); }
void TKIVForm::HKFastHotKey() { RunHotKeyStep(*this, &TPanelHolds::HotKeySpeed, HoldButton::FastForward); }
void TKIVForm::HKSlowHotKey() { RunHotKeyStep(*this, &TPanelHolds::HotKeySpeed, HoldButton::FastBackward); }
