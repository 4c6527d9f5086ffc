#pragma once
// A canvas over the screen. Programs cannot draw on the desktop itself here, so the canvas holds a
// picture of the primary screen taken when it is made: reading its pixels reads the screen as it
// was, and drawing changes only the picture. Without a screen the picture is empty and the painter
// inactive.
#include <QPainter>
#include <QPixmap>

class TDesktopCanvas {
public:
    TDesktopCanvas();
    ~TDesktopCanvas();
    TDesktopCanvas(const TDesktopCanvas &) = delete;
    TDesktopCanvas &operator=(const TDesktopCanvas &) = delete;

    // The painter that draws on the picture (the canvas handle).
    QPainter &Canvas() { return FPainter; }
    const QPixmap &Picture() const { return FPicture; }

private:
    QPixmap FPicture;
    QPainter FPainter;
};
