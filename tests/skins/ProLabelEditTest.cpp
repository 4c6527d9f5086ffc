// The labelled edit's forwarded properties and events, and the speed button's repeat.
#include "skins/ProLabelEdit.h"
#include "skins/ProSpeedButton.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

// Checks that the labelled edit passes its settings on to the label and edit it contains, and that
// the speed button repeats clicks while held. The first two tests set values on the outer control
// and mostly read them from the inner one, so a setter that only stored its value would fail. The
// edit's handlers append to one list, which checks their order as well as their number. The repeat
// test calls TimerExpired itself and so need not wait for real ticks.
TEST(ProLabelEdit, LabelPropertiesReachTheLabel)
{
    TProLabelEdit edit;
    EXPECT_EQ(edit.LabelLayout(), tlCenter);
    edit.SetLabelAlignment(taRightJustify);
    edit.SetLabelLayout(tlBottom);
    edit.SetLabelWordWrap(true);
    edit.SetLabelHighlightColor(Qt::yellow);
    edit.SetLabelHighlightDepth(2);
    edit.SetLabelHighlightDirection(drUpLeft);
    edit.SetLabelOffsetX(3);
    edit.SetLabelOffsetY(-2);
    edit.SetLabelShadowColor(Qt::gray);
    edit.SetLabelShadowDepth(4);
    edit.SetLabelShadowDirection(drDownRight);
    edit.SetLabelShadowSize(1);
    // Comes after the single values because a preset may replace them, as ssRaisedThickShadow does
    // with the colour; ssCustom leaves them as set.
    edit.SetLabelShadowStyle(ssCustom);
    edit.SetLabelColor(Qt::cyan);
    const TProLabel &label = *edit.Label();
    EXPECT_EQ(label.Alignment(), taRightJustify);
    EXPECT_EQ(label.Layout(), tlBottom);
    EXPECT_TRUE(label.WordWrap());
    EXPECT_EQ(label.HighlightColor(), QColor(Qt::yellow));
    EXPECT_EQ(label.HighlightDepth(), 2);
    EXPECT_EQ(label.HighlightDirection(), drUpLeft);
    EXPECT_EQ(label.OffsetX(), 3);
    EXPECT_EQ(label.OffsetY(), -2);
    EXPECT_EQ(label.ShadowColor(), QColor(Qt::gray));
    EXPECT_EQ(label.ShadowDepth(), 4);
    EXPECT_EQ(label.ShadowDirection(), drDownRight);
    EXPECT_EQ(label.ShadowSize(), 1);
    EXPECT_EQ(label.ShadowStyle(), ssCustom);
    EXPECT_EQ(label.Color(), QColor(Qt::cyan));
    // These two go the other way, from the label back through the edit's own getters.
    EXPECT_EQ(edit.LabelShadowStyle(), ssCustom);
    EXPECT_EQ(edit.LabelColor(), QColor(Qt::cyan));
}

TEST(ProLabelEdit, EditPropertiesAndEventsReachTheEdit)
{
    // Outlives the window, whose closing may still report the edit's exit.
    std::vector<std::string> events;
    QWidget window;
    // Made with new and owned by the window, which deletes it.
    TProLabelEdit &edit = *new TProLabelEdit(&window);
    QLineEdit &box = *edit.Edit();
    edit.SetColor(Qt::yellow);
    EXPECT_EQ(box.palette().color(QPalette::Base), QColor(Qt::yellow));
    EXPECT_EQ(edit.Color(), QColor(Qt::yellow));
    EXPECT_EQ(edit.BorderStyle(), bsSingle);
    edit.SetBorderStyle(bsNone);
    EXPECT_FALSE(box.hasFrame());

    // Letters set or typed take the chosen case.
    edit.SetText(QStringLiteral("Lecture \u00e9"));
    // Changing the case converts the text already there, accented letters included; text set later
    // is converted as it comes in.
    edit.SetCharCase(ecUpperCase);
    EXPECT_EQ(edit.Text(), QStringLiteral("LECTURE \u00c9"));
    edit.SetCharCase(ecLowerCase);
    edit.SetText(QStringLiteral("ABC"));
    EXPECT_EQ(edit.Text(), QStringLiteral("abc"));
    edit.SetCharCase(ecNormal);

    // A hidden selection looks like plain text while the edit has not the focus.
    EXPECT_TRUE(edit.HideSelection());
    // Hidden means that the selection's inactive background is the colour of the edit's own
    // background.
    EXPECT_EQ(box.palette().color(QPalette::Inactive, QPalette::Highlight), box.palette().color(QPalette::Active, QPalette::Base));
    edit.SetHideSelection(false);
    EXPECT_EQ(box.palette().color(QPalette::Inactive, QPalette::Highlight),
              box.palette().color(QPalette::Active, QPalette::Highlight));

    edit.OnEnter = [&](void *) { events.push_back("enter"); };
    edit.OnExit = [&](void *) { events.push_back("exit"); };
    // The key comes by reference. Setting it to 0 swallows it, so no press follows and nothing is
    // typed, yet the key's release is still reported.
    edit.OnKeyDown = [&](void *, int &key, Qt::KeyboardModifiers) {
        events.push_back("down " + std::to_string(key));
        if (key == Qt::Key_X)
            key = 0;
    };
    // The character is a reference too: what the handler leaves in it is what gets typed, here c
    // for b.
    edit.OnKeyPress = [&](void *, QChar &key) {
        events.push_back("press " + QString(key).toStdString());
        if (key == u'b')
            key = u'c';
    };
    edit.OnKeyUp = [&](void *, int &key, Qt::KeyboardModifiers) { events.push_back("up " + std::to_string(key)); };
    auto *other = new QLineEdit(&window);
    other->move(0, 40);
    window.show();
    window.activateWindow();
    // Keyboard focus goes only to an active window, so without this the enter and exit events
    // might not come.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // Focus starts on the other edit, and the list is cleared after that, so that showing the
    // window leaves no events in it.
    other->setFocus(Qt::TabFocusReason);
    events.clear();
    edit.SetText(QStringLiteral("old"));
    box.setFocus(Qt::TabFocusReason);
    EXPECT_EQ(box.selectedText(), QStringLiteral("old")) << "AutoSelect selects the text on entry";
    // Drops the selection and goes to the end; the typed letter would otherwise replace the
    // selected text.
    box.end(false);
    QTest::keyClick(&box, Qt::Key_B);
    QTest::keyClick(&box, Qt::Key_X);
    other->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(edit.Text(), QStringLiteral("oldc")) << "the handler's character is typed, a swallowed key is not";
    // 66 and 88 are Key_B and Key_X. The swallowed X has a down and an up but no press.
    const std::vector<std::string> expected = {"enter", "down 66", "press b", "up 66", "down 88", "up 88", "exit"};
    EXPECT_EQ(events, expected);

    edit.AutoSelect = false;
    // A QLineEdit selects its text by itself when entered with Tab, so with AutoSelect off that
    // has to be undone.
    box.setFocus(Qt::TabFocusReason);
    EXPECT_EQ(box.selectedText(), QString());
}

TEST(ProSpeedButton, RepeatClicksWhileHeldFirstAfterTheInitialInterval)
{
    QWidget window;
    auto *button = new TProSpeedButton(&window);
    button->resize(30, 20);
    window.show();
    QSignalSpy clicks(button, &QAbstractButton::clicked);

    // Without repeat a press makes no timer.
    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(button->RepeatTimer(), nullptr);
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(clicks.count(), 1);

    button->SetRepeatEnabled(true);
    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_NE(button->RepeatTimer(), nullptr);
    EXPECT_TRUE(button->RepeatTimer()->isActive());
    // The first wait is 400 ms; the first tick shortens it to 100 ms for those that follow.
    EXPECT_EQ(button->RepeatTimer()->interval(), 400);
    button->TimerExpired();
    EXPECT_EQ(button->RepeatTimer()->interval(), 100);
    button->TimerExpired();
    // One click from the plain press before and one from each of the two ticks; the release below
    // adds the fourth.
    EXPECT_EQ(clicks.count(), 3) << "each tick while held clicks";
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(button->RepeatTimer()->isActive());
    EXPECT_EQ(clicks.count(), 4);
    // Not held down: a tick clicks nothing.
    button->TimerExpired();
    EXPECT_EQ(clicks.count(), 4);

    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(button->RepeatTimer()->isActive());
    // Switching repeat off while the button is held has to stop the running timer at once.
    button->SetRepeatEnabled(false);
    EXPECT_FALSE(button->RepeatTimer()->isActive());
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(5, 5));
}
