// Transcription mode of the main window: playback in segments with an automatic pause after
// each, a step back before the next one, the segment back / forward commands and the settings
// dialog. The arithmetic is TranscriptionCycle's; this ties it to the transport and its timers.
#include "app/KIVMainForm.h"
#include "app/TransSettingsUnit.h"

#include "base/SysUtils.h"
#include "recorder/Transport.h"

#include <QAction>
#include <QTimer>
#include <cmath>

namespace {

// The cycle's settings and the current section, as they are now.
void prepareCycle(TranscriptionCycle &cycle, LectureDocument &doc, int32_t length, int32_t pause, float rewind)
{
    cycle.Length = length;
    cycle.Pause = pause;
    cycle.Rewind = rewind;
    const bool ogg = doc.CassTypeIsVorbis();
    // Compressed sections are measured in raw bytes of their file, which have no frames.
    const double second = ogg ? doc.VorbisOneSecondRawBytes() : doc.OneSecondBytes();
    cycle.SetSection(doc.GetMessageStart(), doc.GetMessageEnd(), static_cast<int64_t>(second),
                     ogg ? 1 : doc.CassChannels * doc.CassBits / 8);
}

} // namespace

void TKIVForm::SetTranscription(bool value)
{
    if (FTranscription && !value && FTranscriptionPausing) {
        // Leaving the mode during an automatic pause resumes playback at once.
        if (TranscriptionTimer)
            TranscriptionTimer->stop();
        FTranscriptionPausing = false;
        FTransCycle.CancelPause();
        TheTransport().pauseButtonClick();
    }
    FTranscription = value;
    for (const char *name : {"TranscriptionMode1", "TranscriptionMode2"})
        for (QAction *item : findChildren<QAction *>(QLatin1String(name)))
            item->setChecked(value);
    if (auto *mark = findChild<QWidget *>(QStringLiteral("TransMarkImage")))
        mark->setVisible(value && !FRecording);
}

void TKIVForm::TranscriptionMode1Click() { SetTranscription(!FTranscription); }

void TKIVForm::TranscriptionPlaybackChanged()
{
    Transport &t = TheTransport();
    if (auto *mark = findChild<QWidget *>(QStringLiteral("TransMarkImage")))
        mark->setVisible(FTranscription && !t.Recording());
    if (t.Playing() && !FTransCycle.Playing) {
        // A new playback: its first segment starts where it starts.
        FTransCycle.PlayStarted(t.Player.CurrentPos());
        FTranscriptionPausing = false;
    }
    FTransCycle.Playing = t.Playing();
    if (!t.Playing()) {
        if (TranscriptionTimer)
            TranscriptionTimer->stop();
        FTranscriptionPausing = false;
        FTransCycle.CancelPause();
        // The settings dialog's test playback has ended.
        if (FTransSettingsForm)
            FTransSettingsForm->btnStopClick();
    }
}

void TKIVForm::TranscriptionTick()
{
    Transport &t = TheTransport();
    if (!FTranscription || FTranscriptionPausing || !t.Playing() || t.Player.PlayPaused || t.Player.isChangedCassPos)
        return;
    // Seconds handed to the output device since it was (re)opened, at the rate it runs: what is
    // on its way to the loudspeaker (the output latency) is heard after the pause too, so the
    // segment ends when the handed audio reaches its length.
    const TWaveFormat &f = t.Player.Format;
    const int rate = t.Player.PlayRate ? t.Player.PlayRate : f.SampleRate;
    const double perSecond = static_cast<double>(f.BlockAlign()) * rate;
    if (perSecond <= 0)
        return;
    FTransCycle.Length = FTranscriptionLength;
    if (!FTransCycle.SegmentOver(static_cast<double>(t.Player.Device().RenderedBytes()) / perSecond))
        return;
    FTranscriptionPausing = true;
    if (!TranscriptionTimer) {
        TranscriptionTimer = new QTimer(this);
        TranscriptionTimer->setObjectName(QStringLiteral("TranscriptionTimer"));
        TranscriptionTimer->setSingleShot(true);
        connect(TranscriptionTimer, &QTimer::timeout, this, [this] { TranscriptionTimerTimer(); });
    }
    TranscriptionTimer->setInterval(FTranscriptionPause * 1000);
    TranscriptionTimer->start();
    t.pauseButtonClick();
}

void TKIVForm::TranscriptionTimerTimer()
{
    if (TranscriptionTimer)
        TranscriptionTimer->stop();
    if (!FTranscriptionPausing)
        return;
    Transport &t = TheTransport();
    prepareCycle(FTransCycle, FDocument, FTranscriptionLength, FTranscriptionPause, FTranscriptionRewind);
    // Back by the rewind (not before the section start); the output reopens there and counts
    // the next segment from zero.
    const int64_t at = FTransCycle.ResumePosition(t.Player.CurrentPos());
    FTranscriptionPausing = false;
    t.pauseButtonClick();
    if (t.Playing()) {
        t.SetCurrentPos(at);
        t.Player.Jump(at, false);
    }
    t.ShowCounter(true);
}

bool TKIVForm::TranscriptionTakesPause()
{
    if (!FTranscriptionPausing)
        return false;
    // The pause stays, but the timer no longer ends it.
    if (TranscriptionTimer)
        TranscriptionTimer->stop();
    FTranscriptionPausing = false;
    FTransCycle.CancelPause();
    // An ordinary pause now: the tray shows it as one.
    UpdateTrayIcon();
    return true;
}

namespace {
// Moves to n; while playing the output is reset and reopens there.
void moveTo(Transport &t, int64_t n)
{
    t.SetCurrentPos(n);
    if (t.Playing())
        t.Player.Jump(n, false);
    t.ShowCounter(true);
}
} // namespace

void TKIVForm::TranscriptionStepBack()
{
    if (!FTranscription)
        return;
    ApplyTransportSettings();
    Transport &t = TheTransport();
    prepareCycle(FTransCycle, FDocument, FTranscriptionLength, FTranscriptionPause, FTranscriptionRewind);
    if (FTranscriptionPausing) {
        if (TranscriptionTimer)
            TranscriptionTimer->stop();
        FTranscriptionPausing = false;
        FTransCycle.CancelPause();
        t.pauseButtonClick();
    }
    moveTo(t, FTransCycle.StepBack(t.Player.CurrentPos()));
}

void TKIVForm::TranscriptionStepForward()
{
    if (!FTranscription)
        return;
    if (FTranscriptionPausing) {
        // Only the pause ends.
        TranscriptionTimerTimer();
        return;
    }
    ApplyTransportSettings();
    Transport &t = TheTransport();
    prepareCycle(FTransCycle, FDocument, FTranscriptionLength, FTranscriptionPause, FTranscriptionRewind);
    bool resumeOnly = false;
    moveTo(t, FTransCycle.StepForward(t.Player.CurrentPos(), resumeOnly));
}

void TKIVForm::TranscriptionSettings1Click()
{
    SaveSettings();
    TTransSettingsForm form(this, FTranscriptionLength, FTranscriptionPause, FTranscriptionRewind);
    form.GetTranscription = [this] { return FTranscription; };
    form.SetTranscription = [this](bool on) { SetTranscription(on); };
    form.Playing = [this] { return TheTransport().Playing(); };
    form.Play = [this] { playButtonClick(); };
    form.Stop = [this] { stopButtonClick(); };
    FTransSettingsForm = &form;
    const int result = form.exec();
    FTransSettingsForm = nullptr;
    if (result == 1) {
        WriteSetting("TranscriptionLength", IntToStr(FTranscriptionLength));
        WriteSetting("TranscriptionPause", IntToStr(FTranscriptionPause));
        WriteSetting("TranscriptionRewind", IntToStr(std::lround(FTranscriptionRewind * 10.0)));
    } else {
        // The dialog changed the fields as the user typed; the stored values come back.
        FTranscriptionLength = StrToIntDef(ReadSetting("TranscriptionLength"), 15);
        FTranscriptionPause = StrToIntDef(ReadSetting("TranscriptionPause"), 20);
        FTranscriptionRewind = static_cast<float>(StrToIntDef(ReadSetting("TranscriptionRewind"), 10) / 10.0);
    }
}
