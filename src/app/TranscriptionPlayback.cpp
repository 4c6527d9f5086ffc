#include "app/TranscriptionPlayback.h"

#include "app/KIVMainForm.h"
#include "app/TransSettingsUnit.h"
#include "recorder/Transport.h"

#include <QTimer>

void TranscriptionPlaybackChanged(TKIVForm &form)
{
    Transport &t = form.TheTransport();
    if (auto *mark = form.findChild<QWidget *>(QStringLiteral("TransMarkImage")))
        mark->setVisible(form.Settings.FTranscription && !t.Recording());
    if (t.Playing() && !form.View.FTransCycle.Playing) {
        // A new playback: its first segment starts where it starts.
        form.View.FTransCycle.PlayStarted(t.Player.CurrentPos());
        form.View.FTranscriptionPausing = false;
    }
    form.View.FTransCycle.Playing = t.Playing();
    if (!t.Playing()) {
        if (form.View.TranscriptionTimer)
            form.View.TranscriptionTimer->stop();
        form.View.FTranscriptionPausing = false;
        form.View.FTransCycle.CancelPause();
        // The settings dialog's test playback has ended.
        if (form.View.FTransSettingsForm)
            form.View.FTransSettingsForm->btnStopClick();
    }
}

void TranscriptionTick(TKIVForm &form)
{
    Transport &t = form.TheTransport();
    if (!form.Settings.FTranscription || form.View.FTranscriptionPausing || !t.Playing() || t.Player.PlayPaused || t.Player.isChangedCassPos)
        return;
    // Seconds handed to the output device since it was (re)opened, at the rate it runs: what is
    // on its way to the loudspeaker (the output latency) is heard after the pause too, so the
    // segment ends when the handed audio reaches its length.
    const TWaveFormat &f = t.Player.Format;
    const int rate = t.Player.PlayRate ? t.Player.PlayRate : f.SampleRate;
    const double perSecond = static_cast<double>(f.BlockAlign()) * rate;
    if (perSecond <= 0)
        return;
    form.View.FTransCycle.Length = form.Settings.FTranscriptionLength;
    if (!form.View.FTransCycle.SegmentOver(static_cast<double>(t.Player.Device().RenderedBytes()) / perSecond))
        return;
    form.View.FTranscriptionPausing = true;
    if (!form.View.TranscriptionTimer) {
        form.View.TranscriptionTimer = new QTimer(&form);
        form.View.TranscriptionTimer->setObjectName(QStringLiteral("TranscriptionTimer"));
        form.View.TranscriptionTimer->setSingleShot(true);
        QObject::connect(form.View.TranscriptionTimer, &QTimer::timeout, &form, [&form] { form.TranscriptionTimerTimer(); });
    }
    form.View.TranscriptionTimer->setInterval(form.Settings.FTranscriptionPause * 1000);
    form.View.TranscriptionTimer->start();
    t.pauseButtonClick();
}

bool TranscriptionTakesPause(TKIVForm &form)
{
    if (!form.View.FTranscriptionPausing)
        return false;
    // The pause stays, but the timer no longer ends it.
    if (form.View.TranscriptionTimer)
        form.View.TranscriptionTimer->stop();
    form.View.FTranscriptionPausing = false;
    form.View.FTransCycle.CancelPause();
    // An ordinary pause now: the tray shows it as one.
    form.UpdateTrayIcon();
    return true;
}
