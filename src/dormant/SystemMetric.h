#pragma once
// A record of the system's metrics (colour depth, menu and caption heights, frame, scroll bar,
// icon and similar sizes), read from the screen and style when a GUI application exists.
#include <QPoint>

class TSystemMetric {
public:
    TSystemMetric() { Update(); }
    // Reads every field anew; without a GUI application every field is 0.
    void Update();

    int ColorDepth = 0;
    int MenuHeight = 0;
    int CaptionHeight = 0;
    QPoint Border, Frame, DlgFrame, CaptionButton, HScroll, VScroll, Thumb, FullScreen, MinWindow, MinTrack,
        Cursor, Icon, DoubleClick, IconSpacing;
};
