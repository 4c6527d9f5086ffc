// The shortcut dialog on a real X server: while it is shown it holds Enter and Esc for the whole
// desktop; Enter typed in another program's window closes it and gives both keys back.
#include "XTestKeyboard.h"
#include "app/AKSUnit.h"
#include "app/HotKeySets.h"
#include "platform/GlobalHotKey.h"
#include "platform/GlobalHotKeys.h"

#include <QGuiApplication>
#include <QTest>
#include <gtest/gtest.h>

TEST(ShortcutDialogScreen, EnterAnywhereClosesItAndReleasesTheKeyboardGrab)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X server";
    GlobalHotKeys::SetCurrent(nullptr);
    XTestKeyboard keyboard;
    ASSERT_TRUE(keyboard.Ok());
    TKIVHotKeys keys;
    int32_t code = 0, codeEx = 0;
    bool enabled = false, enabledEx = false;
    TAKSForm form(TAKSBindings{code, codeEx, enabled, enabledEx, keys.MainSet(), keys.ExtendedSet(),
                               [](const std::string &, const std::string &) { return true; }, [] {}});
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    ASSERT_TRUE(form.GlobalHotKey1->Registered());
    ASSERT_TRUE(form.GlobalHotKey2->Registered());
    EXPECT_FALSE(keyboard.Grab(XK_Return, 0)) << "held by the dialog";

    keyboard.FocusOwnWindow();
    keyboard.Type({XK_Return});
    EXPECT_TRUE(QTest::qWaitFor([&] { return !form.isVisible(); }, 3000));
    EXPECT_FALSE(form.GlobalHotKey1->Registered());
    EXPECT_TRUE(keyboard.Grab(XK_Return, 0)) << "Enter reaches other programs again";
    EXPECT_TRUE(keyboard.Grab(XK_Escape, XCB_MOD_MASK_LOCK));
    keyboard.Ungrab(XK_Return, 0);
    keyboard.Ungrab(XK_Escape, XCB_MOD_MASK_LOCK);
}
