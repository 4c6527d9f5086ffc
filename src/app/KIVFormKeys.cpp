// The main window's keyboard: its key tables while it has the focus, and the global hot keys,
// whose two sets get their modifiers and on/off state from the settings.
#include "KIVMainForm.h"

#include "app/AKSUnit.h"
#include "app/HotKeySets.h"
#include "app/KeyTable.h"
#include "app/MenuButtons.h"
#include "app/ModalBoxes.h"
#include "app/PanelHoldInput.h"
#include "app/TrayRules.h"
#include "recorder/PreRewindStep.h"
#include "platform/GlobalHotKey.h"
#include "recorder/Transport.h"
#include "skins/ProControls.h"

#include <QKeyEvent>
#include <QTimer>

// Can be called again whenever the hot key settings change: the first call makes the hot key
// object and ties each key to its handler, and every call then passes the current modifiers and
// on/off state to both sets.
void TKIVForm::ApplyHotKeySettings()
{
    // The handlers capture this window and are bound only here, once. A later call finds the
    // object and skips the block, so no handler is assigned twice.
    if (!Keys.FHotKeys) {
        Keys.FHotKeys = new TKIVHotKeys(this);
        Keys.FHotKeys->HKEnter->OnHotKey = [this](TGlobalHotKey &) { HKEnterHotKey(); };
        Keys.FHotKeys->HKRec->OnHotKey = [this](TGlobalHotKey &) { HKRecHotKey(); };
        Keys.FHotKeys->HKPause->OnHotKey = [this](TGlobalHotKey &) { HKPauseHotKey(); };
        Keys.FHotKeys->HKStop->OnHotKey = [this](TGlobalHotKey &) { HKStopHotKey(); };
        Keys.FHotKeys->HKShow->OnHotKey = [this](TGlobalHotKey &) { HKShowHotKey(); };
        Keys.FHotKeys->HKPreRew->OnHotKey = [this](TGlobalHotKey &) { HKPreRewHotKey(); };
        Keys.FHotKeys->HKVolUp->OnHotKey = [this](TGlobalHotKey &) { HKVolUpHotKey(); };
        Keys.FHotKeys->HKVolDown->OnHotKey = [this](TGlobalHotKey &) { HKVolDownHotKey(); };
        Keys.FHotKeys->HKRewind->OnHotKey = [this](TGlobalHotKey &) { HKRewindHotKey(); };
        Keys.FHotKeys->HKForward->OnHotKey = [this](TGlobalHotKey &) { HKForwardHotKey(); };
        Keys.FHotKeys->HKFast->OnHotKey = [this](TGlobalHotKey &) { HKFastHotKey(); };
        Keys.FHotKeys->HKSlow->OnHotKey = [this](TGlobalHotKey &) { HKSlowHotKey(); };
        Keys.FHotKeys->HKTransRew->OnHotKey = [this](TGlobalHotKey &) { HKTransRewHotKey(); };
        Keys.FHotKeys->HKTransFwd->OnHotKey = [this](TGlobalHotKey &) { HKTransFwdHotKey(); };
    }
    // Stays outside the block above, since an already existing object must also take over changed
    // settings.
    Keys.FHotKeys->MainSet().Reapply(Settings.FOFFShortcuts, Settings.FOFFShortcutsEnabled);
    Keys.FHotKeys->ExtendedSet().Reapply(Settings.FOFFShortcutsEx, Settings.FOFFShortcutsExEnabled);
}

void TKIVForm::HKEnterHotKey() { playButtonClick(); }

void TKIVForm::HKRecHotKey()
{
    // While playing, the key does nothing. During a recording it still reaches the button's
    // handler, which decides what a second press means.
    if (!FPlaying)
        recButtonClick();
}

void TKIVForm::HKPauseHotKey() { pauseButtonClick(); }

void TKIVForm::HKStopHotKey()
{
    // With nothing running the press is dropped here and never reaches the Stop button's handler.
    if (FPlaying || FRecording)
        stopButtonClick();
}

// Shows a hidden or minimised window and brings it to the front; hides a shown one into the
// tray, or minimises it where no tray is in use.
void TKIVForm::HKShowHotKey()
{
    switch (TrayRules::ShowHideFor(isVisible(), isMinimized(), TrayRules::TrayInUse(Settings.FNoTray, Tray.Available()))) {
    case TrayRules::ShowHideAction::ShowAndRaise: ShowMainForm(); break;
    case TrayRules::ShowHideAction::HideToTray: HideMainForm(); break;
    case TrayRules::ShowHideAction::Minimize: showMinimized(); break;
    }
}

void TKIVForm::HKPreRewHotKey()
{
    // PreRewind returns false when it moved nothing. The playing state and its pictures are then
    // left alone, so a refused step does not end a pause.
    if (PreRewind())
        ShowResumedState();
}

void TKIVForm::ShowResumedState()
{
    // The step back reopens the output at the new place, which plays even from a pause: the
    // program counts itself playing again, and the Pause picture and the tray say so.
    Transport &transport = TheTransport();
    // With playback stopped these two fields stay as they are, and only the display below is
    // refreshed.
    if (transport.Playing()) {
        transport.Player.PlayPaused = false;
        transport.Player.TimerEnabled = true;
    }
    // The transport host may not exist yet; the tray icon is then updated directly.
    if (View.FTransportHost)
        View.FTransportHost->TransportChanged();
    else
        UpdateTrayIcon();
}

// Moves the position back by the instant-rewind distance; false when it may not act now.
bool TKIVForm::PreRewind()
{
    // A paused recording is tested on its own besides FRecording, and only once FTransport exists.
    // Refusing comes before anything is changed, so a false result leaves position, timers and
    // flags untouched.
    if (Doc().FBusy || FRecording || (View.FTransport && View.FTransport->Recorder.RecordPaused))
        return false;
    Transport &transport = TheTransport();
    // The playback timer's handler is called by hand to bring the position up to date. It has to
    // run before currentPos is read below, or the step back would be measured from an older place.
    if (transport.Playing())
        transport.Player.Timer2Timer(); // the position played so far
    PreRewindInput in;
    // While playing, the transport knows the position; otherwise the document's own stored
    // position is the starting point.
    in.currentPos = transport.Playing() ? transport.CurrentPos() : Doc().GetCurrentPos();
    in.messageStart = Doc().FMessageStart;
    in.sampleRate = Doc().FSampleRate;
    in.channels = Doc().CassChannels;
    in.bits = Doc().CassBits;
    in.vorbis = FDocument.FCassTypeIsVorbis;
    // The compressed section's bytes per second are asked for only when the section is Vorbis.
    // Other audio passes 0 here and is described by sample rate, channels and bits.
    in.vorbisOneSecondRawBytes = in.vorbis ? int64_t(Doc().VorbisOneSecondRawBytes()) : 0;
    in.instantRewindTenths = Settings.FInstantRewindInterval;
    // In an automatic pause of transcription mode the key goes back by the mode's own step back,
    // and the pause ends: the next segment starts where the playback resumes.
    in.transcriptionPause = transport.Playing() && Settings.FTranscription && View.FTranscriptionPausing;
    in.transcriptionRewindSeconds = Settings.FTranscriptionRewind;
    const int64_t position = PreRewindStep::NewPosition(in);
    // The pause is ended before the jump: the timer is stopped so that its pending timeout cannot
    // act on playback that has already resumed, and the cycle is told the new position rather than
    // the old one.
    if (in.transcriptionPause) {
        if (View.TranscriptionTimer)
            View.TranscriptionTimer->stop();
        View.FTranscriptionPausing = false;
        View.FTransCycle.PlayStarted(position);
    }
    // Playing, the pipeline reopens at the new place, at normal speed.
    if (transport.Playing())
        transport.Player.Jump(position, true);
    // Runs in both cases. Without playback there is no jump, and this call alone moves the
    // position.
    transport.SetCurrentPos(position);
    transport.ShowCounter(true);
    return true;
}

void TKIVForm::HKVolUpHotKey()
{
    // BindHoldButtons is run first if the hold buttons were never bound, because HKTimer is used
    // right below without a null check.
    if (!Keys.Timer1)
        BindHoldButtons(*this);
    Keys.HKTimer->start();
    // A negative volume counts as 0 before the step, so -1 becomes 4000 and not 3999. The top is
    // cut off: 63000 + 4000 = 67000 gives 65535.
    Volume.FOutVolume = std::clamp((Volume.FOutVolume < 0 ? 0 : Volume.FOutVolume) + 4000, 0, 65535);
    ShowOutVolume();
    ApplyOutVolume();
}

void TKIVForm::HKVolDownHotKey()
{
    if (!Keys.Timer1)
        BindHoldButtons(*this);
    Keys.HKTimer->start();
    // The mirror of the step up: 3000 - 4000 = -1000 is raised to 0, and a negative volume also
    // ends at 0.
    Volume.FOutVolume = std::clamp((Volume.FOutVolume < 0 ? 0 : Volume.FOutVolume) - 4000, 0, 65535);
    ShowOutVolume();
    ApplyOutVolume();
}

namespace {
// Takes a snapshot of the window's state for the key tables, which choose commands from these
// values. It is built anew for each key event, so a hold begun by a key press is seen when the
// release is looked up.
KeyContext KeyContextOf(TKIVForm &form)
{
    KeyContext c;
    c.playing = form.FPlaying;
    c.recording = form.FRecording;
    c.busy = form.Doc().FBusy;
    c.sectionCount = form.Doc().FSectionCount;
    c.senderIsRichEdit = form.FocusedNotesEdit() != nullptr;
    // A button that was not created counts as not visible, as does one that is hidden; the same
    // holds for the minus button.
    c.volPlusVisible = form.Panel.VolPlusButton && form.Panel.VolPlusButton->isVisible();
    c.volMinusVisible = form.Panel.VolMinusButton && form.Panel.VolMinusButton->isVisible();
    c.rewindHeld = form.Keys.FHolds.Held(HoldButton::Rewind);
    c.forwardHeld = form.Keys.FHolds.Held(HoldButton::Forward);
    c.fastBackwardHeld = form.Keys.FHolds.Held(HoldButton::FastBackward);
    c.fastForwardHeld = form.Keys.FHolds.Held(HoldButton::FastForward);
    c.volumeUpHeld = form.Keys.FHolds.Held(HoldButton::VolumeUp);
    c.volumeDownHeld = form.Keys.FHolds.Held(HoldButton::VolumeDown);
    // Before the hot keys are made there is nothing to ask, and both flags keep the defaults of
    // KeyContext.
    if (form.Keys.FHotKeys) {
        c.transRewHoldsCtrlAlt = HoldsExactlyCtrlAlt(*form.Keys.FHotKeys->HKTransRew);
        c.transFwdHoldsCtrlAlt = HoldsExactlyCtrlAlt(*form.Keys.FHotKeys->HKTransFwd);
    }
    return c;
}

// Runs one command of the key tables.
void RunKeyCommand(TKIVForm &f, KeyCommand command)
{
    switch (command) {
    case KeyCommand::Play: f.playButtonClick(); break;
    case KeyCommand::Record: f.recButtonClick(); break;
    // Only sets a flag and starts nothing; recording itself begins through the Record command.
    case KeyCommand::SetInsertRecording: f.TheTransport().InsertRecording = true; break;
    case KeyCommand::Stop: f.stopButtonClick(); break;
    case KeyCommand::Pause: f.pauseButtonClick(); break;
    case KeyCommand::ExitButton: f.exitButtonClick(); break;
    case KeyCommand::Exit: f.Exit1Click(); break;
    case KeyCommand::ToggleTranscription: f.SetTranscription(!f.Settings.FTranscription); break;
    case KeyCommand::TranscriptionBack: f.TranscriptionStepBack(); break;
    case KeyCommand::TranscriptionForward: f.TranscriptionStepForward(); break;
    case KeyCommand::ExactTimePositioner: f.CountClick(); break;
    case KeyCommand::Shortcuts: f.Shortcuts1Click(); break;
    case KeyCommand::Help: f.Help1Click(); break;
    case KeyCommand::PlaybackVolume: f.Playback1Click(); break;
    // The context only says whether a notes edit had the focus, so the edit itself is looked up
    // again when the command runs.
    case KeyCommand::Bold: f.ToggleNotesStyle(f.FocusedNotesEdit(), fsBold); break;
    case KeyCommand::Underline: f.ToggleNotesStyle(f.FocusedNotesEdit(), fsUnderline); break;
    case KeyCommand::GoToSection: f.ListNotations1Click(); break;
    case KeyCommand::DeleteSection: f.delMsgClick(); break;
    case KeyCommand::DeleteAllSections: f.DeleteCassette1Click(); break;
    case KeyCommand::SettingsMenu: f.ShowSettingsMenu(SettingsMenuPoint(f)); break;
    case KeyCommand::RewindPress: f.RewindPress(); break;
    case KeyCommand::RewindRelease: f.RewindRelease(); break;
    case KeyCommand::ForwardPress: f.ForwardPress(); break;
    case KeyCommand::ForwardRelease: f.ForwardRelease(); break;
    case KeyCommand::FastBackwardPress: f.FastBackwardPress(); break;
    case KeyCommand::FastBackwardRelease: f.FastBackwardRelease(); break;
    case KeyCommand::FastForwardPress: f.FastForwardPress(); break;
    case KeyCommand::FastForwardRelease: f.FastForwardRelease(); break;
    case KeyCommand::VolumeUpHoldStart: PressHold(f, HoldButton::VolumeUp); break;
    case KeyCommand::VolumeUpHoldEnd: ReleaseHold(f, HoldButton::VolumeUp); break;
    case KeyCommand::VolumeDownHoldStart: PressHold(f, HoldButton::VolumeDown); break;
    case KeyCommand::VolumeDownHoldEnd: ReleaseHold(f, HoldButton::VolumeDown); break;
    default: break; // commands whose parts of the program are not there yet
    }
}
} // namespace

void TKIVForm::keyPressEvent(QKeyEvent *event)
{
    // An open audio editor gets the key first. If it takes it, neither the window's key table nor
    // the base class sees the press; with no editor open the call returns false.
    if (AudioEditorShortCut(event->key(), event->modifiers()))
        return;
    // FSkipNextKey is set where the window puts up an error box, so that the key closing the box
    // does not also run a command here.
    if (TakeKeyEvent(Keys.FSkipNextKey, false, event->isAutoRepeat()))
        FormKeyDown(*event);
    // Reached whether or not a command ran. QWidget's handler ignores the event, which lets it
    // travel on to a parent widget.
    QWidget::keyPressEvent(event);
}

void TKIVForm::keyReleaseEvent(QKeyEvent *event)
{
    // Shares FSkipNextKey with the press handler; the true tells TakeKeyEvent that this is a
    // release. Releases are not offered to the audio editor.
    if (TakeKeyEvent(Keys.FSkipNextKey, true, event->isAutoRepeat()))
        FormKeyUp(*event);
    QWidget::keyReleaseEvent(event);
}

void TKIVForm::FormKeyDown(const QKeyEvent &event)
{
    // The list is worked out once, before its first command runs. A command that starts playback,
    // say, does not change which commands follow it for the same key.
    for (KeyCommand command : KeyDownCommands(KeyStrokeOf(event), KeyContextOf(*this)))
        RunKeyCommand(*this, command);
}

void TKIVForm::FormKeyUp(const QKeyEvent &event)
{
    for (KeyCommand command : KeyUpCommands(KeyStrokeOf(event), KeyContextOf(*this)))
        RunKeyCommand(*this, command);
}


// "Available Keyboard Shortcuts", made on first use and kept.
void TKIVForm::Shortcuts1Click()
{
    // The bindings below dereference FHotKeys to reach both sets, so the object must exist before
    // the form is made.
    if (!Keys.FHotKeys)
        ApplyHotKeySettings();
    if (!Keys.AKSForm)
        Keys.AKSForm = new TAKSForm(TAKSBindings{Settings.FOFFShortcuts, Settings.FOFFShortcutsEx, Settings.FOFFShortcutsEnabled, Settings.FOFFShortcutsExEnabled,
                                            Keys.FHotKeys->MainSet(), Keys.FHotKeys->ExtendedSet(),
                                            [this](const std::string &name, const std::string &value) {
                                                // The form stores its changes through this callback
                                                // and gets WriteSetting's result back.
                                                return WriteSetting(name, value);
                                            },
                                            [this] { Help1Click(); }},
                               this);
    // Done at each opening, not just at creation, because the kept form would otherwise show the
    // sheet chosen last time. It comes before exec, which returns only after the box is closed.
    Keys.AKSForm->SelectSheetFor(FPlaying, FRecording);
    RunModalBox(*this, [this] { return Keys.AKSForm->exec(); });
}
