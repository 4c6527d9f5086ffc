/*
 * Builds the widgets of the skinned panel as children of the window passed in and gives them the
 * object names by which other code looks them up. Create stores pointers to the background,
 * buttons, logo, ticker and section label; the remaining controls have no field and can be reached
 * only by name. It positions nothing and reads no skin file, so a skin has to be loaded
 * afterwards. It must run once per window, since a second run would add another set of children
 * with the same names.
 */
#include "ControlPanel.h"

#include <QImage>
#include <QPainter>
#include <algorithm>

#include "skins/LevelDisplay.h"
#include "skins/Marquee.h"
#include "skins/ProControls.h"
#include "skins/Skin.h"
#include "skins/SkinFiles.h"
#include "skins/VolumeGauge.h"

namespace {

// The transcription mark: a small framed "T" beside the section counter.
QImage transcriptionMark()
{
    // An alpha format with a transparent fill lets whatever lies behind the mark show between its
    // strokes.
    QImage image(14, 14, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    const QColor ink(255, 200, 60);
    painter.setPen(ink);
    // With a one-pixel pen drawRect covers one pixel more than its size, so 13 reaches columns and
    // rows 0 to 13, the whole 14-pixel image.
    painter.drawRect(0, 0, 13, 13);
    // The bar fills columns 3 to 10 and the stem columns 6 and 7, which leaves three columns of
    // bar on either side.
    painter.fillRect(3, 3, 8, 2, ink);
    painter.fillRect(6, 5, 2, 6, ink);
    return image;
}

} // namespace

// The window owns the widgets through Qt's parent link, so the pointers kept here must not be
// deleted separately or used after the window is gone.
void TControlPanel::Create(QWidget *window, int tickerSpeed, int tickerDirection)
{
    RbShapedForm1 = new TSkin(window);
    RbShapedForm1->setObjectName(QStringLiteral("RbShapedForm1"));
    RbShapedForm1->Moveable = true;
    RbShapedForm1->CalculateRegion = false;
    RbShapedForm1->lower(); // under every other control of the window
    // The copy checks no bounds: RegPoints must have room for all of DefaultWindowOutline.
    std::copy(DefaultWindowOutline.begin(), DefaultWindowOutline.end(), RbShapedForm1->RegPoints.begin());
    RbShapedForm1->SetRegPointsCount(DefaultOutlinePointCount);

    // Each row ties a field's address to its object name. ShowButtonPicture turns that name into a
    // picture path, so a misspelt name gives the wrong picture, and a field without a row stays
    // null.
    const std::pair<TProImage **, const char *> buttons[] = {
        {&norButton, "norButton"}, {&vorButton, "vorButton"}, {&PauseButton, "PauseButton"},
        {&playButton, "playButton"}, {&recButton, "recButton"}, {&stopButton, "stopButton"},
        {&moreButton, "moreButton"}, {&rewSButton, "rewSButton"}, {&rewButton, "rewButton"},
        {&forwButton, "forwButton"}, {&forwEButton, "forwEButton"}, {&exitButton, "exitButton"},
        {&VolPlusButton, "VolPlusButton"}, {&VolMinusButton, "VolMinusButton"}, {&delButton, "delButton"},
        {&fileButton, "fileButton"}, {&editButton, "editButton"}, {&optionsButton, "optionsButton"},
        {&helpButton, "helpButton"}, {&saveButton, "saveButton"}, {&printButton, "printButton"},
        {&sendButton, "sendButton"}, {&boldButton, "boldButton"}, {&italicButton, "italicButton"},
        {&underlineButton, "underlineButton"}, {&leftButton, "leftButton"}, {&centerButton, "centerButton"},
        {&rightButton, "rightButton"}};
    for (const auto &[field, name] : buttons) {
        *field = new TProImage(window);
        (*field)->setObjectName(QLatin1String(name));
        (*field)->SetAutoSize(true);
        (*field)->setCursor(Qt::PointingHandCursor);
    }
    UserBMP = new TProImage(window);
    UserBMP->setObjectName(QStringLiteral("UserBMP"));
    UserBMP->setCursor(Qt::PointingHandCursor);

    mname = new TMarquee(window);
    mname->setObjectName(QStringLiteral("mname"));
    // Settings may hold any integer, so both are clamped before the cast: 7 becomes 2 and -1
    // becomes 0. The ticker is not started here; that takes SetActive.
    mname->SetSpeed(static_cast<TSpeed>(std::clamp(tickerSpeed, 0, 2)));
    mname->Direction = static_cast<TTickerDirection>(std::clamp(tickerDirection, 0, 2));

    message = new TProLabel(window);
    message->setObjectName(QStringLiteral("message"));
    message->SetAutoSize(false);
    message->SetAlignment(taCenter);
    message->SetTransparent(true);
    message->SetCaption(QStringLiteral("0 / 0"));
    message->setToolTip(QStringLiteral("Direct Section Selector"));

    auto *count = new TProLabel(window);
    count->setObjectName(QStringLiteral("Count"));
    count->SetAutoSize(false);
    count->SetAlignment(taCenter);
    count->SetTransparent(true);
    count->SetCaption(QStringLiteral("00:00 / 00:00"));
    count->setCursor(Qt::PointingHandCursor);

    auto *gauge = new VolumeGauge(window);
    gauge->setObjectName(QStringLiteral("CGauge1"));
    gauge->MaxValue = 0xFFFF;

    auto *levels = new LevelDisplay(window);
    levels->setObjectName(QStringLiteral("PaintBox1"));
    auto *centreLine = new QWidget(window);
    centreLine->setObjectName(QStringLiteral("Shape2"));

    auto *mark = new TProImage(window);
    mark->setObjectName(QStringLiteral("TransMarkImage"));
    mark->SetAutoSize(true);
    // This picture is drawn in code, so the mark has an image before any skin is loaded; it starts
    // hidden.
    mark->Picture().SetImage(transcriptionMark());
    mark->setVisible(false);
}
