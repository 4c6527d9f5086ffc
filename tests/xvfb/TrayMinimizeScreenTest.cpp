// Minimizing the main window while a tray shows its icon: the window goes into the tray and the
// tray picture turns to the inactive one. A window of the test owns the tray selection, as a
// desktop panel's tray does.
#include "ScreenTestSupport.h"
#include "app/FormFolders.h"
#include "app/KIVMainForm.h"
#include "app/TrayIconEx.h"

#include <QIcon>
#include <QTest>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <string>

namespace {

// Owns _NET_SYSTEM_TRAY_S<screen> for as long as it lives.
struct PretendTray {
    int screen = 0;
    xcb_connection_t *x = xcb_connect(nullptr, &screen);
    xcb_window_t id = xcb_generate_id(x);
    PretendTray()
    {
        auto roots = xcb_setup_roots_iterator(xcb_get_setup(x));
        for (int i = 0; i < screen && roots.rem; ++i)
            xcb_screen_next(&roots);
        xcb_create_window(x, XCB_COPY_FROM_PARENT, id, roots.data->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        const std::string name = "_NET_SYSTEM_TRAY_S" + std::to_string(screen);
        xcb_intern_atom_reply_t *atom =
            xcb_intern_atom_reply(x, xcb_intern_atom(x, 0, uint16_t(name.size()), name.c_str()), nullptr);
        if (atom)
            xcb_set_selection_owner(x, id, atom->atom, XCB_CURRENT_TIME);
        std::free(atom);
        xcb_flush(x);
    }
    ~PretendTray()
    {
        xcb_destroy_window(x, id);
        xcb_disconnect(x);
    }
};

QImage Picture(const QIcon &icon) { return icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32); }

class TrayMinimizeScreen : public WindowInTestFolders {};

} // namespace

TEST_F(TrayMinimizeScreen, MinimizingGoesToTheTrayWithTheInactivePicture)
{
    PretendTray tray;
    if (!TTrayIconEx::Available())
        GTEST_SKIP() << "no X display with a tray selection";
    form->SetNoTray(false);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    form->Window.FAppActive = true;
    form->UpdateTrayIcon();
    const std::string folder = form->FProgramFolder;
    ASSERT_EQ(Picture(form->Tray.SysTrayIcon->Icon()), Picture(QIcon(QString::fromStdString(folder + "idle1.ico"))));

    // What the window manager's minimize delivers to the window.
    form->setWindowState(form->windowState() | Qt::WindowMinimized);
    EXPECT_FALSE(form->Window.FAppActive);
    EXPECT_EQ(Picture(form->Tray.SysTrayIcon->Icon()), Picture(QIcon(QString::fromStdString(folder + "idle4.ico"))))
        << "the inactive picture";
    EXPECT_TRUE(WaitFor([&] { return !form->isVisible(); })) << "hidden into the tray";
}
