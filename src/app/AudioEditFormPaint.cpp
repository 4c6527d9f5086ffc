// The audio editor shown and hidden (the main window's position and auto-rewind kept and given
// back) and its painting: the skin, the pressed buttons, the ruler, the markers and the mark.
#include "app/AudioEditForm.h"

#include <QPainter>
#include <QTimer>

#include "app/AudioEditFormLayout.h"
#include "app/AudioEditHost.h"
#include "app/AudioEditSkin.h"
#include "recorder/LectureDocument.h"

// ---- showing and painting ----

void TAudioEditForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FSavedCurrentPos = FHost.Document().GetCurrentPos();
    FShowAutoRewind = FHost.AutoRewind();
    FModel.SetCurTime(MainPositionTime());
    AudioPosTimer->start();
    Moved();
    setFocus();
}

void TAudioEditForm::hideEvent(QHideEvent *event)
{
    AudioPosTimer->stop();
    FHost.SetAutoRewind(FShowAutoRewind);
    if (FHost.Playing())
        FHost.Stop();
    LectureDocument &doc = FHost.Document();
    if (FCutDone) {
        doc.SetCurrentPos(doc.GetMessageStart());
        doc.SetModified(true);
    } else {
        doc.SetCurrentPos(FSavedCurrentPos);
    }
    QDialog::hideEvent(event);
}

void TAudioEditForm::DrawButtonLook(QPainter &p, int region)
{
    const QRect box = RegionRect(region);
    const QImage &look = FPictures.Pressed[static_cast<size_t>(region)];
    if (look.isNull()) {
        // Without its picture the button is darkened when pressed and lightened under the mouse.
        const bool lit = region == rOk && FPressed != rOk;
        p.fillRect(box.adjusted(1, 1, -1, -1), lit ? QColor(255, 255, 255, 50) : QColor(0, 0, 0, 90));
        return;
    }
    // In the translucent window the picture replaces the skin there, its alpha included.
    if (FLayered)
        p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(box.topLeft(), look);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void TAudioEditForm::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (FLayered) {
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(0, 0, FSkin);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    } else if (!FSkin.isNull()) {
        p.drawImage(0, 0, FSkin);
    } else {
        // No skin picture: plain drawing of the same controls.
        p.fillRect(rect(), QColor(52, 64, 80));
        p.setPen(QColor(200, 210, 220));
        static const char *const captions[] = {"-5", "+5", "play", "stop", "rew", "fwd", "IN", "OUT", "CUT", "UNDO", "OK"};
        for (int r = 0; r < rCount; ++r) {
            const QRect box = RegionRect(r).adjusted(1, 1, -2, -2);
            p.drawRect(box);
            p.drawText(box, Qt::AlignCenter, QString::fromLatin1(captions[r]));
        }
    }
    // A pressed button shows its pressed picture; the OK button its lit one under the mouse.
    if (FPressed != rNone)
        DrawButtonLook(p, FPressed);
    if (FHover == rOk && FPressed != rOk)
        DrawButtonLook(p, rOk);
    // Ruler and bar: the selected picture's columns between the markers over the unselected bar.
    p.drawImage(AudioEditModel::FRulerLeft, AudioEditLayout::RulerTop, AudioEditSkin::Ruler(FModel.TotalTime()));
    const bool marked = FModel.AnyMarked();
    QImage bar = AudioEditSkin::Bar(FPictures, marked ? FModel.BeginPixel() : 0, marked ? FModel.EndPixel() : 0);
    if (FLayered) {
        bar = AudioEditSkin::WithSkinAlpha(bar, FSkin, AudioEditModel::FRulerLeft, AudioEditModel::FBarTop);
        p.setCompositionMode(QPainter::CompositionMode_Source);
    }
    p.drawImage(AudioEditModel::FRulerLeft, AudioEditModel::FBarTop, bar);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // Markers stand one pixel above their controls' row, as the position mark does.
    const int lift = FRegion.isEmpty() || FLayered ? 1 : 0;
    if (FModel.InIsMarked())
        p.drawImage(FModel.BeginMarkerLeft(), AudioEditLayout::MarkerTop - lift, AudioEditSkin::Marker(true, FModel.InIsSelected()));
    if (FModel.OutIsMarked())
        p.drawImage(FModel.EndMarkerLeft(), AudioEditLayout::MarkerTop - lift, AudioEditSkin::Marker(false, FModel.OutIsSelected()));
    if (FMarkVisible) {
        const int top = AudioEditLayout::MarkTop - 1;
        p.setPen(QColor(170, 12, 15));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRect(AudioEditModel::FRulerLeft + FModel.CurPos(), top, FModel.MarkWidth() - 1, AudioEditLayout::MarkHeight - 1));
    }
}
