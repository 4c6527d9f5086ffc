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
    if (View.Timer2 && View.Timer2->isActive() && View.Timer2->interval() != PositionTickMs(value))
        View.Timer2->start(PositionTickMs(value));
    for (const char *name : {"TranscriptionMode1", "TranscriptionMode2"})
        for (QAction *item : findChildren<QAction *>(QLatin1String(name)))
            item->setChecked(value);
    if (auto *mark = findChild<QWidget *>(QStringLiteral("TransMarkImage")))
        mark->setVisible(value && !FRecording);
}

void TKIVForm::TranscriptionMode1Click() { SetTranscription(!Settings.FTranscription); }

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
    // The step back is taken while the output is still paused, so that nothing of the audio
    // after the pause is heard before it.
    if (t.Playing()) {
        t.SetCurrentPos(at);
        t.Player.Jump(at, false);
    }
    t.pauseButtonClick();
    t.ShowCounter(true);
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
    const bool pausing = View.FTranscriptionPausing;
    if (pausing) {
        if (View.TranscriptionTimer)
            View.TranscriptionTimer->stop();
        View.FTranscriptionPausing = false;
        View.FTransCycle.CancelPause();
    }
    // The automatic pause ends after the step back, taken while the output is still paused.
    moveTo(t, View.FTransCycle.StepBack(t.Player.CurrentPos()));
    if (pausing)
        t.pauseButtonClick();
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
