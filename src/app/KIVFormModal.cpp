// The main window around its modal boxes: a window that stays on top would cover the box it
// opened, so with OnTop "ON" it leaves the topmost band while the box is open; and the shaped
// window is held still while a window opened from a press on it is open.
#include "KIVMainForm.h"

#include <QTimer>
#include <QWindow>

#include "app/ETPUnit1.h"
#include "skins/Skin.h"

void TKIVForm::SetTopmostBand(bool onTop)
{
    if (windowFlags().testFlag(Qt::WindowStaysOnTopHint) == onTop)
        return;
    // The window's own flags follow without re-creating it, and the window system is told
    // directly: a re-created window would lose its place and its handle.
    overrideWindowFlags(windowFlags().setFlag(Qt::WindowStaysOnTopHint, onTop));
    if (QWindow *window = windowHandle())
        window->setFlags(windowFlags());
}

int TKIVForm::RunModalBox(const std::function<int()> &run)
{
    FSkipNextKey = true;
    const bool onTop = OnTopSetting();
    if (onTop)
        SetTopmostBand(false);
    const int result = run();
    if (onTop)
        SetTopmostBand(true);
    return result;
}

void TKIVForm::RunPositioner(TETPForm &form)
{
    RunHoldingStill([this, &form] { RunModalBox([&form] { return form.exec(); }); });
}

void TKIVForm::RunHoldingStill(const std::function<void()> &run)
{
    // The press that opened the window must not drag the main window.
    if (RbShapedForm1)
        RbShapedForm1->Moveable = false;
    run();
    if (!MoveableTimer) {
        MoveableTimer = new QTimer(this);
        MoveableTimer->setInterval(100);
        MoveableTimer->setSingleShot(true);
        connect(MoveableTimer, &QTimer::timeout, this, &TKIVForm::MoveableTimerTimer);
    }
    MoveableTimer->start();
}

void TKIVForm::MoveableTimerTimer()
{
    MoveableTimer->stop();
    if (RbShapedForm1)
        RbShapedForm1->Moveable = true;
}
