// The audio editor's keys: the short cuts the main window routes here, the steps and the keyboard
// selection, and the position field.
#include "app/AudioEditForm.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>

#include <algorithm>
#include <iterator>

#include "app/AudioEditHost.h"
#include "recorder/LectureDocument.h"

// ---- keys ----

bool TAudioEditForm::ShortCut(int key, Qt::KeyboardModifiers modifiers)
{
    const bool ctrl = modifiers & Qt::ControlModifier, alt = modifiers & Qt::AltModifier;
    if (ctrl && !alt && key == Qt::Key_B) {
        FModel.MarkBegin();
    } else if (ctrl && !alt && key == Qt::Key_E) {
        FModel.MarkEnd();
    } else if (alt && !ctrl && key == Qt::Key_B) {
        if (PlayingUnpaused())
            return true;
        FModel.SetInIsSelected(true);
    } else if (alt && !ctrl && key == Qt::Key_E) {
        if (PlayingUnpaused())
            return true;
        FModel.SetOutIsSelected(true);
    } else if (key == Qt::Key_Backspace && !ctrl && !alt) {
        if (FHost.Playing())
            mRegPauseClick();
        FModel.SetCurTime(FPlayStartTime);
        SetMainPosition(FModel.CurTime());
    } else if (ctrl && !alt && key == Qt::Key_X) {
        mRegCutClick();
    } else if (ctrl && !alt && key == Qt::Key_Z) {
        mRegUndoCutClick();
    } else {
        return false;
    }
    Moved();
    return true;
}

void TAudioEditForm::Step(int pixels, double seconds)
{
    if (pixels != 0)
        FModel.StepPixels(pixels);
    else
        FModel.StepSeconds(seconds);
    SetMainPosition(FModel.CurTime());
    Moved();
}

void TAudioEditForm::KeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    const bool shift = modifiers & Qt::ShiftModifier, ctrl = modifiers & Qt::ControlModifier,
               alt = modifiers & Qt::AltModifier;
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
        if (PlayingUnpaused())
            mRegPauseClick();
        else
            mRegPlayClick();
        return;
    }
    if (PlayingUnpaused())
        return;
    switch (key) {
    case Qt::Key_Escape:
        FModel.DeselectMarkers();
        Moved();
        return;
    case Qt::Key_Shift:
        StartKeyboardSelection();
        return;
    case Qt::Key_Up:
    case Qt::Key_Down: {
        const int sign = key == Qt::Key_Up ? -1 : 1;
        if (shift) {
            StartKeyboardSelection();
            FModel.SetUserEndPos(FModel.UserEndPos() + sign);
            Moved();
        } else if (ctrl && alt) {
            Step(0, sign * 10.0);
        } else if (alt) {
            Step(0, sign * 5.0);
        } else if (ctrl) {
            Step(0, sign * 1.0);
        } else {
            Step(sign, 0);
        }
        return;
    }
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        if (shift) {
            StartKeyboardSelection();
            FModel.SetUserEndPos(key == Qt::Key_PageUp ? 0 : AudioEditModel::FRulerWidth);
            Moved();
        } else {
            FModel.GoToTime(key == Qt::Key_PageUp ? 0 : FModel.TotalTime());
            SetMainPosition(FModel.CurTime());
            Moved();
        }
        return;
    default:
        return;
    }
}

// A selection begins at a pixel: the position mark stops blinking and stays shown until the
// selection is finished, with the mouse or with the keys.
void TAudioEditForm::StartSelection(int pixel)
{
    FModel.SetUserStartPos(pixel);
    AudioPosTimer->stop();
    FMarkVisible = true;
}

// Shift, or Shift with an arrow or Page Up/Down, begins a selection at the position.
void TAudioEditForm::StartKeyboardSelection()
{
    if (FKeyboardSelecting)
        return;
    FKeyboardSelecting = true;
    StartSelection(FModel.CurPos());
}

void TAudioEditForm::FinishKeyboardSelection()
{
    if (!FKeyboardSelecting)
        return;
    FKeyboardSelecting = false;
    if (PlayingUnpaused())
        return;
    FModel.FinishSelection();
    SetMainPosition(FModel.CurTime());
    AudioPosTimer->start();
    Moved();
}

void TAudioEditForm::keyPressEvent(QKeyEvent *event)
{
    if (ShortCut(event->key(), event->modifiers()))
        return;
    KeyDown(event->key(), event->modifiers());
}

void TAudioEditForm::keyReleaseEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Shift && !event->isAutoRepeat())
        FinishKeyboardSelection();
}

void TAudioEditForm::EditKeyUp(int key)
{
    FTyping = false;
    const std::string text = mskEdPosition->text().toStdString();
    static const int navigation[] = {Qt::Key_PageUp, Qt::Key_PageDown, Qt::Key_End,  Qt::Key_Home,
                                     Qt::Key_Left,   Qt::Key_Right,    Qt::Key_Up,   Qt::Key_Down};
    if (text == FEditTextBefore || PlayingUnpaused() || std::find(std::begin(navigation), std::end(navigation), key) != std::end(navigation))
        return;
    FModel.GoToTime(std::min(AudioEditTime::Parse(text), FModel.TotalTime()));
    SetMainPosition(FModel.CurTime());
    const int caret = mskEdPosition->cursorPosition();
    FTyping = true;
    update();
    FTyping = false;
    mskEdPosition->setCursorPosition(caret);
}

bool TAudioEditForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == mskEdPosition) {
        if (event->type() == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(event);
            FEditTextBefore = mskEdPosition->text().toStdString();
            if (ShortCut(key->key(), key->modifiers()))
                return true;
            switch (key->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
            case Qt::Key_Space:
            case Qt::Key_Escape:
            case Qt::Key_Up:
            case Qt::Key_Down:
            case Qt::Key_PageUp:
            case Qt::Key_PageDown:
            case Qt::Key_Shift:
                KeyDown(key->key(), key->modifiers());
                return true;
            default:
                FTyping = true;
                return false;
            }
        }
        if (event->type() == QEvent::KeyRelease) {
            auto *key = static_cast<QKeyEvent *>(event);
            if (key->key() == Qt::Key_Shift) {
                FinishKeyboardSelection();
                return true;
            }
            if (!key->isAutoRepeat())
                EditKeyUp(key->key());
        }
    }
    return QDialog::eventFilter(watched, event);
}
