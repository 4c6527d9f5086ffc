#include "app/WindowDiskWait.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <utility>

WindowDiskWait::WindowDiskWait(bool &busy, std::function<bool()> available)
    : FBusy(busy), FAvailable(std::move(available))
{
    FPrevious = BackgroundSync::SetWindowWait(this);
}

WindowDiskWait::~WindowDiskWait() { BackgroundSync::SetWindowWait(FPrevious); }

bool WindowDiskWait::Available() { return QCoreApplication::instance() && FAvailable(); }

void WindowDiskWait::Until(const std::function<bool()> &finished)
{
    // Input is left queued, and whatever runs meanwhile finds the document busy: the command's
    // own state stays as it is until the sync has ended.
    const bool wasBusy = std::exchange(FBusy, true);
    while (!finished())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents);
    FBusy = wasBusy;
}

void WindowDiskWait::Wake()
{
    // Any event wakes the loop of Until, which then looks at finished() again.
    if (QCoreApplication *app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, [] {}, Qt::QueuedConnection);
}
