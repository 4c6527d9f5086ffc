#include "app/ModalBoxes.h"

#include <QApplication>
#include <QThread>
#include <QTimer>
#include <QWindow>

#include "KIVMainForm.h"
#include "app/ETPUnit1.h"
#include "skins/Skin.h"

void SetTopmostBand(QWidget &window, bool onTop)
{
    if (window.windowFlags().testFlag(Qt::WindowStaysOnTopHint) == onTop)
        return;
    // The window's own flags follow without re-creating it, and the window system is told
    // directly: a re-created window would lose its place and its handle.
    window.overrideWindowFlags(window.windowFlags().setFlag(Qt::WindowStaysOnTopHint, onTop));
    if (QWindow *handle = window.windowHandle())
        handle->setFlags(window.windowFlags());
}

int RunModalBox(TKIVForm &form, const std::function<int()> &run)
{
    form.Keys.FSkipNextKey = true;
    const bool onTop = form.OnTopSetting();
    if (onTop)
        SetTopmostBand(form, false);
    const int result = run();
    if (onTop)
        SetTopmostBand(form, true);
    return result;
}

void RunPositioner(TKIVForm &form, TETPForm &positioner)
{
    RunHoldingStill(form, [&form, &positioner] { RunModalBox(form, [&positioner] { return positioner.exec(); }); });
}

void RunHoldingStill(TKIVForm &form, const std::function<void()> &run)
{
    // The press that opened the window must not drag the main window.
    if (form.Panel.RbShapedForm1)
        form.Panel.RbShapedForm1->Moveable = false;
    run();
    if (!form.Window.MoveableTimer) {
        form.Window.MoveableTimer = new QTimer(&form);
        form.Window.MoveableTimer->setInterval(100);
        form.Window.MoveableTimer->setSingleShot(true);
        QObject::connect(form.Window.MoveableTimer, &QTimer::timeout, &form, &TKIVForm::MoveableTimerTimer);
    }
    form.Window.MoveableTimer->start();
}

bool ModalOrMenuOpen()
{
    // The program's own loop is the first level; every box, dialog and menu it runs with exec()
    // nests one more, whether or not it is a widget of this process.
    return QApplication::activeModalWidget() || QApplication::activePopupWidget() ||
           QThread::currentThread()->loopLevel() > 1;
}
