#include "xProcsDesktopCanvas.h"

#include <QGuiApplication>
#include <QScreen>

TDesktopCanvas::TDesktopCanvas()
{
    if (QScreen *screen = QGuiApplication::primaryScreen())
        FPicture = screen->grabWindow(0);
    if (!FPicture.isNull())
        FPainter.begin(&FPicture);
}

TDesktopCanvas::~TDesktopCanvas()
{
    // The painter lets go of the picture before the picture goes.
    if (FPainter.isActive())
        FPainter.end();
}
