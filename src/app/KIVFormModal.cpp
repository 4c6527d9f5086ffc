// The shaped window is movable again a moment after a window opened from a press on it closed
// (app/ModalBoxes.cpp holds the window still and runs the boxes).
#include "KIVMainForm.h"

#include <QTimer>

#include "skins/Skin.h"

void TKIVForm::MoveableTimerTimer()
{
    Window.MoveableTimer->stop();
    if (Panel.RbShapedForm1)
        Panel.RbShapedForm1->Moveable = true;
}
