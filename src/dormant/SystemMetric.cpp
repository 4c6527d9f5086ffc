/*
 * Fills a record of display sizes from Qt, taking colour depth and work area from the primary
 * screen and most other sizes from the application style, with fixed numbers for the rest. Pairs
 * are stored as QPoint, x for the width and y for the height.
 */
#include "SystemMetric.h"

#include <QApplication>
#include <QFontMetrics>
#include <QScreen>
#include <QStyle>

#include <algorithm>

void TSystemMetric::Update()
{
    ColorDepth = MenuHeight = CaptionHeight = 0;
    // The style and font calls below belong to QApplication, so a console or plain QGuiApplication
    // program stops here.
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (!app)
        return;
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        // A depth of 32 bits reads as 1, as the system's own colour-depth routine answers.
        const int depth = screen->depth();
        // A depth of 16 gives 65536 and 24 gives 16777216; depths from 25 to 31 are held at 24.
        ColorDepth = depth >= 32 ? 1 : (1 << std::min(depth, 24));
        const QRect area = screen->availableGeometry();
        FullScreen = QPoint(area.width(), area.height());
    }
    const QStyle *style = QApplication::style();
    if (!style)
        return;
    const int frame = style->pixelMetric(QStyle::PM_DefaultFrameWidth);
    const int scroll = style->pixelMetric(QStyle::PM_ScrollBarExtent);
    const int icon = style->pixelMetric(QStyle::PM_LargeIconSize);
    const int title = style->pixelMetric(QStyle::PM_TitleBarHeight);
    // An item spacing of 6 and a font height of 15 give 6 + 15 + 4 = 25.
    MenuHeight = style->pixelMetric(QStyle::PM_MenuBarItemSpacing) + QFontMetrics(QApplication::font()).height() + 4;
    CaptionHeight = title;
    Border = QPoint(1, 1);
    Frame = QPoint(frame, frame);
    DlgFrame = QPoint(frame, frame);
    CaptionButton = QPoint(title, title);
    HScroll = QPoint(scroll, scroll);
    VScroll = QPoint(scroll, scroll);
    Thumb = QPoint(style->pixelMetric(QStyle::PM_ScrollBarSliderMin), style->pixelMetric(QStyle::PM_ScrollBarSliderMin));
    MinWindow = QPoint(112, 27);
    MinTrack = QPoint(112, 27);
    Cursor = QPoint(32, 32);
    Icon = QPoint(icon, icon);
    DoubleClick = QPoint(4, 4);
    // An icon size of 32 gives a spacing of 75.
    IconSpacing = QPoint(icon * 2 + 11, icon * 2 + 11);
}
