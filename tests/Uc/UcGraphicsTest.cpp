/*
 * Draws wide text on an off-screen image and saves and loads pictures, checking the results by pen
 * position, pixel colour and files on disk. The canvas draws through a painter the test owns, so a
 * brush set on the painter takes effect in the canvas. The picture test works in a temporary
 * folder and counts the files left there.
 */
#include "Components/Uc/UcGraphics.h"
#include "Components/Uc/UcSysUtils.h"
#include "fakes/TempDir.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <gtest/gtest.h>

TEST(UcGraphics, TextOutMovesThePenAndRightToLeftShiftsTheText)
{
    QImage image(400, 60, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    TUcCanvas canvas(&painter);
    int changes = 0;
    canvas.OnChange = [&] { ++changes; };
    const WideString text = QStringToWide(QStringLiteral("\u041f\u0440\u0438\u0432\u0435\u0442 \u4f60\u597d"));
    const int width = WideCanvasTextWidth(canvas, text);
    // With a width of 0 the pen checks below could not tell a moved pen from one left at the
    // start.
    ASSERT_GT(width, 0);
    WideCanvasTextOut(canvas, 10, 5, text);
    EXPECT_EQ(canvas.PenPos, QPoint(10 + width, 5));
    // Empty text still places the pen, moving it back to the start point because its width is 0.
    WideCanvasTextOut(canvas, 10, 5, WideString());
    EXPECT_EQ(canvas.PenPos, QPoint(10, 5));
    EXPECT_EQ(WideDCTextExtent(painter.font(), WideString()), QSize(0, 0));
    canvas.RightToLeft = true;
    WideCanvasTextOut(canvas, 10, 5, text);
    // Right-to-left text starts width + 1 further right and the pen then advances by the width:
    // with a width of 50 it ends at 10 + 51 + 50 = 111.
    EXPECT_EQ(canvas.PenPos, QPoint(10 + 2 * width + 1, 5));
    // Each of the three text calls reports one change, the empty one included; measuring reports
    // none.
    EXPECT_EQ(changes, 3);
}

TEST(UcGraphics, TextRectFillsOnlyWithASolidBrush)
{
    QImage image(100, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    TUcCanvas canvas(&painter);
    painter.setBrush(Qt::NoBrush);
    // The text is empty, so only a fill could change the pixel checked next.
    WideCanvasTextRect(canvas, QRect(0, 0, 50, 40), 0, 0, WideString());
    EXPECT_EQ(image.pixel(40, 30), qRgb(255, 255, 255));
    painter.setBrush(Qt::black);
    WideCanvasTextRect(canvas, QRect(0, 0, 50, 40), 0, 0, QStringToWide(QStringLiteral("x")));
    painter.end();
    EXPECT_EQ(image.pixel(40, 30), qRgb(0, 0, 0));  // inside the rectangle, away from the text
    EXPECT_EQ(image.pixel(70, 30), qRgb(255, 255, 255));  // outside it
}

TEST(UcGraphics, PicturesKeepWideNamesAndAFailedSaveKeepsTheTarget)
{
    TempDir dir;
    const WideString name = QStringToWide(QString::fromStdString(dir.path()) + QStringLiteral("/\u0444\u043e\u0442\u043e \u5199\u771f.png"));
    TUcPicture picture;
    picture.Graphic = QImage(8, 4, QImage::Format_RGB32);
    picture.Graphic.fill(Qt::red);
    picture.SaveToFile(name);
    TUcPicture back;
    back.LoadFromFile(name);
    EXPECT_EQ(back.Graphic.size(), QSize(8, 4));
    // Saving into a folder that does not exist fails and leaves nothing behind.
    EXPECT_ANY_THROW(picture.SaveToFile(QStringToWide(QString::fromStdString(dir.path()) + "/none/x.png")));
    EXPECT_THROW(back.LoadFromFile(QStringToWide(QString::fromStdString(dir.file("missing.png")))), EUcGeneralError);
    // Only the first picture may be in the folder: neither the failed save nor the failed load
    // adds a file.
    EXPECT_EQ(QDir(QString::fromStdString(dir.path())).entryList(QDir::Files).size(), 1);
}
