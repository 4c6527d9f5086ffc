/*
 * Connects the panel's six hold buttons and their hot keys to the rules in FHolds and TPanelHolds.
 * Each entry point takes a snapshot of the transport with PanelHoldContext, asks a rule for a list
 * of steps, and has RunHoldSteps carry them out on the form. The rules decide and the form acts,
 * so the volume is passed to them as a copy and written back here. BindHoldButtons creates the two
 * timers; PressHold and HoldHotKeyStep call it themselves if that has not happened yet.
 */
#include "app/PanelHoldInput.h"

#include "KIVMainForm.h"
#include "app/MenuButtons.h"
#include "skins/ProControls.h"

#include <QTimer>

namespace {
// Must list the buttons in the same order as the picture arrays below, because BindHoldButtons
// pairs them by index.
constexpr HoldButton kHoldButtons[] = {HoldButton::Forward,     HoldButton::Rewind,   HoldButton::FastBackward,
                                       HoldButton::FastForward, HoldButton::VolumeUp, HoldButton::VolumeDown};

// The state the hold rules look at.
HoldContext PanelHoldContext(const TKIVForm &form)
{
    // The snapshot is taken anew for each event, since carrying out steps can change the
    // transport's state.
    const TransportState t = MenuTransportState(form);
    HoldContext c;
    c.playing = t.playing;
    c.recording = t.recording;
    c.playPaused = t.playPaused;
    c.recordPaused = t.recordPaused;
    // The transport opens the working audio itself when it moves the position.
    c.streamAsleep = false;
    const TTransportButtons &b = form.Doc().Buttons;
    c.forwState = b.ForwButtonState;
    c.rewState = b.RewButtonState;
    c.rewSState = b.RewSButtonState;
    c.forwEState = b.ForwEButtonState;
    return c;
}

// Carries out the rules' steps in order, then starts or stops the repeat timer as they left it.
void RunHoldSteps(TKIVForm &form, const HoldSteps &steps)
{
    const TControlPanel &panel = form.Panel;
    for (const HoldStep &step : steps) {
        // Indexed by the enumerator's value, so HoldButton must number its buttons 0 to 5 in this
        // order; a new or moved enumerator needs the same change here.
        TProImage *button[] = {panel.forwButton, panel.rewButton, panel.rewSButton, panel.forwEButton, panel.VolPlusButton, panel.VolMinusButton};
        TProImage *picture = button[int(step.button)];
        switch (step.action) {
        case HoldAction::ActivePicture: form.ShowButtonPicture(picture, true); break;
        case HoldAction::NormalPicture: form.ShowButtonPicture(picture, false); break;
        case HoldAction::StepForward: form.StepForward(); break;
        case HoldAction::StepBackward: form.StepBackward(); break;
        case HoldAction::SkipForward: form.SkipForward(); break;
        case HoldAction::SkipBackward: form.SkipBackward(); break;
        case HoldAction::PlayFaster: form.PlayFaster(); break;
        case HoldAction::PlaySlower: form.PlaySlower(); break;
        case HoldAction::ApplyOutVolume:
            form.ShowOutVolume();
            form.ApplyOutVolume();
            break;
        case HoldAction::WakeStream:
        case HoldAction::SleepStream: break; // the transport looks after the working audio
        }
    }
    TKeyBindings &keys = form.Keys;
    if (keys.Timer1) {
        // Starting a running QTimer begins its interval again, so an active one is left alone;
        // otherwise steps run during a hold would push the next repeat back.
        if (keys.FHolds.Timer1Enabled() && !keys.Timer1->isActive())
            keys.Timer1->start();
        else if (!keys.FHolds.Timer1Enabled())
            keys.Timer1->stop();
    }
}
} // namespace

void BindHoldButtons(TKIVForm &form)
{
    TKeyBindings &keys = form.Keys;
    // The timers are made once, both in this block, so testing Timer1 answers for HKTimer too. A
    // later call only sets the mouse handlers again. The form owns both timers.
    if (!keys.Timer1) {
        keys.Timer1 = new QTimer(&form);
        keys.Timer1->setInterval(TPanelHolds::Timer1Interval);
        QObject::connect(keys.Timer1, &QTimer::timeout, &form, &TKIVForm::Timer1Timer);
        keys.HKTimer = new QTimer(&form);
        keys.HKTimer->setInterval(TPanelHolds::HKTimerInterval);
        keys.HKTimer->setSingleShot(true);
        QObject::connect(keys.HKTimer, &QTimer::timeout, &form, &TKIVForm::HKTimerTimer);
    }
    const TControlPanel &panel = form.Panel;
    TProImage *buttons[] = {panel.forwButton, panel.rewButton, panel.rewSButton, panel.forwEButton, panel.VolPlusButton, panel.VolMinusButton};
    for (int i = 0; i < 6; ++i) {
        if (!buttons[i])
            continue;
        const HoldButton which = kHoldButtons[i];
        // The handlers hold the form by reference, so the buttons must not call them once the form
        // is gone. The button's identity is copied, because the loop variable ends with each pass.
        buttons[i]->OnMouseDown = [&form, which](QObject *, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
            if (!form.Doc().FBusy)
                PressHold(form, which);
        };
        // A release always ends the hold, busy or not.
        buttons[i]->OnMouseUp = [&form, which](QObject *, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
            ReleaseHold(form, which);
        };
    }
}

void PressHold(TKIVForm &form, HoldButton button)
{
    if (!form.Keys.Timer1)
        BindHoldButtons(form);
    // A negative stored volume counts as 0 for the rules. If it is -1 and Forward is pressed, the
    // copy is 0 but the form keeps -1, since only the volume buttons write back.
    int32_t volume = form.Volume.FOutVolume < 0 ? 0 : form.Volume.FOutVolume;
    const HoldSteps steps = form.Keys.FHolds.Press(button, PanelHoldContext(form), volume);
    // The new level has to be in the form before the steps run, because ShowOutVolume and
    // ApplyOutVolume are given no value.
    if (button == HoldButton::VolumeUp || button == HoldButton::VolumeDown)
        form.Volume.FOutVolume = volume;
    RunHoldSteps(form, steps);
}

void ReleaseHold(TKIVForm &form, HoldButton button)
{
    RunHoldSteps(form, form.Keys.FHolds.Release(button, PanelHoldContext(form)));
}

void ReleaseAllHolds(TKIVForm &form) { RunHoldSteps(form, form.Keys.FHolds.ReleaseAll(PanelHoldContext(form))); }

void HoldTick(TKIVForm &form)
{
    int32_t volume = form.Volume.FOutVolume < 0 ? 0 : form.Volume.FOutVolume;
    const HoldSteps steps = form.Keys.FHolds.Tick(PanelHoldContext(form), volume);
    // Asked after Tick, so the volume is stored only if one of its buttons is still held at that
    // point.
    if (form.Keys.FHolds.Held(HoldButton::VolumeUp) || form.Keys.FHolds.Held(HoldButton::VolumeDown))
        form.Volume.FOutVolume = volume;
    RunHoldSteps(form, steps);
}

void HoldHotKeyTimerTick(TKIVForm &form)
{
    // Needs the timers from BindHoldButtons to exist; there is no check here. The rule is static
    // and sees only the snapshot, not the buttons being held.
    form.Keys.HKTimer->stop();
    RunHoldSteps(form, TPanelHolds::HotKeyTimerTick(PanelHoldContext(form)));
}

void HoldHotKeyStep(TKIVForm &form, HoldSteps (*rule)(HoldButton, const HoldContext &, bool), HoldButton button)
{
    if (!form.Keys.Timer1)
        BindHoldButtons(form);
    // The rule is told whether the document is busy and decides itself what that means. An empty
    // list leaves HKTimer as it was; otherwise the single-shot timer starts over, so a hot key
    // repeated within the interval delays HoldHotKeyTimerTick until the last one has run out.
    const HoldSteps steps = rule(button, PanelHoldContext(form), form.Doc().FBusy);
    if (!steps.empty())
        form.Keys.HKTimer->start();
    RunHoldSteps(form, steps);
}
