// The transport commands of the main window: the window side of the transport (message boxes,
// counter, state label, ticker, pictures) and the command handlers the control panel, keys and
// hot keys call.
#include "app/KIVMainForm.h"
#include "app/ModalBoxes.h"
#include "app/TranscriptionPlayback.h"

#include "base/Graphics.h"
#include "platform/Dialogs.h"
#include "recorder/SectionDirectory.h"
#include "recorder/Transport.h"
#include "recorder/WorkingFiles.h"
#include "skins/LevelDisplay.h"
#include "skins/LevelFramePacer.h"
#include "skins/Marquee.h"
#include "skins/ProControls.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <utility>
#include <QWheelEvent>
#include <algorithm>
#include <memory>

namespace {

class FormTransportHost : public ITransportHost {
public:
    explicit FormTransportHost(TKIVForm *form) : FForm(form) {}

    void ShowMessage(const std::string &caption, const std::string &text, bool error) override
    {
        Dialogs::MessageBox(FForm->TransportBoxOwner(), QString::fromStdString(text), QString::fromStdString(caption), mbOK,
                            error ? TMsgDlgType::mtError : TMsgDlgType::mtInformation);
    }
    void SetCounterText(const std::string &text) override
    {
        // Called for every buffer; the text changes once a second.
        QWidget *count = Control(FCount, "Count");
        if (count == FCountShown && text == FCountText)
            return;
        FCountShown = count;
        FCountText = text;
        if (auto *pro = qobject_cast<TProLabel *>(count))
            pro->SetCaption(QString::fromStdString(text));
        else if (auto *label = qobject_cast<QLabel *>(count))
            label->setText(QString::fromStdString(text));
    }
    void ShowLevel(const uint8_t *data, size_t size, int bits, bool recording) override
    {
        auto *display = Display();
        if (!display)
            return;
        if (!data || size == 0) {
            FPacer.Rested();
            if (recording)
                FForm->ClearRecScope();
            else
                FForm->ClearScope();
            return;
        }
        const TColor background = FForm->Panel.FGraphicAnalyserBGColor;
        const TColor pen =
            recording ? FForm->Panel.FGraphicAnalyserRecFGColor : FForm->Panel.FGraphicAnalyserPlFGColor;
        if (FPacer.LevelsCame(FForm->View.FFrameClock(), TickerTimeToNextStep()) == LevelFramePacer::TLevelFrame::Keep) {
            display->KeepLevels(data, size, bits, recording, background, pen);
            return;
        }
        display->ShowLevels(data, size, bits, recording, background, pen);
    }
    // A step of the ticker: a kept picture that is due joins the ticker's paint.
    void TickerStepped()
    {
        auto *display = Display();
        if (display && display->HasKeptLevels() && FPacer.TickerStepped(FForm->View.FFrameClock()))
            display->ShowKeptLevels();
    }
    void SetStateLabel(const std::string &text) override
    {
        if (FForm->Panel.message)
            FForm->Panel.message->SetCaption(QString::fromStdString(text));
    }
    void ShowTicker(const std::string &text) override { FForm->ShowSectionTitle(text); }
    void FlashSectionName(const std::string &name, const std::string &sectionText) override
    {
        FForm->View.FSectionTickerText = sectionText;
        // The name stands still for its second; Timer3 brings back the configured direction.
        FForm->SetTickerText(name);
        if (FForm->View.Timer3)
            FForm->View.Timer3->start();
    }
    void PlayLimitSound() override { FForm->PlayLimitSound(); }
    void RecordingStarting() override { FForm->AddRecentFile(FForm->Doc().CurrentKIVFile); }
    void RecordingLeftInWorkingFiles() override { FForm->FLeftFilesPending = true; }
    std::string NewSectionTitleText() override
    {
        return DefaultTitleText(FForm->Settings.mnameTextColor1, FForm->Settings.mnameTextColor2, Now());
    }
    void TransportChanged() override
    {
        Transport &t = *FForm->View.FTransport;
        FForm->FRecording = t.Recording();
        FForm->FPlaying = t.Playing();
        if (FForm->View.Timer2) {
            if ((t.Playing() && !t.Player.PlayPaused) || t.DiskSettling())
                FForm->View.Timer2->start(PositionTickMs(FForm->Settings.FTranscription));
            else
                FForm->View.Timer2->stop();
        }
        // Pictures of the transport buttons follow the states.
        FForm->ShowTransportHints(t.Playing());
        if (!FForm->Window.MainFormClosing) {
            FForm->ShowButtonPicture(FForm->Panel.playButton, t.Playing());
            FForm->ShowButtonPicture(FForm->Panel.recButton, t.Recording());
            FForm->ShowButtonPicture(FForm->Panel.PauseButton, t.Player.PlayPaused || t.Recorder.RecordPaused);
        }
        for (TProImage *button : {FForm->Panel.playButton, FForm->Panel.recButton, FForm->Panel.PauseButton})
            if (button)
                button->update();
        FForm->UpdateTrayIcon();
        TranscriptionPlaybackChanged(*FForm);
    }

private:
    int TickerTimeToNextStep() const { return FForm->Panel.mname ? FForm->Panel.mname->TimeToNextStep() : -1; }
    LevelDisplay *Display() { return dynamic_cast<LevelDisplay *>(Control(FScopeBox, "PaintBox1")); }

    // The counter and the level display are called for every recorded buffer: they are looked
    // up once (and again only after one was destroyed), not searched for on every call.
    QWidget *Control(QPointer<QWidget> &found, const char *name)
    {
        if (!found)
            found = FForm->findChild<QWidget *>(QLatin1String(name));
        return found;
    }

    TKIVForm *FForm;
    LevelFramePacer FPacer;
    QPointer<QWidget> FScopeBox, FCount;
    const QWidget *FCountShown = nullptr; // the counter that shows FCountText
    std::string FCountText;
};

} // namespace

// The transport with the recording and playback engines over the open document, made on
// first use.
bool TKIVForm::AudioRunning() const
{
    const Transport *t = View.FTransport.get();
    return t && (t->Recording() || t->Playing());
}

Transport &TKIVForm::TheTransport()
{
    if (!View.FTransport) {
        auto host = std::make_shared<FormTransportHost>(this);
        View.FTransportHost = host;
        if (Panel.mname)
            Panel.mname->OnStep = [weak = std::weak_ptr<FormTransportHost>(host)](QObject *) {
                if (auto h = weak.lock())
                    h->TickerStepped();
            };
        View.FTransport = std::make_shared<Transport>(*View.FTransportHost, FDocument);
        // The cut and join that file an insert into a compressed document show their progress
        // window and their error boxes here, whichever command stops the recording.
        BindOggInsertProgress();
        View.Timer2 = new QTimer(this);
        View.Timer2->setInterval(PositionTickMs(Settings.FTranscription));
        connect(View.Timer2, &QTimer::timeout, this, [this]() { Timer2Timer(); });
        View.Timer3 = new QTimer(this);
        View.Timer3->setInterval(1000);
        View.Timer3->setSingleShot(true);
        connect(View.Timer3, &QTimer::timeout, this, [this]() { Timer3Timer(); });
    }
    return *View.FTransport;
}

// Carries the settings the transport uses over to it.
void TKIVForm::ApplyTransportSettings()
{
    Transport &t = TheTransport();
    if (!t.Playing() && !t.Recording()) {
        // The player starts from the document's position; the transport opens the working
        // cassette itself, so the shared stream must not hold it.
        t.SetCurrentPos(Doc().GetCurrentPos());
        Doc().CloseCassetteStream();
    }
    t.VoiceOperated = RecordMode == rmVOR;
    t.MicSense = Settings.FMicSense;
    t.MouseWheelStep = Settings.FMouseWheelStep;
    t.Player.LoopMessage = Settings.FLoopMessage;
    t.Player.AutoRewindOnStop = Settings.FAutoRewindOnStop;
    t.Colour1 = Settings.mnameTextColor1;
    t.Colour3 = Settings.mnameTextColor3;
}

namespace {
// A paused playback resumes a little before where it stopped (the instant rewind). The step back
// is taken while the output is still paused, so that the device drops the audio after the pause
// it still holds: what is heard next begins at the new place, with nothing of the old before it.
void RewindBeforeResume(TKIVForm &form, Transport &t)
{
    if (t.Playing() && t.Player.PlayPaused && !form.Doc().FBusy && form.Doc().Buttons.PauseButtonState == sbsEnabled)
        form.PreRewind();
}
} // namespace

void TKIVForm::playButtonClick()
{
    // Ctrl held at the press on Play: the Sections list first, then playback as usual. The
    // request is used up, so a later Play from the keyboard or the tray does not open it again.
    const bool ctrlDown = std::exchange(Keys.FPlayCtrlDown, false);
    if (ctrlDown && !Doc().FBusy && !TheTransport().Playing())
        RunHoldingStill(*this, [this] { ListNotations1Click(); });
    ApplyTransportSettings();
    Transport &t = TheTransport();
    RewindBeforeResume(*this, t);
    t.playButtonClick();
}

void TKIVForm::pauseButtonClick()
{
    if (TranscriptionTakesPause(*this))
        return;
    ApplyTransportSettings();
    Transport &t = TheTransport();
    RewindBeforeResume(*this, t);
    t.pauseButtonClick();
}

void TKIVForm::stopButtonClick()
{
    if (Doc().FBusy || FDocument.Buttons.StopButtonState != sbsEnabled)
        return;
    // The pressed picture shows until Timer7 puts the normal one back.
    if (Panel.stopButton && !Window.MainFormClosing) {
        ShowButtonPicture(Panel.stopButton, true);
        Panel.stopButton->update();
    }
    ApplyTransportSettings();
    TheTransport().stopButtonClick();
    if (View.Timer7)
        View.Timer7->start();
}

void TKIVForm::Timer7Timer()
{
    View.Timer7->stop();
    if (Window.MainFormClosing || !Panel.stopButton)
        return;
    ShowButtonPicture(Panel.stopButton, false);
    Panel.stopButton->update();
}

void TKIVForm::recButtonClick()
{
    ApplyTransportSettings();
    TheTransport().recButtonClick();
}

void TKIVForm::SetVorMode()
{
    if (Doc().FBusy || TheTransport().Recording())
        return;
    RecordMode = rmVOR;
    ShowButtonPicture(Panel.vorButton, true);
    ShowButtonPicture(Panel.norButton, false);
    WriteSetting("RecMode", "VOR");
}

void TKIVForm::SetNorMode()
{
    if (Doc().FBusy || TheTransport().Recording())
        return;
    RecordMode = rmNOR;
    ShowButtonPicture(Panel.norButton, true);
    ShowButtonPicture(Panel.vorButton, false);
    WriteSetting("RecMode", "NOR");
}

void TKIVForm::StepForward()
{
    ApplyTransportSettings();
    TheTransport().StepForward();
}

void TKIVForm::StepBackward()
{
    ApplyTransportSettings();
    TheTransport().StepBackward();
}
void TKIVForm::SkipForward() { TheTransport().SkipForward(); }
void TKIVForm::SkipBackward() { TheTransport().SkipBackward(); }

// A wheel notch at a position in window coordinates; fine: Shift or Ctrl held.
void TKIVForm::FormMouseWheel(int delta, bool fine, const QPoint &windowPos)
{
    // Only over the control panel.
    if (windowPos.x() < 38 || windowPos.x() >= 290 || windowPos.y() < 68 || windowPos.y() > 204)
        return;
    ApplyTransportSettings();
    TheTransport().MouseWheel(delta, fine);
}

void TKIVForm::wheelEvent(QWheelEvent *event)
{
    // The wheel message is always taken; a notch is 120 units, finer wheels add up to one.
    event->accept();
    View.FWheelDelta += event->angleDelta().y();
    const bool fine = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier);
    while (View.FWheelDelta >= 120 || View.FWheelDelta <= -120) {
        const int notch = View.FWheelDelta > 0 ? 120 : -120;
        View.FWheelDelta -= notch;
        FormMouseWheel(notch, fine, event->position().toPoint());
    }
}

void TKIVForm::ShowCounter(int64_t lengthSeconds, int64_t positionSeconds, bool full)
{
    TheTransport();
    View.FTransportHost->SetCounterText(Transport::CounterText(lengthSeconds, positionSeconds, full));
}

void TKIVForm::DisableAllButtons() { FDocument.Buttons.DisableAll(); }

// The hints of the play and section buttons; the section buttons change speed while playing.
void TKIVForm::ShowTransportHints(bool playing)
{
    if (Panel.playButton)
        Panel.playButton->setToolTip(QStringLiteral("Play (Ctrl-Alt-Play for Go To Section)"));
    if (Panel.rewSButton)
        Panel.rewSButton->setToolTip(playing ? QStringLiteral("Slow Play") : QStringLiteral("Previous Section"));
    if (Panel.forwEButton)
        Panel.forwEButton->setToolTip(playing ? QStringLiteral("Fast Play") : QStringLiteral("Next Section"));
}

void TKIVForm::PlayLimitSound()
{
    if (!View.FLimitSound)
        View.FLimitSound = std::make_shared<SoundOnce>();
    View.FLimitSound->Play(FProgramFolder + "limit.wav");
}

void TKIVForm::moreButtonMouseEnter()
{
    if (FDocument.Buttons.MoreButtonState == sbsRunning || !Panel.moreButton)
        return;
    ShowButtonPicture(Panel.moreButton, true);
    Panel.moreButton->update();
    View.FMoreButtonHot = true;
}

void TKIVForm::moreButtonMouseLeave()
{
    if (FDocument.Buttons.MoreButtonState == sbsRunning || !Panel.moreButton)
        return;
    ShowButtonPicture(Panel.moreButton, false);
    Panel.moreButton->update();
    View.FMoreButtonHot = false;
}

void TKIVForm::exitButtonClick()
{
    if (FDocument.Buttons.ExitButtonState == sbsEnabled)
        MinimizeToTray();
}

void TKIVForm::Exit1Click()
{
    // A running recording is filed as a section before the save question.
    View.StopRecordingForClose();
    if (!QuerySaveChanges())
        return;
    Doc().FModified = false;
    Doc().CloseCassetteStream();
    SaveSettings();
    Window.FCloseWithoutQuery = true;
    close();
}

// Connects the panel's transport, record-mode, settings and exit buttons to their commands.
void TKIVForm::BindTransportControls()
{
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    View.FFrameClock = [clock] { return clock->elapsed(); };
    View.Timer7 = new QTimer(this);
    View.Timer7->setInterval(150);
    View.Timer7->setSingleShot(true);
    connect(View.Timer7, &QTimer::timeout, this, [this]() { Timer7Timer(); });
    if (Panel.playButton)
        Panel.playButton->OnClick = [this](void *) { playButtonClick(); };
    if (Panel.PauseButton)
        Panel.PauseButton->OnClick = [this](void *) { pauseButtonClick(); };
    if (Panel.stopButton)
        Panel.stopButton->OnClick = [this](void *) { stopButtonClick(); };
    if (Panel.recButton) {
        Panel.recButton->OnClick = [this](void *) { recButtonClick(); };
        // Ctrl held at the press asks for an insert recording into the current section; a press
        // without it takes back a request that was never clicked through.
        Panel.recButton->OnMouseDown = [this](QObject *, Qt::MouseButton, Qt::KeyboardModifiers shift, int, int) {
            Transport &t = TheTransport();
            if (!t.Recording())
                t.InsertRecording = (shift & Qt::ControlModifier) && Doc().FSectionCount > 0;
        };
    }
    if (Panel.vorButton)
        Panel.vorButton->OnMouseDown = [this](QObject *, Qt::MouseButton, Qt::KeyboardModifiers, int, int) { SetVorMode(); };
    if (Panel.norButton)
        Panel.norButton->OnMouseDown = [this](QObject *, Qt::MouseButton, Qt::KeyboardModifiers, int, int) { SetNorMode(); };
    if (Panel.moreButton) {
        Panel.moreButton->OnMouseEnter = [this](void *) { moreButtonMouseEnter(); };
        Panel.moreButton->OnMouseLeave = [this](void *) { moreButtonMouseLeave(); };
    }
    if (Panel.exitButton)
        Panel.exitButton->OnClick = [this](void *) { exitButtonClick(); };
    if (Panel.saveButton)
        Panel.saveButton->OnClick = [this](void *) { Save1Click(); };
    if (Panel.printButton)
        Panel.printButton->OnClick = [this](void *) { Print1Click(); };
    // The counter opens the exact time positioner; the section label and the transcription
    // mark open the Sections list.
    if (auto *count = findChild<TProLabel *>(QStringLiteral("Count")))
        count->OnClick = [this](void *) { CountClick(); };
    if (Panel.message)
        Panel.message->OnClick = [this](void *) { ListNotations1Click(); };
    if (auto *mark = findChild<TProImage *>(QStringLiteral("TransMarkImage")))
        mark->OnClick = [this](void *) { ListNotations1Click(); };
}
