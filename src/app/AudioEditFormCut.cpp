// The audio editor's cut and undo of a range of the section, PCM or compressed, and what the
// editor shows after either.
#include "app/AudioEditForm.h"

#include <QTimer>

#include <algorithm>

#include "app/AudioEditHost.h"
#include "conversion/MvOggVorbis.h"
#include "platform/Dialogs.h"
#include "platform/UserInterface.h"
#include "recorder/AudioEditOggCut.h"
#include "recorder/AudioEditPcmCut.h"
#include "recorder/LectureDocument.h"

// ---- cut and undo ----

void TAudioEditForm::ShowError(const std::string &text)
{
    Dialogs::MessageBox(this, QString::fromStdString(text), QStringLiteral("Quorvel - Audio Editor"), mbOK,
                        TMsgDlgType::mtError);
}

void TAudioEditForm::mRegCutClick()
{
    if (!FModel.AnyMarked() || PlayingUnpaused())
        return;
    if (FHost.Playing())
        mRegPauseClick();
    if (FHost.DecodeOpen()) {
        FPendingAction = 1;
        AudioPosTimer->start();
        return;
    }
    RunCut();
}

void TAudioEditForm::mRegUndoCutClick()
{
    if (PlayingUnpaused())
        return;
    if (FHost.Playing())
        mRegPauseClick();
    if (FHost.DecodeOpen()) {
        FPendingAction = 2;
        AudioPosTimer->start();
        return;
    }
    RunUndo();
}

void TAudioEditForm::AfterEdit(double positionTime)
{
    LectureDocument &doc = FHost.Document();
    doc.FVorbisRawBytesStale = true;
    FHost.SectionChanged();
    const double total = SectionSeconds();
    FModel.AfterCut(total, positionTime);
    SetMainPosition(FModel.CurTime());
    Moved();
}

void TAudioEditForm::RunCut()
{
    LectureDocument &doc = FHost.Document();
    const double begin = FModel.InIsMarked() ? FModel.BeginTime() : 0;
    const double end = FModel.OutIsMarked() ? FModel.EndTime() : FModel.TotalTime();
    doc.CloseCassetteStream();
    TEditResult result = TEditResult::Nothing;
    std::string error;
    if (FIsOgg) {
        if (!(std::max(begin, end) > std::min(begin, end)))
            return;
        auto progress = UserInterface::Current()->MakeProgress(this);
        // "Cutting..." from the first split on, in the blue of the jobs on compressed audio.
        progress->SetColour(ProgressBlue);
        bool begun = false;
        const int64_t size = doc.GetMessageEnd();
        MvOggVorbis1->OnSplitBegin = [&](void *, int64_t) {
            if (!begun)
                progress->Begin("Cutting...", std::max<int64_t>(1, size));
            begun = true;
        };
        MvOggVorbis1->OnProgress = [&](void *, int64_t position) {
            if (begun)
                progress->SetPosition(position);
        };
        result = FOggCut->Cut(begin, end, *MvOggVorbis1);
        MvOggVorbis1->OnProgress = nullptr;
        MvOggVorbis1->OnSplitBegin = nullptr;
        if (begun)
            progress->End();
        error = FOggCut->Error();
        if (result == TEditResult::Done)
            doc.SetMessageEnd(FOggCut->NewSize());
    } else {
        const auto range = AudioEditBytes::PcmCutRange(doc.GetMessageStart(), doc.GetMessageEnd(), begin, end,
                                                        doc.FSampleRate, doc.CassChannels, doc.CassBits);
        if (range.Empty())
            return;
        auto progress = UserInterface::Current()->MakeProgress(this);
        result = FPcmCut->Cut(range.Start, range.End, progress.get());
        error = FPcmCut->Error();
        if (result == TEditResult::Done)
            doc.SetMessageEnd(doc.GetMessageEnd() - (range.End - range.Start));
    }
    if (result == TEditResult::NoRoom || result == TEditResult::Failed) {
        ShowError(error);
        return;
    }
    if (result != TEditResult::Done)
        return;
    FCutDone = true;
    FSavedBeginPixel = FModel.InIsMarked() ? FModel.BeginPixel() : 0;
    FSavedEndPixel = FModel.OutIsMarked() ? FModel.EndPixel() : AudioEditModel::FRulerWidth;
    FSavedBeginTime = begin;
    FSavedEndTime = end;
    AfterEdit(begin);
}

void TAudioEditForm::RunUndo()
{
    LectureDocument &doc = FHost.Document();
    if (!FCutDone)
        return;
    doc.CloseCassetteStream();
    TEditResult result = TEditResult::Nothing;
    std::string error;
    if (FIsOgg) {
        result = FOggCut->Undo();
        error = FOggCut->Error();
        if (result == TEditResult::Done)
            doc.SetMessageEnd(FOggCut->NewSize());
    } else {
        const int64_t length = FPcmCut->UndoLength();
        auto progress = UserInterface::Current()->MakeProgress(this);
        result = FPcmCut->Undo(progress.get());
        error = FPcmCut->Error();
        if (result == TEditResult::Done)
            doc.SetMessageEnd(doc.GetMessageEnd() + length);
    }
    if (result == TEditResult::NoRoom || result == TEditResult::Failed) {
        ShowError(error);
        return;
    }
    if (result != TEditResult::Done)
        return;
    AfterEdit(FSavedBeginTime);
    if (FSavedEndPixel - FSavedBeginPixel > 2) {
        FModel.PlaceBegin(FSavedBeginPixel, FSavedBeginTime);
        FModel.PlaceEnd(FSavedEndPixel, FSavedEndTime);
        FModel.SetInIsSelected(true);
    }
    Moved();
}
