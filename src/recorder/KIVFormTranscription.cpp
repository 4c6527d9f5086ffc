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
    if (Settings.FTranscription && !value && View.FTranscriptionPausing) {
        // Leaving the mode during an automatic pause resumes playback at once.
        if (View.TranscriptionTimer)
            View.TranscriptionTimer->stop();
        View.FTranscriptionPausing = false;
        View.FTransCycle.CancelPause();
        TheTransport().pauseButtonClick();
    }
    Settings.FTranscription = value;
    for (const char *name : {"TranscriptionMode1", "TranscriptionMode2"})
        for (QAction *item : findChildren<QAction *>(QLatin1String(name)))
            item->setChecked(value);
    if (auto *mark = findChild<QWidget *>(QStringLiteral("TransMarkImage")))
        mark->setVisible(value && !FRecording);
}

void TKIVForm::TranscriptionMode1Click() { SetTranscription(!Settings.FTranscription); }

// Playback started or ended, recording started or ended.
void TKIVForm::TranscriptionPlaybackChanged()
{
    Transport &t = TheTransport();
    if (auto *mark = findChild<QWidget *>(QStringLiteral("TransMarkImage")))
        mark->setVisible(Settings.FTranscription && !t.Recording());
    if (t.Playing() && !View.FTransCycle.Playing) {
        // A new playback: its first segment starts where it starts.
        View.FTransCycle.PlayStarted(t.Player.CurrentPos());
        View.FTranscriptionPausing = false;
    }
    View.FTransCycle.Playing = t.Playing();
    if (!t.Playing()) {
        if (View.TranscriptionTimer)
            View.TranscriptionTimer->stop();
        View.FTranscriptionPausing = false;
        View.FTransCycle.CancelPause();
        // The settings dialog's test playback has ended.
        if (View.FTransSettingsForm)
            View.FTransSettingsForm->btnStopClick();
    }
}

// After each position tick: ends the segment when it has played long enough.
void TKIVForm::TranscriptionTick()
{
    Transport &t = TheTransport();
    if (!Settings.FTranscription || View.FTranscriptionPausing || !t.Playing() || t.Player.PlayPaused || t.Player.isChangedCassPos)
        return;
    // Seconds handed to the output device since it was (re)opened, at the rate it runs: what is
    // on its way to the loudspeaker (the output latency) is heard after the pause too, so the
    // segment ends when the handed audio reaches its length.
    const TWaveFormat &f = t.Player.Format;
    const int rate = t.Player.PlayRate ? t.Player.PlayRate : f.SampleRate;
    const double perSecond = static_cast<double>(f.BlockAlign()) * rate;
    if (perSecond <= 0)
        return;
    View.FTransCycle.Length = Settings.FTranscriptionLength;
    if (!View.FTransCycle.SegmentOver(static_cast<double>(t.Player.Device().RenderedBytes()) / perSecond))
        return;
    View.FTranscriptionPausing = true;
    if (!View.TranscriptionTimer) {
        View.TranscriptionTimer = new QTimer(this);
        View.TranscriptionTimer->setObjectName(QStringLiteral("TranscriptionTimer"));
        View.TranscriptionTimer->setSingleShot(true);
        connect(View.TranscriptionTimer, &QTimer::timeout, this, [this] { TranscriptionTimerTimer(); });
    }
    View.TranscriptionTimer->setInterval(Settings.FTranscriptionPause * 1000);
    View.TranscriptionTimer->start();
    t.pauseButtonClick();
}

void TKIVForm::TranscriptionTimerTimer()
{
    if (View.TranscriptionTimer)
        View.TranscriptionTimer->stop();
    if (!View.FTranscriptionPausing)
        return;
    Transport &t = TheTransport();
    prepareCycle(View.FTransCycle, FDocument, Settings.FTranscriptionLength, Settings.FTranscriptionPause, Settings.FTranscriptionRewind);
    // Back by the rewind (not before the section start); the output reopens there and counts
    // the next segment from zero.
    const int64_t at = View.FTransCycle.ResumePosition(t.Player.CurrentPos());
    View.FTranscriptionPausing = false;
    t.pauseButtonClick();
    if (t.Playing()) {
        t.SetCurrentPos(at);
        t.Player.Jump(at, false);
    }
    t.ShowCounter(true);
}

// A Pause command during an automatic pause makes it an ordinary one; true when it did.
bool TKIVForm::TranscriptionTakesPause()
{
    if (!View.FTranscriptionPausing)
        return false;
    // The pause stays, but the timer no longer ends it.
    if (View.TranscriptionTimer)
        View.TranscriptionTimer->stop();
    View.FTranscriptionPausing = false;
    View.FTransCycle.CancelPause();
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
    if (!Settings.FTranscription)
        return;
    ApplyTransportSettings();
    Transport &t = TheTransport();
    prepareCycle(View.FTransCycle, FDocument, Settings.FTranscriptionLength, Settings.FTranscriptionPause, Settings.FTranscriptionRewind);
    if (View.FTranscriptionPausing) {
        if (View.TranscriptionTimer)
            View.TranscriptionTimer->stop();
        View.FTranscriptionPausing = false;
        View.FTransCycle.CancelPause();
        t.pauseButtonClick();
    }
    moveTo(t, View.FTransCycle.StepBack(t.Player.CurrentPos()));
}

void TKIVForm::TranscriptionStepForward()
{
    if (!Settings.FTranscription)
        return;
    if (View.FTranscriptionPausing) {
        // Only the pause ends.
        TranscriptionTimerTimer();
        return;
    }
    ApplyTransportSettings();
    Transport &t = TheTransport();
    prepareCycle(View.FTransCycle, FDocument, Settings.FTranscriptionLength, Settings.FTranscriptionPause, Settings.FTranscriptionRewind);
    bool resumeOnly = false;
    moveTo(t, View.FTransCycle.StepForward(t.Player.CurrentPos(), resumeOnly));
}

void TKIVForm::TranscriptionSettings1Click()
{
    SaveSettings();
    TTransSettingsForm form(this, Settings.FTranscriptionLength, Settings.FTranscriptionPause, Settings.FTranscriptionRewind);
    form.GetTranscription = [this] { return Settings.FTranscription; };
    form.SetTranscription = [this](bool on) { SetTranscription(on); };
    form.Playing = [this] { return TheTransport().Playing(); };
    form.Play = [this] { playButtonClick(); };
    form.Stop = [this] { stopButtonClick(); };
    View.FTransSettingsForm = &form;
    const int result = form.exec();
    View.FTransSettingsForm = nullptr;
    if (result == 1) {
        WriteSetting("TranscriptionLength", IntToStr(Settings.FTranscriptionLength));
        WriteSetting("TranscriptionPause", IntToStr(Settings.FTranscriptionPause));
        WriteSetting("TranscriptionRewind", IntToStr(std::lround(Settings.FTranscriptionRewind * 10.0)));
    } else {
        // The dialog changed the fields as the user typed; the stored values come back.
        Settings.FTranscriptionLength = StrToIntDef(ReadSetting("TranscriptionLength"), 15);
        Settings.FTranscriptionPause = StrToIntDef(ReadSetting("TranscriptionPause"), 20);
        Settings.FTranscriptionRewind = static_cast<float>(StrToIntDef(ReadSetting("TranscriptionRewind"), 10) / 10.0);
    }
}
