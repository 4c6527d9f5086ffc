// The transport commands of the main window: the window side of the transport (message boxes,
// counter, state label, ticker, pictures) and the command handlers the control panel, keys and
// hot keys call.
#include "app/KIVMainForm.h"

#include "base/Graphics.h"
#include "platform/Dialogs.h"
#include "recorder/SectionDirectory.h"
#include "recorder/Transport.h"
#include "recorder/WorkingFiles.h"
#include "skins/Marquee.h"
#include "skins/ProControls.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPolygon>
#include <QScreen>
#include <QTimer>
#include <utility>
#include <QWheelEvent>
#include <algorithm>

namespace {

// Paints the level display into the window's paint box: the samples last recorded or played,
// or a centre line at rest.
class ScopePainter : public QObject {
public:
    explicit ScopePainter(QWidget *box) : QObject(box), FBox(box) { box->installEventFilter(this); }

    void Show(const uint8_t *data, size_t size, int bits, bool recording, uint32_t background, uint32_t pen)
    {
        FSamples.assign(data, data + size);
        FBits = bits;
        FRecording = recording;
        FBackground = background;
        FPen = pen;
        FBox->update();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != FBox || event->type() != QEvent::Paint)
            return false;
        QPainter p(FBox);
        const int w = FBox->width(), h = FBox->height();
        p.fillRect(FBox->rect(), ColorToQColor(FBackground));
        p.setPen(ColorToQColor(FPen));
        if (FSamples.empty() || w <= 0) {
            p.drawLine(0, h / 2, w - 1, h / 2);
            return true;
        }
        const size_t n = FSamples.size();
        QPolygon line;
        if (FBits == 8) {
            const double step = static_cast<double>(n / static_cast<size_t>(w));
            double at = 0;
            for (int x = 0; x < w; ++x, at += step) {
                const int v = FSamples[std::min(n - 1, static_cast<size_t>(at))];
                line << QPoint(x, FRecording ? v * h / 255 : (v * h - 1) / 255);
            }
        } else {
            const size_t samples = n / 2;
            const double step = static_cast<double>(FRecording ? n / static_cast<size_t>(w) / 2 : samples / static_cast<size_t>(w));
            double at = 0;
            for (int x = 0; x < w && samples > 0; ++x, at += step) {
                const size_t i = std::min(samples - 1, static_cast<size_t>(at));
                const int v = static_cast<int16_t>(FSamples[2 * i] | (FSamples[2 * i + 1] << 8));
                line << QPoint(x, (FRecording ? v * h : v * h - 1) / 65535 + h / 2);
            }
        }
        p.drawPolyline(line);
        return true;
    }

private:
    QWidget *FBox;
    std::vector<uint8_t> FSamples;
    int FBits = 16;
    bool FRecording = false;
    uint32_t FBackground = 0, FPen = 0;
};

class FormTransportHost : public ITransportHost {
public:
    explicit FormTransportHost(TKIVForm *form) : FForm(form) {}

    void ShowMessage(const std::string &caption, const std::string &text, bool error) override
    {
        Dialogs::MessageBox(FForm, QString::fromStdString(text), QString::fromStdString(caption), mbOK,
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
        QWidget *box = Control(FScopeBox, "PaintBox1");
        if (!box)
            return;
        // Buffers arrive far more often than the eye follows a moving line: the display takes one
        // at most once a frame, and at most 25 times a second. The display at rest is always shown.
        if (data && size > 0) {
            const int64_t now = FForm->FFrameClock();
            if (FLastFrame >= 0 && now >= FLastFrame && now - FLastFrame < FrameMilliseconds(box))
                return;
            FLastFrame = now;
        } else {
            FLastFrame = -1;
        }
        if (!FScope)
            FScope = new ScopePainter(box);
        FScope->Show(data, size, bits, recording, FForm->FGraphicAnalyserBGColor,
                     recording ? FForm->FGraphicAnalyserRecFGColor : FForm->FGraphicAnalyserPlFGColor);
    }
    void SetStateLabel(const std::string &text) override
    {
        if (FForm->message)
            FForm->message->SetCaption(QString::fromStdString(text));
    }
    void ShowTicker(const std::string &text) override { FForm->SetTickerText(text); }
    void FlashSectionName(const std::string &name, const std::string &sectionText) override
    {
        FForm->FSectionTickerText = sectionText;
        // The name stands still for its second; Timer3 brings back the configured direction.
        if (FForm->mname) {
            FForm->mname->Direction = tdNone;
            FForm->mname->SetText(QString::fromLatin1(name.data(), static_cast<int>(name.size())));
            FForm->mname->update();
        }
        if (FForm->Timer3)
            FForm->Timer3->start();
    }
    void PlayLimitSound() override { FForm->PlayLimitSound(); }
    void RecordingStarting() override { FForm->AddRecentFile(FForm->CurrentKIVFile); }
    std::string NewSectionTitleText() override
    {
        return DefaultTitleText(FForm->mnameTextColor1, FForm->mnameTextColor2, Now());
    }
    void TransportChanged() override
    {
        Transport &t = *FForm->FTransport;
        FForm->FRecording = t.Recording();
        FForm->FPlaying = t.Playing();
        if (FForm->Timer2) {
            if (t.Playing() && !t.Player.PlayPaused)
                FForm->Timer2->start();
            else
                FForm->Timer2->stop();
        }
        // Pictures of the transport buttons follow the states.
        FForm->ShowTransportHints(t.Playing());
        if (!FForm->MainFormClosing) {
            FForm->ShowButtonPicture(FForm->playButton, t.Playing());
            FForm->ShowButtonPicture(FForm->recButton, t.Recording());
            FForm->ShowButtonPicture(FForm->PauseButton, t.Player.PlayPaused || t.Recorder.RecordPaused);
        }
        for (TProImage *button : {FForm->playButton, FForm->recButton, FForm->PauseButton})
            if (button)
                button->update();
        FForm->UpdateTrayIcon();
        FForm->TranscriptionPlaybackChanged();
    }

private:
    // The counter and the level display are called for every recorded buffer: they are looked
    // up once (and again only after one was destroyed), not searched for on every call.
    QWidget *Control(QPointer<QWidget> &found, const char *name)
    {
        if (!found)
            found = FForm->findChild<QWidget *>(QLatin1String(name));
        return found;
    }

    // The screen's refresh interval (60 Hz when the screen does not say), and no less than 40 ms.
    static int64_t FrameMilliseconds(const QWidget *box)
    {
        constexpr int64_t kLeastMs = 40;
        const QScreen *screen = box->screen();
        const double hz = screen && screen->refreshRate() >= 1 ? screen->refreshRate() : 60.0;
        return std::max<int64_t>(kLeastMs, static_cast<int64_t>(1000.0 / hz));
    }

    TKIVForm *FForm;
    int64_t FLastFrame = -1;
    QPointer<ScopePainter> FScope;
    QPointer<QWidget> FScopeBox, FCount;
    const QWidget *FCountShown = nullptr; // the counter that shows FCountText
    std::string FCountText;
};

} // namespace

Transport &TKIVForm::TheTransport()
{
    if (!FTransport) {
        FTransportHost = std::make_shared<FormTransportHost>(this);
        FTransport = std::make_shared<Transport>(*FTransportHost, FDocument);
        Timer2 = new QTimer(this);
        Timer2->setInterval(50);
        connect(Timer2, &QTimer::timeout, this, [this]() { Timer2Timer(); });
        Timer3 = new QTimer(this);
        Timer3->setInterval(1000);
        Timer3->setSingleShot(true);
        connect(Timer3, &QTimer::timeout, this, [this]() { Timer3Timer(); });
    }
    return *FTransport;
}

void TKIVForm::ApplyTransportSettings()
{
    Transport &t = TheTransport();
    if (!t.Playing() && !t.Recording()) {
        // The player starts from the document's position; the transport opens the working
        // cassette itself, so the shared stream must not hold it.
        t.SetCurrentPos(GetCurrentPos());
        CloseCassetteStream();
    }
    t.VoiceOperated = RecordMode == rmVOR;
    t.MicSense = FMicSense;
    t.MouseWheelStep = FMouseWheelStep;
    t.Player.LoopMessage = FLoopMessage;
    t.Player.AutoRewindOnStop = FAutoRewindOnStop;
    t.Colour1 = mnameTextColor1;
    t.Colour3 = mnameTextColor3;
}

namespace {
bool PlaybackPaused(Transport &t) { return t.Playing() && t.Player.PlayPaused; }
} // namespace

void TKIVForm::playButtonClick()
{
    // Ctrl held at the press on Play: the Sections list first, then playback as usual. The
    // request is used up, so a later Play from the keyboard or the tray does not open it again.
    const bool ctrlDown = std::exchange(FPlayCtrlDown, false);
    if (ctrlDown && !FBusy && !TheTransport().Playing())
        RunHoldingStill([this] { ListNotations1Click(); });
    ApplyTransportSettings();
    Transport &t = TheTransport();
    const bool paused = PlaybackPaused(t);
    t.playButtonClick();
    // A paused playback resumes a little before where it stopped (the instant rewind).
    if (paused && t.Playing() && !t.Player.PlayPaused)
        PreRewind();
}

void TKIVForm::pauseButtonClick()
{
    if (TranscriptionTakesPause())
        return;
    ApplyTransportSettings();
    Transport &t = TheTransport();
    const bool paused = PlaybackPaused(t);
    t.pauseButtonClick();
    if (paused && t.Playing() && !t.Player.PlayPaused)
        PreRewind();
}

void TKIVForm::stopButtonClick()
{
    if (FBusy || FDocument.Buttons.StopButtonState != sbsEnabled)
        return;
    // The pressed picture shows until Timer7 puts the normal one back.
    if (stopButton && !MainFormClosing) {
        ShowButtonPicture(stopButton, true);
        stopButton->update();
    }
    ApplyTransportSettings();
    TheTransport().stopButtonClick();
    if (Timer7)
        Timer7->start();
}

void TKIVForm::Timer7Timer()
{
    Timer7->stop();
    if (MainFormClosing || !stopButton)
        return;
    ShowButtonPicture(stopButton, false);
    stopButton->update();
}

void TKIVForm::recButtonClick()
{
    ApplyTransportSettings();
    TheTransport().recButtonClick();
}

void TKIVForm::SetVorMode()
{
    if (FBusy || TheTransport().Recording())
        return;
    RecordMode = rmVOR;
    ShowButtonPicture(vorButton, true);
    ShowButtonPicture(norButton, false);
    WriteSetting("RecMode", "VOR");
}

void TKIVForm::SetNorMode()
{
    if (FBusy || TheTransport().Recording())
        return;
    RecordMode = rmNOR;
    ShowButtonPicture(norButton, true);
    ShowButtonPicture(vorButton, false);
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
    FWheelDelta += event->angleDelta().y();
    const bool fine = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier);
    while (FWheelDelta >= 120 || FWheelDelta <= -120) {
        const int notch = FWheelDelta > 0 ? 120 : -120;
        FWheelDelta -= notch;
        FormMouseWheel(notch, fine, event->position().toPoint());
    }
}

void TKIVForm::ShowCounter(int64_t lengthSeconds, int64_t positionSeconds, bool full)
{
    TheTransport();
    FTransportHost->SetCounterText(Transport::CounterText(lengthSeconds, positionSeconds, full));
}

void TKIVForm::DisableAllButtons() { FDocument.Buttons.DisableAll(); }

void TKIVForm::ShowTransportHints(bool playing)
{
    if (playButton)
        playButton->setToolTip(QStringLiteral("Play (Ctrl-Alt-Play for Go To Section)"));
    if (rewSButton)
        rewSButton->setToolTip(playing ? QStringLiteral("Slow Play") : QStringLiteral("Previous Section"));
    if (forwEButton)
        forwEButton->setToolTip(playing ? QStringLiteral("Fast Play") : QStringLiteral("Next Section"));
}

void TKIVForm::PlayLimitSound()
{
    if (!FLimitSound)
        FLimitSound = std::make_shared<SoundOnce>();
    FLimitSound->Play(FProgramFolder + "limit.wav");
}

void TKIVForm::moreButtonMouseEnter()
{
    if (FDocument.Buttons.MoreButtonState == sbsRunning || !moreButton)
        return;
    ShowButtonPicture(moreButton, true);
    moreButton->update();
    FMoreButtonHot = true;
}

void TKIVForm::moreButtonMouseLeave()
{
    if (FDocument.Buttons.MoreButtonState == sbsRunning || !moreButton)
        return;
    ShowButtonPicture(moreButton, false);
    moreButton->update();
    FMoreButtonHot = false;
}

void TKIVForm::exitButtonClick()
{
    if (FDocument.Buttons.ExitButtonState == sbsEnabled)
        MinimizeToTray();
}

void TKIVForm::MinimizeToTray()
{
    if (!TrayAvailable())
        close();
    else
        HideMainForm();
}

void TKIVForm::Exit1Click()
{
    // A running recording is filed as a section before the save question.
    StopRecordingForClose();
    if (!QuerySaveChanges())
        return;
    FModified = false;
    CloseCassetteStream();
    SaveSettings();
    FCloseWithoutQuery = true;
    close();
}

void TKIVForm::BindTransportControls()
{
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    FFrameClock = [clock] { return clock->elapsed(); };
    Timer7 = new QTimer(this);
    Timer7->setInterval(150);
    Timer7->setSingleShot(true);
    connect(Timer7, &QTimer::timeout, this, [this]() { Timer7Timer(); });
    if (playButton)
        playButton->OnClick = [this](void *) { playButtonClick(); };
    if (PauseButton)
        PauseButton->OnClick = [this](void *) { pauseButtonClick(); };
    if (stopButton)
        stopButton->OnClick = [this](void *) { stopButtonClick(); };
    if (recButton) {
        recButton->OnClick = [this](void *) { recButtonClick(); };
        // Ctrl held at the press asks for an insert recording into the current section; a press
        // without it takes back a request that was never clicked through.
        recButton->OnMouseDown = [this](QObject *, Qt::MouseButton, Qt::KeyboardModifiers shift, int, int) {
            Transport &t = TheTransport();
            if (!t.Recording())
                t.InsertRecording = (shift & Qt::ControlModifier) && FSectionCount > 0;
        };
    }
    if (vorButton)
        vorButton->OnMouseDown = [this](QObject *, Qt::MouseButton, Qt::KeyboardModifiers, int, int) { SetVorMode(); };
    if (norButton)
        norButton->OnMouseDown = [this](QObject *, Qt::MouseButton, Qt::KeyboardModifiers, int, int) { SetNorMode(); };
    if (moreButton) {
        moreButton->OnMouseEnter = [this](void *) { moreButtonMouseEnter(); };
        moreButton->OnMouseLeave = [this](void *) { moreButtonMouseLeave(); };
    }
    if (exitButton)
        exitButton->OnClick = [this](void *) { exitButtonClick(); };
    if (saveButton)
        saveButton->OnClick = [this](void *) { Save1Click(); };
    // The counter opens the exact time positioner; the section label and the transcription
    // mark open the Sections list.
    if (auto *count = findChild<TProLabel *>(QStringLiteral("Count")))
        count->OnClick = [this](void *) { CountClick(); };
    if (message)
        message->OnClick = [this](void *) { ListNotations1Click(); };
    if (auto *mark = findChild<TProImage *>(QStringLiteral("TransMarkImage")))
        mark->OnClick = [this](void *) { ListNotations1Click(); };
}

void TKIVForm::ApplyStartRecordMode()
{
    const std::string mode = ReadSetting("RecMode");
    if (mode.empty() || mode == "NOR")
        SetNorMode();
    else if (mode == "VOR")
        SetVorMode();
    DisableAllButtons();
}
