// The audio editor's mouse: selecting on the ruler, dragging the markers and the window, the
// buttons, the popup menu with its double-click action, and the hints.
#include "app/AudioEditForm.h"

#include <QAction>
#include <QHelpEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>
#include <QToolTip>

#include <algorithm>

#include "app/AudioEditFormLayout.h"
#include "app/AudioEditHost.h"
#include "app/DblClickActionForm.h"
#include "recorder/LectureDocument.h"

namespace {

const char *const kHints[] = {"Rewind 5 sec (Alt+Up)", "Forward 5 sec (Alt+Down)", "Play (Enter, Space)",
                              "Stop (Enter, Space)", "Rewind (Up, Ctrl+Up)", "Forward (Down, Ctrl+Down)",
                              "Mark Begin Position (Ctrl+B)", "Mark End Position (Ctrl+E)", "Cut (Ctrl+X)",
                              "Undo (Ctrl+Z)", "OK"};

} // namespace

// ---- mouse ----

void TAudioEditForm::mousePressEvent(QMouseEvent *event)
{
    const QPoint p = event->position().toPoint();
    const bool left = event->button() == Qt::LeftButton;
    // A marker takes the press before the ruler under it.
    const QRect beginMarker(FModel.BeginMarkerLeft(), AudioEditLayout::MarkerTop, 15, 32), endMarker(FModel.EndMarkerLeft(), AudioEditLayout::MarkerTop, 15, 32);
    if (left && ((FModel.InIsMarked() && beginMarker.contains(p)) || (FModel.OutIsMarked() && endMarker.contains(p)))) {
        if (PlayingUnpaused())
            mRegPauseClick();
        FDraggingBegin = FModel.InIsMarked() && beginMarker.contains(p);
        FDraggingEnd = !FDraggingBegin;
        FGrabX = p.x() - (FDraggingBegin ? beginMarker.left() : endMarker.left());
        if (FDraggingBegin)
            FModel.SetInIsSelected(true);
        else
            FModel.SetOutIsSelected(true);
        FModel.Dragging = true;
        SetMainPosition(FModel.CurTime());
        Moved();
        return;
    }
    if (AudioEditLayout::RulerArea.contains(p)) {
        if (PlayingUnpaused())
            mRegPauseClick();
        // A press begins a selection of its own: no selection is being played any more.
        FPlaySelection = false;
        if (left) {
            FSelecting = true;
            StartSelection(p.x() - AudioEditModel::FRulerLeft);
            Moved();
        } else if (event->button() == Qt::RightButton) {
            PopupMenu1->popup(event->globalPosition().toPoint());
        }
        return;
    }
    const int region = RegionAt(p);
    if (left && region != rNone) {
        const bool still = !PlayingUnpaused();
        const bool ctrl = event->modifiers() & Qt::ControlModifier;
        switch (region) {
        case rIn:
        case rOut:
        case rPlay:
        case rPause:
            FPressed = region;
            break;
        case rRew:
        case rFF:
            if (still) {
                FPressed = region;
                const int sign = region == rRew ? -1 : 1;
                if (ctrl)
                    Step(0, sign * 1.0);
                else
                    Step(sign, 0);
            }
            break;
        case r5sMinus:
        case r5sPlus:
            if (still) {
                FPressed = region;
                Step(0, (region == r5sMinus ? -1 : 1) * (ctrl ? 10.0 : 5.0));
            }
            break;
        case rCut:
            if (still && FModel.AnyMarked())
                FPressed = region;
            break;
        case rUndoCut:
            if (still)
                FPressed = region;
            break;
        case rOk:
            FPressed = region;
            break;
        default:
            break;
        }
        update();
        return;
    }
    if (left) {
        FDraggingWindow = true;
        FDownX = p.x();
        FDownY = p.y();
    }
}

void TAudioEditForm::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint p = event->position().toPoint();
    const int hover = RegionAt(p) == rOk ? rOk : rNone;
    if (hover != FHover) {
        FHover = hover;
        update();
    }
    if (!(event->buttons() & Qt::LeftButton))
        return;
    if (FDraggingWindow) {
        move(pos() + QPoint(p.x() - FDownX, p.y() - FDownY));
        return;
    }
    if (FSelecting) {
        FModel.SetUserEndPos(std::clamp(p.x() - AudioEditModel::FRulerLeft, 0, AudioEditModel::FRulerWidth));
        Moved();
        return;
    }
    if (FDraggingBegin || FDraggingEnd) {
        const int left = p.x() - FGrabX;
        const double pps = FModel.PixelsPerSecond();
        if (FDraggingBegin) {
            const int l = std::clamp(left, AudioEditModel::FRulerLeft - 10, AudioEditModel::FRulerLeft - 10 + 387);
            const int pixel = l - AudioEditModel::FRulerLeft + 10;
            FModel.PlaceBegin(pixel, pps > 0 ? pixel / pps : 0);
        } else {
            const int l = std::clamp(left, AudioEditModel::FRulerLeft - 3, AudioEditModel::FRulerLeft + 387 - 4);
            const int pixel = l - AudioEditModel::FRulerLeft + 3;
            FModel.PlaceEnd(pixel, pps > 0 ? std::min(pixel / pps, FModel.TotalTime()) : 0);
        }
        SetMainPosition(FModel.CurTime());
        Moved();
    }
}

void TAudioEditForm::mouseReleaseEvent(QMouseEvent *event)
{
    const QPoint p = event->position().toPoint();
    if (event->button() != Qt::LeftButton)
        return;
    if (FDraggingWindow) {
        FDraggingWindow = false;
        return;
    }
    if (FDraggingBegin || FDraggingEnd) {
        FDraggingBegin = FDraggingEnd = false;
        FModel.Dragging = false;
        Moved();
        return;
    }
    if (FSelecting) {
        FSelecting = false;
        if (FPlaySelection && !FHost.Playing()) {
            FPlaySelection = false;
            FModel.SetUserEndPos(FModel.UserStartPos());
            PlaySelection1Click();
            return;
        }
        FModel.SetUserEndPos(std::clamp(p.x() - AudioEditModel::FRulerLeft, 0, AudioEditModel::FRulerWidth));
        FModel.FinishSelection();
        SetMainPosition(FModel.CurTime());
        AudioPosTimer->start();
        Moved();
        return;
    }
    const int pressed = FPressed;
    FPressed = rNone;
    update();
    if (pressed == rNone || RegionAt(p) != pressed)
        return;
    switch (pressed) {
    case rPlay:
        mRegPlayClick();
        break;
    case rPause:
        mRegPauseClick();
        break;
    case rIn:
        FModel.MarkBegin();
        Moved();
        break;
    case rOut:
        FModel.MarkEnd();
        Moved();
        break;
    case rCut:
        mRegCutClick();
        break;
    case rUndoCut:
        mRegUndoCutClick();
        break;
    case rOk:
        mRegOkClick();
        break;
    default:
        break;
    }
}

void TAudioEditForm::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (!AudioEditLayout::RulerArea.contains(event->position().toPoint())) {
        mousePressEvent(event);
        return;
    }
    if (FDoubleClickAction == 1) {
        FPlaySelection = true;
        FSelecting = true;
    } else if (FDoubleClickAction == 2) {
        FModel.ClearMarkers();
        Moved();
    }
}

void TAudioEditForm::PopupMenu1Popup()
{
    const bool still = !PlayingUnpaused();
    PlaySelection1->setEnabled(FModel.AnyMarked() && still);
    ClearBeginMarker1->setEnabled(FModel.InIsMarked());
    ClearEndMarker1->setEnabled(FModel.OutIsMarked());
    ClearMarkers1->setEnabled(FModel.AnyMarked());
    ActivateBeginMarker1->setEnabled(FModel.InIsMarked() && !FModel.InIsSelected() && still);
    ActivateEndMarker1->setEnabled(FModel.OutIsMarked() && !FModel.OutIsSelected() && still);
    DeselectMarker1->setEnabled(FModel.InIsSelected() || FModel.OutIsSelected());
    PopupMenu1->setDefaultAction(FDoubleClickAction == 1 ? PlaySelection1
                                 : FDoubleClickAction == 2 ? ClearMarkers1
                                                           : nullptr);
}

void TAudioEditForm::DoubleClickAction1Click()
{
    TDblClickActionForm form(this);
    form.SetAction(FDoubleClickAction);
    if (form.exec() == QDialog::Accepted)
        FDoubleClickAction = form.Action();
}

bool TAudioEditForm::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const QPoint p = help->pos();
        QString hint;
        if (FModel.InIsMarked() && QRect(FModel.BeginMarkerLeft(), AudioEditLayout::MarkerTop, 15, 32).contains(p))
            hint = QStringLiteral("Select Begin marker (Alt+B)");
        else if (FModel.OutIsMarked() && QRect(FModel.EndMarkerLeft(), AudioEditLayout::MarkerTop, 15, 32).contains(p))
            hint = QStringLiteral("Select End marker (Alt+E)");
        else if (const int r = RegionAt(p); r != rNone && r != rOk)
            hint = QString::fromLatin1(kHints[r]);
        if (hint.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), hint, this);
        return true;
    }
    if (event->type() == QEvent::Leave && FHover != rNone) {
        // The OK button's lit look lasts only while the mouse is over it.
        FHover = rNone;
        update();
    }
    return QDialog::event(event);
}
