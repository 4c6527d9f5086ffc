// The titles the window system shows for the program's boxes are their captions as written, not
// followed by the program's name again ("Quorvel - MAC — Quorvel").
#include "app/StartUp.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QTest>
#include <gtest/gtest.h>
#include <cstring>
#include <xcb/xcb.h>

namespace {
// The window's _NET_WM_NAME as the window manager reads it.
std::string WindowName(xcb_connection_t *c, xcb_window_t window)
{
    // The 0 asks the server to create a missing atom, so XCB_ATOM_NONE comes back only when the
    // request itself fails.
    auto atom = [c](const char *name) {
        xcb_intern_atom_reply_t *reply =
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(strlen(name)), name), nullptr);
        const xcb_atom_t a = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
        free(reply);
        return a;
    };
    // The length counts 4-byte units, so 1024 reads up to 4096 bytes. A missing property, or one
    // of another type, gives a value of length 0 and so an empty name.
    xcb_get_property_reply_t *reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 0, 1024), nullptr);
    std::string name;
    // The value has no terminating zero, so its length must be passed along.
    if (reply)
        name.assign(static_cast<const char *>(xcb_get_property_value(reply)),
                    static_cast<size_t>(xcb_get_property_value_length(reply)));
    free(reply);
    return name;
}
} // namespace

TEST(WindowTitleScreen, BoxCaptionsAreNotFollowedByTheProgramsName)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X server";
    ApplyApplicationIdentity();
    // A connection separate from Qt's reads what the server holds, not what Qt remembers.
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    ASSERT_FALSE(xcb_connection_has_error(c));
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Quorvel - MAC"), QStringLiteral("Disk Write Error"));
    box.show();
    // The two connections share no request order; exposure shows that the server has already
    // handled Qt's earlier requests.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    EXPECT_EQ(WindowName(c, static_cast<xcb_window_t>(box.winId())), "Quorvel - MAC");
    box.setWindowTitle(QString());
    // Runs the event loop so the changed title can reach the server before the other connection
    // reads it.
    QTest::qWait(50);
    EXPECT_EQ(WindowName(c, static_cast<xcb_window_t>(box.winId())), "Quorvel") << "an empty caption names the program";
    box.close();
    xcb_disconnect(c);
}
