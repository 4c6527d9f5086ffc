// The main window's keyboard: its key tables while it has the focus, and the global hot keys,
// whose two sets get their modifiers and on/off state from the settings.
#include "KIVMainForm.h"

#include "app/AKSUnit.h"
#include "app/HotKeySets.h"
#include "app/KeyTable.h"
#include "app/TrayRules.h"
#include "recorder/PreRewindStep.h"
#include "platform/GlobalHotKey.h"
#include "recorder/Transport.h"
#include "skins/ProControls.h"

#include <QKeyEvent>
#include <QTimer>

void TKIVForm::ApplyHotKeySettings()
{
    if (!FHotKeys) {
        FHotKeys = new TKIVHotKeys(this);
        FHotKeys->HKEnter->OnHotKey = [this](TGlobalHotKey &) { HKEnterHotKey(); };
        FHotKeys->HKRec->OnHotKey = [this](TGlobalHotKey &) { HKRecHotKey(); };
        FHotKeys->HKPause->OnHotKey = [this](TGlobalHotKey &) { HKPauseHotKey(); };
        FHotKeys->HKStop->OnHotKey = [this](TGlobalHotKey &) { HKStopHotKey(); };
        FHotKeys->HKShow->OnHotKey = [this](TGlobalHotKey &) { HKShowHotKey(); };
        FHotKeys->HKPreRew->OnHotKey = [this](TGlobalHotKey &) { HKPreRewHotKey(); };
        FHotKeys->HKVolUp->OnHotKey = [this](TGlobalHotKey &) { HKVolUpHotKey(); };
        FHotKeys->HKVolDown->OnHotKey = [this](TGlobalHotKey &) { HKVolDownHotKey(); };
        FHotKeys->HKRewind->OnHotKey = [this](TGlobalHotKey &) { HKRewindHotKey(); };
        FHotKeys->HKForward->OnHotKey = [this](TGlobalHotKey &) { HKForwardHotKey(); };
        FHotKeys->HKFast->OnHotKey = [this](TGlobalHotKey &) { HKFastHotKey(); };
        FHotKeys->HKSlow->OnHotKey = [this](TGlobalHotKey &) { HKSlowHotKey(); };
        FHotKeys->HKTransRew->OnHotKey = [this](TGlobalHotKey &) { HKTransRewHotKey(); };
        FHotKeys->HKTransFwd->OnHotKey = [this](TGlobalHotKey &) { HKTransFwdHotKey(); };
    }
    FHotKeys->MainSet().Reapply(FOFFShortcuts, FOFFShortcutsEnabled);
    FHotKeys->ExtendedSet().Reapply(FOFFShortcutsEx, FOFFShortcutsExEnabled);
}

void TKIVForm::HKEnterHotKey() { playButtonClick(); }

void TKIVForm::HKRecHotKey()
{
    if (!FPlaying)
        recButtonClick();
}

void TKIVForm::HKPauseHotKey() { pauseButtonClick(); }

void TKIVForm::HKStopHotKey()
{
    if (FPlaying || FRecording)
        stopButtonClick();
}

void TKIVForm::HKShowHotKey()
{
    switch (TrayRules::ShowHideFor(isVisible(), isMinimized(), TrayRules::TrayInUse(FNoTray, TrayAvailable()))) {
    case TrayRules::ShowHideAction::ShowAndRaise: ShowMainForm(); break;
    case TrayRules::ShowHideAction::HideToTray: HideMainForm(); break;
    case TrayRules::ShowHideAction::Minimize: showMinimized(); break;
    }
}

void TKIVForm::HKPreRewHotKey()
{
    if (PreRewind())
        ShowResumedState();
}

void TKIVForm::ShowResumedState()
{
    // The step back reopens the output at the new place, which plays even from a pause: the
    // program counts itself playing again, and the Pause picture and the tray say so.
    Transport &transport = TheTransport();
    if (transport.Playing()) {
        transport.Player.PlayPaused = false;
        transport.Player.TimerEnabled = true;
    }
    if (FTransportHost)
        FTransportHost->TransportChanged();
    else
        UpdateTrayIcon();
}

bool TKIVForm::PreRewind()
{
    if (FBusy || FRecording || (FTransport && FTransport->Recorder.RecordPaused))
        return false;
    Transport &transport = TheTransport();
    if (transport.Playing())
        transport.Player.Timer2Timer(); // the position played so far
    PreRewindInput in;
    in.currentPos = transport.Playing() ? transport.CurrentPos() : GetCurrentPos();
    in.messageStart = FMessageStart;
    in.sampleRate = FSampleRate;
    in.channels = CassChannels;
    in.bits = CassBits;
    in.vorbis = FDocument.FCassTypeIsVorbis;
    in.vorbisOneSecondRawBytes = in.vorbis ? int64_t(VorbisOneSecondRawBytes()) : 0;
    in.instantRewindTenths = FInstantRewindInterval;
    const int64_t position = PreRewindStep::NewPosition(in);
    // Playing, the pipeline reopens at the new place, at normal speed.
    if (transport.Playing())
        transport.Player.Jump(position, true);
    transport.SetCurrentPos(position);
    transport.ShowCounter(true);
    return true;
}

void TKIVForm::HKVolUpHotKey()
{
    if (!Timer1)
        BindHoldButtons();
    HKTimer->start();
    FOutVolume = std::clamp((FOutVolume < 0 ? 0 : FOutVolume) + 4000, 0, 65535);
    ShowOutVolume();
    ApplyOutVolume();
}

void TKIVForm::HKVolDownHotKey()
{
    if (!Timer1)
        BindHoldButtons();
    HKTimer->start();
    FOutVolume = std::clamp((FOutVolume < 0 ? 0 : FOutVolume) - 4000, 0, 65535);
    ShowOutVolume();
    ApplyOutVolume();
}

namespace {
KeyContext KeyContextOf(TKIVForm &form)
{
    KeyContext c;
    c.playing = form.FPlaying;
    c.recording = form.FRecording;
    c.busy = form.FBusy;
    c.sectionCount = form.FSectionCount;
    c.senderIsRichEdit = form.FocusedNotesEdit() != nullptr;
    c.volPlusVisible = form.VolPlusButton && form.VolPlusButton->isVisible();
    c.volMinusVisible = form.VolMinusButton && form.VolMinusButton->isVisible();
    c.rewindHeld = form.FHolds.Held(HoldButton::Rewind);
    c.forwardHeld = form.FHolds.Held(HoldButton::Forward);
    c.fastBackwardHeld = form.FHolds.Held(HoldButton::FastBackward);
    c.fastForwardHeld = form.FHolds.Held(HoldButton::FastForward);
    c.volumeUpHeld = form.FHolds.Held(HoldButton::VolumeUp);
    c.volumeDownHeld = form.FHolds.Held(HoldButton::VolumeDown);
    if (form.FHotKeys) {
        c.transRewHoldsCtrlAlt = HoldsExactlyCtrlAlt(*form.FHotKeys->HKTransRew);
        c.transFwdHoldsCtrlAlt = HoldsExactlyCtrlAlt(*form.FHotKeys->HKTransFwd);
    }
    return c;
}
} // namespace

void TKIVForm::keyPressEvent(QKeyEvent *event)
{
    if (AudioEditorShortCut(event->key(), event->modifiers()))
        return;
    if (TakeKeyEvent(FSkipNextKey, false, event->isAutoRepeat()))
        FormKeyDown(*event);
    QWidget::keyPressEvent(event);
}

void TKIVForm::keyReleaseEvent(QKeyEvent *event)
{
    if (TakeKeyEvent(FSkipNextKey, true, event->isAutoRepeat()))
        FormKeyUp(*event);
    QWidget::keyReleaseEvent(event);
}

void TKIVForm::FormKeyDown(const QKeyEvent &event)
{
    for (KeyCommand command : KeyDownCommands(KeyStrokeOf(event), KeyContextOf(*this)))
        RunKeyCommand(int(command));
}

void TKIVForm::FormKeyUp(const QKeyEvent &event)
{
    for (KeyCommand command : KeyUpCommands(KeyStrokeOf(event), KeyContextOf(*this)))
        RunKeyCommand(int(command));
}

void TKIVForm::RunKeyCommand(int command)
{
    switch (KeyCommand(command)) {
    case KeyCommand::Play: playButtonClick(); break;
    case KeyCommand::Record: recButtonClick(); break;
    case KeyCommand::SetInsertRecording: TheTransport().InsertRecording = true; break;
    case KeyCommand::Stop: stopButtonClick(); break;
    case KeyCommand::Pause: pauseButtonClick(); break;
    case KeyCommand::ExitButton: exitButtonClick(); break;
    case KeyCommand::Exit: Exit1Click(); break;
    case KeyCommand::ToggleTranscription: SetTranscription(!FTranscription); break;
    case KeyCommand::TranscriptionBack: TranscriptionStepBack(); break;
    case KeyCommand::TranscriptionForward: TranscriptionStepForward(); break;
    case KeyCommand::ExactTimePositioner: CountClick(); break;
    case KeyCommand::Shortcuts: Shortcuts1Click(); break;
    case KeyCommand::Help: Help1Click(); break;
    case KeyCommand::PlaybackVolume: Playback1Click(); break;
    case KeyCommand::Bold: ToggleNotesStyle(FocusedNotesEdit(), fsBold); break;
    case KeyCommand::Underline: ToggleNotesStyle(FocusedNotesEdit(), fsUnderline); break;
    case KeyCommand::GoToSection: ListNotations1Click(); break;
    case KeyCommand::DeleteSection: delMsgClick(); break;
    case KeyCommand::DeleteAllSections: DeleteCassette1Click(); break;
    case KeyCommand::SettingsMenu: ShowSettingsMenu(SettingsMenuPoint()); break;
    case KeyCommand::RewindPress: RewindPress(); break;
    case KeyCommand::RewindRelease: RewindRelease(); break;
    case KeyCommand::ForwardPress: ForwardPress(); break;
    case KeyCommand::ForwardRelease: ForwardRelease(); break;
    case KeyCommand::FastBackwardPress: FastBackwardPress(); break;
    case KeyCommand::FastBackwardRelease: FastBackwardRelease(); break;
    case KeyCommand::FastForwardPress: FastForwardPress(); break;
    case KeyCommand::FastForwardRelease: FastForwardRelease(); break;
    case KeyCommand::VolumeUpHoldStart: PressHold(HoldButton::VolumeUp); break;
    case KeyCommand::VolumeUpHoldEnd: ReleaseHold(HoldButton::VolumeUp); break;
    case KeyCommand::VolumeDownHoldStart: PressHold(HoldButton::VolumeDown); break;
    case KeyCommand::VolumeDownHoldEnd: ReleaseHold(HoldButton::VolumeDown); break;
    default: break; // commands whose parts of the program are not there yet
    }
}

void TKIVForm::Shortcuts1Click()
{
    if (!FHotKeys)
        ApplyHotKeySettings();
    if (!AKSForm)
        AKSForm = new TAKSForm(TAKSBindings{FOFFShortcuts, FOFFShortcutsEx, FOFFShortcutsEnabled, FOFFShortcutsExEnabled,
                                            FHotKeys->MainSet(), FHotKeys->ExtendedSet(),
                                            [this](const std::string &name, const std::string &value) {
                                                return WriteSetting(name, value);
                                            },
                                            [this] { Help1Click(); }},
                               this);
    AKSForm->SelectSheetFor(FPlaying, FRecording);
    RunModalBox([this] { return AKSForm->exec(); });
}
