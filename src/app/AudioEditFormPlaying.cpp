// The audio editor's playing: from the position or the selection, the stop, and the timer that
// follows the transport (and blinks the position mark while nothing plays).
#include "app/AudioEditForm.h"

#include <QLineEdit>
#include <QTimer>

#include <cmath>

#include "app/AudioEditHost.h"
#include "recorder/LectureDocument.h"

// ---- playing ----

void TAudioEditForm::PlayFrom(double time)
{
    FPlayStartTime = time;
    SetMainPosition(time);
    FModel.SetUserStartPos(FModel.CurPos());
    FModel.FinishSelection();
    AudioPosTimer->setInterval(50);
    AudioPosTimer->start();
    FHost.Play();
    Moved();
}

void TAudioEditForm::mRegPlayClick()
{
    if (PlayingUnpaused())
        return;
    LectureDocument &doc = FHost.Document();
    if (doc.GetCurrentPos() >= doc.GetMessageEnd() || FModel.CurTime() >= FModel.TotalTime())
        FModel.SetCurTime(0);
    PlayFrom(FModel.CurTime());
}

void TAudioEditForm::PlaySelection1Click()
{
    if (!FModel.AnyMarked() || PlayingUnpaused())
        return;
    FPlaySelection = true;
    const double begin = FModel.InIsMarked() ? FModel.BeginTime() : 0;
    FModel.SetCurTime(begin);
    PlayFrom(begin);
}

void TAudioEditForm::mRegPauseClick()
{
    AudioPosTimer->setInterval(500);
    FPlaySelection = false;
    if (FHost.Playing())
        FHost.Stop();
    // Without a known byte rate the edit's time is the best the editor has.
    FModel.SetCurTime(OggRateUnknown() ? AudioEditTime::Parse(mskEdPosition->text().toStdString())
                                       : MainPositionTime());
    Moved();
}

void TAudioEditForm::AudioPosTimerTimer()
{
    if (FPendingAction != 0 && !FHost.DecodeOpen()) {
        const int action = FPendingAction;
        FPendingAction = 0;
        if (action == 1)
            RunCut();
        else
            RunUndo();
    }
    if (!FHost.Playing() || FHost.PlayPaused()) {
        // Playing a selection ends with the transport, also when it ran out by itself at the
        // section's end; a drag on the ruler then selects again. A double click whose action is
        // Play sets it before its mouse-up starts playing.
        if (!FHost.Playing() && !FSelecting)
            FPlaySelection = false;
        AudioPosTimer->setInterval(500);
        FMarkVisible = !FMarkVisible;
        RewindMainFromEnd();
        update();
        return;
    }
    LectureDocument &doc = FHost.Document();
    if (doc.GetMessageEnd() <= doc.GetMessageStart()) {
        done(mrSectionGone);
        return;
    }
    if (OggRateUnknown()) {
        // The position's share of the section's bytes, on the ruler.
        const int64_t span = doc.GetMessageEnd() - doc.GetMessageStart();
        const auto pixel = static_cast<int>(std::trunc(static_cast<double>(doc.GetCurrentPos()) *
                                                       AudioEditModel::FRulerWidth / static_cast<double>(span)));
        if (!FModel.SetCurPos(pixel)) {
            done(mrSectionGone);
            return;
        }
    } else {
        FModel.SetCurTime(MainPositionTime());
    }
    AudioPosTimer->setInterval(50);
    if (FPlaySelection && FModel.CurTime() >= FModel.EndTime()) {
        AudioPosTimer->setInterval(500);
        const double end = FModel.EndTime();
        mRegPauseClick();
        FModel.SetCurTime(end);
        if (FModel.OutIsMarked())
            FModel.SetOutIsSelected(true);
    }
    FMarkVisible = true;
    Moved();
}
