// The slider and the spin edit: value arithmetic, keyboard, mouse and repeat timing, offscreen.
#include "controls/LrSlider.h"
#include "controls/LrSpinEdit.h"

#include "fakes/ScriptedDialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QWheelEvent>

namespace {

void key(QWidget &w, int k, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString &text = {})
{
    QKeyEvent e(QEvent::KeyPress, k, modifiers, text);
    QApplication::sendEvent(&w, &e);
}

void mouse(QWidget &w, QEvent::Type type, QPoint p, Qt::MouseButton button = Qt::LeftButton)
{
    QMouseEvent e(type, p, w.mapToGlobal(p), button, type == QEvent::MouseButtonRelease ? Qt::NoButton : button,
                  Qt::NoModifier);
    QApplication::sendEvent(&w, &e);
}

} // namespace

TEST(Slider, SetValueClampsAndFiresOnlyOnChange)
{
    TLrSlider slider;
    slider.SetRange(0, 10);
    slider.SetIncrement(1);
    int changes = 0;
    slider.OnChange = [&](TLrCustomSlider *) { ++changes; };
    slider.SetValue(12);
    EXPECT_EQ(slider.GetValue(), 10);
    EXPECT_EQ(changes, 1);
    slider.SetValue(10);
    EXPECT_EQ(changes, 1);
    slider.SetValue(-3);
    EXPECT_EQ(slider.GetValue(), 0);
    // A range with min >= max is ignored; a step outside 1..range raises and keeps the old one.
    slider.SetRange(5, 5);
    EXPECT_EQ(slider.GetMinValue(), 0);
    try {
        slider.SetIncrement(11);
        FAIL() << "no error";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), "Value must be between 1 and 10");
    }
    EXPECT_THROW(slider.SetIncrement(0), Exception);
    EXPECT_EQ(slider.GetIncrement(), 1);
}

TEST(Slider, KeysJumpFromZeroWhileDraggingSnapsFromMinimum)
{
    TLrSlider slider;
    slider.SetRange(5, 100);
    slider.SetIncrement(10);
    slider.SetValue(5);
    int changed = 0;
    slider.OnChanged = [&](TLrCustomSlider *) { ++changed; };
    key(slider, Qt::Key_Right);
    EXPECT_EQ(slider.GetValue(), 10); // Round(0.5) is 0, plus one step
    key(slider, Qt::Key_Right);
    EXPECT_EQ(slider.GetValue(), 20);
    key(slider, Qt::Key_Left);
    EXPECT_EQ(slider.GetValue(), 10);
    key(slider, Qt::Key_End);
    EXPECT_EQ(slider.GetValue(), 100);
    key(slider, Qt::Key_Home);
    key(slider, Qt::Key_Home); // no move, still reported
    EXPECT_EQ(slider.GetValue(), 5);
    EXPECT_EQ(changed, 6);
    key(slider, Qt::Key_Up); // not a key of the horizontal slider
    key(slider, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(slider.GetValue(), 5);
    slider.SetReadOnly(true);
    key(slider, Qt::Key_Right);
    EXPECT_EQ(slider.GetValue(), 5);
    slider.SetReadOnly(false);

    // Dragging without smooth movement lands on the minimum plus whole steps.
    slider.SetOptions(soShowFocus | soShowPoints);
    const int base = slider.GetOffsetByValue(5);
    for (int o = base; o <= base + slider.GetRulerLength(); ++o) {
        const int v = slider.GetValueByOffset(o);
        EXPECT_TRUE((v - 5) % 10 == 0 || v == 100) << v;
    }
    // A thumb drag: press on the thumb, move, release.
    const QPoint grab = slider.ThumbRect().center();
    mouse(slider, QEvent::MouseButtonPress, grab);
    EXPECT_TRUE(slider.IsDragging());
    mouse(slider, QEvent::MouseMove, grab + QPoint(slider.GetRulerLength() / 2, 0));
    EXPECT_EQ((slider.GetValue() - 5) % 10, 0);
    EXPECT_GT(slider.GetValue(), 5);
    const int before = changed;
    mouse(slider, QEvent::MouseButtonRelease, grab);
    EXPECT_FALSE(slider.IsDragging());
    EXPECT_EQ(changed, before + 1);
}

TEST(Slider, PagingStepsUntilTheThumbReachesThePointer)
{
    TLrSlider slider;
    slider.SetRange(0, 10);
    slider.SetIncrement(1);
    slider.SetValue(0);
    int changed = 0;
    slider.OnChanged = [&](TLrCustomSlider *) { ++changed; };
    const QPoint press(slider.GetOffsetByValue(3) + 2, slider.ThumbRect().center().y());
    mouse(slider, QEvent::MouseButtonPress, press);
    EXPECT_EQ(slider.GetValue(), 1); // one step at once
    EXPECT_TRUE(slider.PagingTimerActive());
    for (int i = 0; i < 6; ++i)
        slider.TimerTrack();
    EXPECT_EQ(slider.GetValue(), 3); // stops where the thumb covers the pointer
    mouse(slider, QEvent::MouseButtonRelease, press);
    EXPECT_FALSE(slider.PagingTimerActive());
    EXPECT_EQ(changed, 1);
}

TEST(Slider, VerticalMirrorsAndTicksAreFourPixelsApart)
{
    TLrSlider slider;
    const QSize before = slider.size();
    slider.SetOrientation(soVertical);
    EXPECT_EQ(slider.size(), before.transposed());
    EXPECT_GT(slider.GetOffsetByValue(0), slider.GetOffsetByValue(100)); // minimum at the bottom
    slider.SetValue(0);
    EXPECT_EQ(slider.ThumbRect().top(), slider.GetOffsetByValue(0));
    key(slider, Qt::Key_Up);
    EXPECT_EQ(slider.GetValue(), 10);

    TLrSlider ticks;
    ticks.SetOrientation(soHorizontal);
    ticks.resize(171, 40); // ruler length 150
    ticks.SetRange(0, 100);
    ticks.SetIncrement(1);
    ASSERT_EQ(ticks.GetRulerLength(), 150);
    const std::vector<int> points = ticks.PointValues(1);
    ASSERT_EQ(points.size(), 34u);
    EXPECT_EQ(points[1], 3);
    EXPECT_EQ(points.back(), 100);
}

TEST(Slider, TooSmallForItsThumbAndWheelChangeNothingBadly)
{
    TLrSlider slider;
    slider.SetRange(0, 10);
    slider.SetIncrement(1);
    slider.resize(8, 8); // ruler length below zero
    slider.SetValue(7);
    EXPECT_EQ(slider.GetValue(), 7);
    EXPECT_EQ(slider.GetValueByOffset(100), 0);
    slider.SetImage(siHRuler, QImage(3, 8, QImage::Format_RGB32)); // no repeatable middle
    slider.resize(150, 40);
    EXPECT_FALSE(slider.RulerBitmap().isNull());
    slider.SetImage(siHRuler, QImage());
    EXPECT_FALSE(slider.StoreImage(siHRuler));
    QWheelEvent wheel(QPointF(20, 10), QPointF(20, 10), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(&slider, &wheel);
    EXPECT_EQ(slider.GetValue(), 7);
    slider.grab(); // paints without fault

    TLrCustomTrackBar track;
    int drawn = 0;
    track.OnDrawPoints = [&](TLrCustomSlider *s) {
        ASSERT_NE(s->Canvas(), nullptr);
        s->DefaultDrawPoints(20, 3, 5);
        ++drawn;
    };
    track.Images().SetEdgeSize(4); // accepted: 8 is below the ruler picture's 10 pixels
    EXPECT_EQ(track.Images().GetEdgeSize(), 4);
    track.Images().SetEdgeSize(5);
    EXPECT_EQ(track.Images().GetEdgeSize(), 4);
    track.Images().SetNumThumbStates(1);
    EXPECT_EQ(track.ThumbRect().width(), 18);
    track.grab();
    EXPECT_EQ(drawn, 1);
}

TEST(Slider, TheWidestRangeMapsWithoutOverflowAndBoundsItsPoints)
{
    TLrSlider slider;
    slider.SetRange(INT32_MIN, INT32_MAX);
    slider.SetIncrement(1);
    slider.SetValue(INT32_MAX);
    EXPECT_EQ(slider.GetOffsetByValue(INT32_MAX), slider.GetOffsetByValue(INT32_MIN) + slider.GetRulerLength());
    EXPECT_EQ(slider.GetValueByOffset(slider.GetOffsetByValue(INT32_MIN) + slider.GetRulerLength()), INT32_MAX);
    EXPECT_EQ(slider.GetValueByOffset(0), INT32_MIN);
    // One point at least every 4 pixels, found without a round per step.
    const std::vector<int> points = slider.PointValues(1);
    ASSERT_GE(points.size(), 2u);
    EXPECT_LE(int(points.size()), slider.GetRulerLength() / 4 + 1);
    EXPECT_EQ(points.front(), INT32_MIN);
    EXPECT_EQ(points.back(), INT32_MAX);
    slider.grab();
    // A ruler without length draws no points at all instead of one per step.
    slider.SetRange(0, 100000000);
    slider.resize(8, 8);
    EXPECT_TRUE(slider.PointValues(1).empty());
    slider.grab();
}

TEST(SpinEdit, IntegerFieldAtItsLimit)
{
    TLrSpinEdit edit; // the transcription length field: 1..99
    edit.SetButtonKind(bkClassic);
    edit.setMaxLength(2);
    edit.SetMinValue(1);
    edit.SetMaxValue(99);
    edit.SetValue(99);
    int changes = 0, tops = 0;
    edit.OnChange = [&](TLrCustomSpinEdit *) { ++changes; };
    edit.OnTopClick = [&](TLrCustomSpinEdit *) { ++tops; };
    edit.UpClick();
    EXPECT_EQ(edit.text(), "99");
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(tops, 1);
    key(edit, Qt::Key_Down);
    EXPECT_EQ(edit.text(), "98");
    EXPECT_EQ(changes, 1);

    // A typed 0 stays while typing and becomes 1 when the field is left.
    edit.setText("0");
    EXPECT_EQ(edit.text(), "0");
    EXPECT_TRUE(edit.CheckRange());
    EXPECT_EQ(edit.text(), "1");

    // With the exit check, the range error is shown and the text selected.
    ScopedScriptedDialogs dialogs;
    edit.CheckOnExit = true;
    edit.setText("0");
    EXPECT_FALSE(edit.CheckRange());
    ASSERT_EQ(dialogs->shown.size(), 1u);
    EXPECT_EQ(dialogs->shown[0].text, "Value must be between 1 and 99");
    EXPECT_EQ(edit.selectedText(), "0");

    // The wheel does not step the field; a right-aligned field swaps under right-to-left reading.
    QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    edit.setText("5");
    QApplication::sendEvent(&edit, &wheel);
    EXPECT_EQ(edit.text(), "5");
    edit.SetAlignment(taRightJustify);
    EXPECT_TRUE(edit.alignment() & Qt::AlignRight);
    edit.setLayoutDirection(Qt::RightToLeft);
    EXPECT_TRUE(edit.alignment() & Qt::AlignLeft);
    edit.setLayoutDirection(Qt::LeftToRight);
    edit.resize(60, 2);
    edit.show();
    QApplication::processEvents();
    EXPECT_GE(edit.height(), edit.GetMinHeight());
    edit.hide();

    // Letters are refused; text that is not a number reads as the minimum.
    EXPECT_FALSE(edit.IsValidChar('x'));
    EXPECT_TRUE(edit.IsValidChar('-'));
    edit.setText("abc");
    EXPECT_EQ(double(edit.GetValue()), 1.0);
}

TEST(SpinEdit, FloatFieldWithOneDecimal)
{
    TLrSpinEdit edit; // the rewind field: 0..9.9 by 0.1
    edit.SetValueType(vtFloat);
    edit.SetDecimal(1);
    edit.SetIncrement(0.1);
    edit.SetMaxValue(9.9);
    edit.SetValue(1);
    const QString sep = QLocale().decimalPoint();
    EXPECT_EQ(edit.text(), "1" + sep + "0");
    edit.UpClick();
    EXPECT_EQ(edit.text(), "1" + sep + "1");
    EXPECT_FALSE(edit.IsValidChar('.')); // a second separator is refused
    edit.setText("9" + sep + "9");
    edit.UpClick();
    EXPECT_EQ(edit.text(), "9" + sep + "9");
    edit.SetValue(-1);
    EXPECT_EQ(edit.text(), "0" + sep + "0");
    EXPECT_EQ(edit.GetAsInteger(), 0);

    // Switching to integers rounds the step, and a step of 0 becomes 1.
    edit.SetValueType(vtInt);
    EXPECT_EQ(double(edit.GetIncrement()), 1.0);
}

TEST(SpinEdit, TypingKeepsOnlyWhatTheValueTypeAllows)
{
    const QString sep = QLocale().decimalPoint();
    struct Case { TValueType type; const char *keys; QString text; };
    const Case cases[] = {
        {vtFloat, "1.5.x", "1" + sep + "5"},  // "." becomes the separator; a second one and letters are refused
        {vtFloat, "2e5E", "2e5"},             // one exponent mark
        {vtInt, "-12.a", "-12"},
        {vtHex, "1aFg", "1aF"},
    };
    for (const Case &k : cases) {
        TLrSpinEdit edit;
        edit.SetValueType(k.type);
        edit.clear();
        for (const char *c = k.keys; *c; ++c)
            key(edit, 0, Qt::NoModifier, QString(QChar(*c)));
        EXPECT_EQ(edit.text(), k.text) << k.keys;
        // Enter and Escape go on to the window (its default and cancel buttons).
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(&edit, &enter);
        EXPECT_FALSE(enter.isAccepted());
    }
}

TEST(SpinEdit, BoundsOfZeroClampNothingAndPasteIsChecked)
{
    TLrSpinEdit edit;
    edit.SetValue(-500);
    EXPECT_EQ(edit.text(), "-500");
    edit.SetValue(2.5);
    EXPECT_EQ(edit.text(), "2"); // halves to the even neighbour
    edit.SetValue(3.5);
    EXPECT_EQ(edit.text(), "4");

    QApplication::clipboard()->setText("not a number");
    edit.selectAll();
    edit.PasteChecked();
    EXPECT_EQ(edit.text(), "4");
    QApplication::clipboard()->setText("17");
    edit.selectAll();
    edit.PasteChecked();
    EXPECT_EQ(edit.text(), "17");

    // A hexadecimal field accepts pasted hexadecimal digits.
    edit.SetValueType(vtHex);
    QApplication::clipboard()->setText("FF");
    edit.selectAll();
    edit.PasteChecked();
    EXPECT_EQ(edit.text(), "FF");
    EXPECT_EQ(double(edit.GetValue()), 255.0);
    edit.EditorEnabled = false;
    EXPECT_FALSE(edit.IsValidChar('1'));
}

TEST(SpinButton, HalvesRepeatAndSliding)
{
    TLrSpinButton button;
    button.resize(20, 10);
    EXPECT_TRUE(button.InLowerHalf(10, 6)); // 6 > 10 - 0.5 * 10
    EXPECT_FALSE(button.InLowerHalf(10, 4));
    button.SetButtonStyle(sbsClassic);
    EXPECT_TRUE(button.InLowerHalf(0, 6));
    button.SetButtonStyle(sbsDefault);

    int up = 0, down = 0;
    button.OnTopClick = [&](TLrSpinButton *) { ++up; };
    button.OnBottomClick = [&](TLrSpinButton *) { ++down; };
    mouse(button, QEvent::MouseButtonPress, QPoint(2, 2));
    EXPECT_EQ(up, 1);
    EXPECT_EQ(button.RepeatTimer().interval(), 400);
    // One second held: the first repeat at 400 ms, then every 100 ms up to 1000 ms.
    for (int i = 0; i < 7; ++i)
        button.TimerExpired();
    EXPECT_EQ(up, 8);
    EXPECT_EQ(button.RepeatTimer().interval(), 100);
    // Sliding onto the other half suspends the repeats; sliding back resumes them.
    mouse(button, QEvent::MouseMove, QPoint(18, 9));
    EXPECT_EQ(button.State(), sbNotDown);
    button.TimerExpired();
    EXPECT_EQ(up, 8);
    EXPECT_EQ(down, 0);
    mouse(button, QEvent::MouseMove, QPoint(2, 2));
    button.TimerExpired();
    EXPECT_EQ(up, 9);
    mouse(button, QEvent::MouseButtonRelease, QPoint(2, 2));
    EXPECT_FALSE(button.RepeatTimer().isActive());
    button.grab();

    TLrSpinEdit edit;
    edit.SetButtonKind(bkStandard);
    edit.grab();
    mouse(*edit.Button(), QEvent::MouseButtonPress, QPoint(2, 1));
    mouse(*edit.Button(), QEvent::MouseButtonRelease, QPoint(2, 1));
    EXPECT_EQ(edit.text(), "1");
}

TEST(SpinButton, BuiltInArrowsShowNoKeyColour)
{
    for (const TrSpinButtonStyle style : {sbsDefault, sbsClassic}) {
        TLrSpinButton button;
        button.SetButtonStyle(style);
        button.resize(15, 20);
        const QImage shot = button.grab().toImage().convertToFormat(QImage::Format_RGB32);
        int key = 0, dark = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) {
                const QColor c = shot.pixelColor(x, y);
                key += c == QColor(255, 0, 255);
                dark += c == QColor(Qt::black);
            }
        EXPECT_EQ(key, 0) << "style " << style;
        EXPECT_GT(dark, 6) << "both arrows are drawn, style " << style;
    }
}
