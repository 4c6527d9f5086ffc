// Global hot keys on a real X server: a grabbed combination typed while another client's window
// has the focus reaches the program whatever the lock keys, and a combination that another
// client holds is refused.
#include "XTestKeyboard.h"
#include "platform/GlobalHotKey.h"
#include "platform/GlobalHotKeys.h"
#include "platform/HotKeyCodes.h"

#include <QGuiApplication>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class GlobalHotKeysScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server";
        GlobalHotKeys::SetCurrent(nullptr);
        ASSERT_TRUE(keyboard.Ok());
    }
    XTestKeyboard keyboard;
};

// Registers Ctrl+Alt+`virtualKey`, counting its presses in `pressed`.
void RegisterCtrlAlt(TGlobalHotKey &key, int virtualKey, int &pressed)
{
    key.SetKey(virtualKey);
    key.SetCtrl(true);
    key.SetAlt(true);
    key.OnHotKey = [&pressed](TGlobalHotKey &) { ++pressed; };
    key.RegisterKey();
}

} // namespace

TEST_F(GlobalHotKeysScreen, CombinationTypedInAnotherWindowReachesTheHandler)
{
    int pressed = 0;
    TGlobalHotKey key;
    RegisterCtrlAlt(key, HotKeyCodes::VK_RETURN, pressed);
    ASSERT_TRUE(key.Registered());

    keyboard.FocusOwnWindow();
    ASSERT_EQ(keyboard.FocusedWindow(), keyboard.OwnWindow());
    keyboard.TakeOwnKeyPresses();
    keyboard.Type({XK_Control_L, XK_Alt_L, XK_Return});
    EXPECT_TRUE(QTest::qWaitFor([&] { return pressed == 1; }, 3000));
    // The modifiers reach the focused window, the grabbed Enter does not.
    QTest::qWait(50);
    EXPECT_EQ(keyboard.TakeOwnKeyPresses(), 2);

    // With Caps Lock on, the same combination still counts; Enter alone or with Shift added does not.
    keyboard.Type({XK_Caps_Lock});
    keyboard.Type({XK_Control_L, XK_Alt_L, XK_Return});
    EXPECT_TRUE(QTest::qWaitFor([&] { return pressed == 2; }, 3000));
    keyboard.Type({XK_Caps_Lock});
    keyboard.Type({XK_Return});
    keyboard.Type({XK_Control_L, XK_Alt_L, XK_Shift_L, XK_Return});
    QTest::qWait(200);
    EXPECT_EQ(pressed, 2);

    key.UnRegisterKey();
    keyboard.Type({XK_Control_L, XK_Alt_L, XK_Return});
    QTest::qWait(200);
    EXPECT_EQ(pressed, 2);
}

TEST_F(GlobalHotKeysScreen, KeypadDigitsCountOnlyWithNumLockOn)
{
    int pressed = 0;
    TGlobalHotKey key;
    RegisterCtrlAlt(key, 100 /* Num 4 */, pressed);
    ASSERT_TRUE(key.Registered());
    keyboard.Type({XK_Control_L, XK_Alt_L, XK_KP_4});
    QTest::qWait(200);
    EXPECT_EQ(pressed, 0) << "Num Lock is off: the key is a cursor key";
    keyboard.Type({XK_Num_Lock});
    keyboard.Type({XK_Control_L, XK_Alt_L, XK_KP_4});
    EXPECT_TRUE(QTest::qWaitFor([&] { return pressed == 1; }, 3000));
    keyboard.Type({XK_Num_Lock});
}

TEST_F(GlobalHotKeysScreen, CombinationHeldByAnotherClientIsNotRegistered)
{
    ASSERT_TRUE(keyboard.Grab(XK_Insert, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1));
    TGlobalHotKey key;
    key.SetKey(HotKeyCodes::VK_INSERT);
    key.SetCtrl(true);
    key.SetAlt(true);
    key.RegisterKey();
    EXPECT_FALSE(key.Registered());
    // Our partial grabs were undone: the other client can take every lock state too.
    EXPECT_TRUE(keyboard.Grab(XK_Insert, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_LOCK));
    keyboard.Ungrab(XK_Insert, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_LOCK);

    keyboard.Ungrab(XK_Insert, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1);
    key.RegisterKey();
    EXPECT_TRUE(key.Registered());
    // Now it is ours, and the other client is refused.
    EXPECT_FALSE(keyboard.Grab(XK_Insert, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1));
    key.UnRegisterKey();
    EXPECT_TRUE(keyboard.Grab(XK_Insert, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1));
    keyboard.Ungrab(XK_Insert, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1);
}
