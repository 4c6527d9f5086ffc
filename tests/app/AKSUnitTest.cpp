// The shortcut dialog: its sheets, the settings it shows and writes, the hot-key sets it
// re-registers, and its own Enter and Esc keys that exist only while it is shown.
#include "app/AKSUnit.h"
#include "app/HotKeySets.h"
#include "fakes/FakeHotKeys.h"
#include "platform/GlobalHotKey.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <map>

namespace {

// The dialog over a fake desktop that records which hot keys are held. The order of the members
// matters: the fake comes first so that it is in place before the key sets and the form, and the
// settings precede the form because it is bound to them. Tests change these variables directly and
// the form sees the new values when it is shown.
struct AKSFixture : ::testing::Test {
    FakeHotKeysInstalled desktop;
    TKIVHotKeys keys;
    int32_t code = 0, codeEx = 0;
    bool enabled = false, enabledEx = false;
    // The last value stored under each setting name; an empty map means that nothing was written.
    std::map<std::string, std::string> written;
    int helpOpened = 0;
    TAKSForm form{TAKSBindings{code, codeEx, enabled, enabledEx, keys.MainSet(), keys.ExtendedSet(),
                               [this](const std::string &n, const std::string &v) {
                                   // Returning true reports the write as successful.
                                   written[n] = v;
                                   return true;
                               },
                               [this] { ++helpOpened; }}};

    // As at start-up: each set gets its code, and is registered when it is on.
    AKSFixture()
    {
        keys.MainSet().Reapply(code, enabled);
        keys.ExtendedSet().Reapply(codeEx, enabledEx);
    }

    // Not the opposite of DialogKeysFree: with just one of the two keys held, both functions
    // return false, so a half-finished registration or release fails either check.
    bool DialogKeysHeld() { return desktop.fake->Holds(XK_Return, 0) && desktop.fake->Holds(XK_Escape, 0); }
    bool DialogKeysFree() { return !desktop.fake->Holds(XK_Return, 0) && !desktop.fake->Holds(XK_Escape, 0); }
};

// Picks an item as the user does.
void Choose(QComboBox *combo, int index)
{
    // Setting the index from code does not emit activated, which Qt keeps for the user's own
    // choice, so the signal is sent by hand.
    combo->setCurrentIndex(index);
    emit combo->activated(index);
}

QStringList LabelTexts(QWidget *sheet)
{
    // The search takes in nested labels too, and the result is meant for looking up whole texts
    // rather than for their order.
    QStringList texts;
    for (QLabel *label : sheet->findChildren<QLabel *>())
        texts << label->text();
    return texts;
}

} // namespace

TEST_F(AKSFixture, CaptionsSheetsAndRows)
{
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Available Keyboard Shortcuts"));
    ASSERT_EQ(form.ShortcutPage->count(), 5);
    const char *titles[] = {"Stop Mode", "Playing Mode", "Recording Mode", "Off-Focus Mode", "Off-Focus Extended"};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(form.ShortcutPage->tabText(i), QString::fromLatin1(titles[i]));
    EXPECT_EQ(form.Button1->text(), QStringLiteral("Close"));
    EXPECT_EQ(form.InactiveShortcutsCB->text(), QStringLiteral("Enable Off-Focus Mode Shortcuts"));
    EXPECT_EQ(form.InactiveShCutsExCB->text(), QStringLiteral("Enable Off-Focus Mode Extended Shortcuts"));
    // The item index is the stored code: 2 stands for Ctrl+Alt+Shift.
    EXPECT_EQ(form.ShiftStateCB->itemText(2), QStringLiteral("Ctrl+Alt+Shift"));

    // The rows come from a static table, checked here without the widgets; the labels built on the
    // sheets are checked further down. The row texts are C strings, so they need the STREQ form,
    // which compares characters instead of addresses.
    const auto stop = TAKSForm::SheetRows(0);
    ASSERT_EQ(stop.size(), 23u);
    EXPECT_STREQ(stop[3].key, "Ctr+Alt+Insert");
    EXPECT_STREQ(stop[21].key, "F1, F11");
    EXPECT_EQ(TAKSForm::SheetRows(1).size(), 21u);
    EXPECT_STREQ(TAKSForm::SheetRows(1)[19].key, "F11");
    EXPECT_EQ(TAKSForm::SheetRows(2).size(), 10u);
    EXPECT_STREQ(TAKSForm::SheetRows(2)[0].action, "RECORD/PAUSE");
    EXPECT_STREQ(TAKSForm::SheetRows(3)[4].action, "SHOW/HIDE");
    EXPECT_STREQ(TAKSForm::SheetRows(4)[0].key, "Num 4:");

    const QStringList stopTexts = LabelTexts(form.tStop);
    EXPECT_TRUE(stopTexts.contains(QStringLiteral("INSERT RECORDING")));
    EXPECT_TRUE(stopTexts.contains(QStringLiteral("THIS WINDOW")));
    const QStringList extended = LabelTexts(form.tInactiveEx);
    // The lookup matches a label's entire text, so each of these note lines has to stand in a
    // label of its own.
    EXPECT_TRUE(extended.contains(QStringLiteral("Numeric Keyboard Shortcuts will be available only if Num Lock Key is active.")));
    EXPECT_TRUE(extended.contains(QStringLiteral("due to conflicts with other applications or operating system shortcuts.")));
    EXPECT_TRUE(LabelTexts(form.tInactive).contains(QStringLiteral("Some special keys combinations may not be available on your computer")));
}

TEST_F(AKSFixture, OpensOnTheSheetOfTheMode)
{
    // The first argument means playing and the second recording; with neither, the stop sheet is
    // chosen. The sheet can be selected before the dialog is shown.
    form.SelectSheetFor(false, false);
    EXPECT_EQ(form.ShortcutPage->currentWidget(), form.tStop);
    form.SelectSheetFor(true, false);
    EXPECT_EQ(form.ShortcutPage->currentWidget(), form.tPlay);
    form.SelectSheetFor(false, true);
    EXPECT_EQ(form.ShortcutPage->currentWidget(), form.tRecord);
}

TEST_F(AKSFixture, ShowsTheSettingsNegativeCodesBecomeZeroLargeOnesSelectNothing)
{
    // Both codes are out of range, in different ways. Showing the form turns -3 into 0, in the
    // variable as well as in the list, while 5 lies past the last item: it stays in the variable
    // and the list has no selection (-1).
    code = -3;
    codeEx = 5;
    enabled = true;
    form.show();
    EXPECT_EQ(code, 0);
    EXPECT_EQ(form.ShiftStateCB->currentIndex(), 0);
    EXPECT_EQ(codeEx, 5);
    EXPECT_EQ(form.ShiftStateExCB->currentIndex(), -1);
    EXPECT_TRUE(form.InactiveShortcutsCB->isChecked());
    EXPECT_FALSE(form.InactiveShCutsExCB->isChecked());
    // Correcting the code and filling the controls are not changes by the user, so no setting is
    // written.
    EXPECT_TRUE(written.empty());
    form.close();
}

TEST_F(AKSFixture, ChangingTheShiftStateStoresItAndReRegistersOnlyAnEnabledSet)
{
    form.show();
    // Main set off: the code is stored, nothing is registered.
    Choose(form.ShiftStateCB, 1);
    // Code 1 is Ctrl+Shift. It reaches the variable and the settings at once, even though the set
    // is off and no key is taken.
    EXPECT_EQ(code, 1);
    EXPECT_EQ(written["OFFShortcuts"], "1");
    EXPECT_FALSE(desktop.fake->Holds(XK_Return, hkControl | hkShift));

    // Turning it on registers Ctrl+Shift; switching to Ctrl+Alt+Shift moves all eight keys.
    QTest::mouseClick(form.InactiveShortcutsCB, Qt::LeftButton);
    // The set was off, so one click turns it on and registers it with the code chosen while it was
    // off.
    EXPECT_TRUE(enabled);
    EXPECT_EQ(written["OFFShortcutsEnabled"], "ON");
    EXPECT_TRUE(desktop.fake->Holds(XK_Return, hkControl | hkShift));
    Choose(form.ShiftStateCB, 2);
    EXPECT_EQ(written["OFFShortcuts"], "2");
    // The whole set has to move to the new modifiers, so every key is checked; the symbol is
    // printed to tell which one failed.
    for (uint32_t sym : {XK_Return, XK_Insert, XK_p, XK_BackSpace, XK_Up, XK_Down, XK_Left, XK_Right})
        EXPECT_TRUE(desktop.fake->Holds(sym, hkControl | hkAlt | hkShift)) << sym;
    // The old combination must be given up, or it would stay blocked for other programs.
    EXPECT_FALSE(desktop.fake->Holds(XK_Return, hkControl | hkShift));

    // The extended set, toggled from the keyboard.
    form.ShortcutPage->setCurrentWidget(form.tInactiveEx);
    // The sheet was made current first, because a control on a hidden page cannot take the focus.
    form.InactiveShCutsExCB->setFocus();
    QTest::keyClick(form.InactiveShCutsExCB, Qt::Key_Space);
    EXPECT_TRUE(enabledEx);
    EXPECT_EQ(written["OFFShortcutsExEnabled"], "ON");
    // The extended code is still 0, which means Ctrl+Alt; choosing item 1 below moves the key to
    // Ctrl+Shift.
    EXPECT_TRUE(desktop.fake->Holds(XK_KP_4, hkControl | hkAlt));
    Choose(form.ShiftStateExCB, 1);
    EXPECT_EQ(written["OFFShortcutsEx"], "1");
    EXPECT_TRUE(desktop.fake->Holds(XK_KP_4, hkControl | hkShift));
    // The second Space turns the set off again: "OFF" is stored and the key is released under the
    // modifiers it last had.
    QTest::keyClick(form.InactiveShCutsExCB, Qt::Key_Space);
    EXPECT_EQ(written["OFFShortcutsExEnabled"], "OFF");
    EXPECT_FALSE(desktop.fake->Holds(XK_KP_4, hkControl | hkShift));
    form.close();
}

TEST_F(AKSFixture, ItsOwnEnterAndEscExistOnlyWhileShownAndCloseIt)
{
    // The form already exists here, so creating it must not take the keys; showing it does.
    EXPECT_TRUE(DialogKeysFree());
    form.show();
    EXPECT_TRUE(DialogKeysHeld());
    // The press comes through the desktop's hot keys, not as a Qt key event to the form. It must
    // find a holder, or the checks that follow would say nothing about closing.
    ASSERT_TRUE(desktop.fake->Press(XK_Return, 0));
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(DialogKeysFree()) << "Enter and Esc reach other programs again";

    // Showing the form again has to register both keys anew, since closing released them.
    form.show();
    ASSERT_TRUE(desktop.fake->Press(XK_Escape, 0));
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(DialogKeysFree());

    form.show();
    // Closing with the button must release the keys just as the hot keys do.
    QTest::mouseClick(form.Button1, Qt::LeftButton);
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(DialogKeysFree());
}

TEST_F(AKSFixture, HelpKeysOpenHelp)
{
    form.show();
    // Help opens when a key is released. F1, F11 and Alt+H count one each and H alone counts
    // nothing, so the total is 3 and not 4.
    QTest::keyRelease(&form, Qt::Key_F1);
    QTest::keyRelease(&form, Qt::Key_F11);
    QTest::keyRelease(&form, Qt::Key_H, Qt::AltModifier);
    QTest::keyRelease(&form, Qt::Key_H);
    EXPECT_EQ(helpOpened, 3);
    // This Esc arrives as an ordinary key event in the window, a separate way to close from the
    // registered hot key.
    QTest::keyRelease(&form, Qt::Key_Escape);
    EXPECT_FALSE(form.isVisible());
}
