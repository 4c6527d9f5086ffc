// The main window going into the tray and coming back while a tray shows its icon: the window
// hides and shows, and the tray picture is the active one. A window of the test owns the tray
// selection, as a desktop panel's tray does.
#include "ScreenTestSupport.h"
#include "app/FormFolders.h"
#include "app/KIVMainForm.h"
#include "app/TrayIconEx.h"
#include "recorder/TransportButtons.h"

#include <QAction>
#include <QIcon>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <functional>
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

// Whichever way the window goes into the tray or comes back from it, the tray shows the active
// picture set, also when the program had been deactivated before.
TEST_F(TrayMinimizeScreen, GoingToTheTrayAndComingBackShowTheActivePicture)
{
    PretendTray tray;
    if (!TTrayIconEx::Available())
        GTEST_SKIP() << "no X display with a tray selection";
    form->SetNoTray(false);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    const std::string folder = form->FProgramFolder;
    const QImage active = Picture(QIcon(QString::fromStdString(folder + "idle1.ico")));
    const QImage inactive = Picture(QIcon(QString::fromStdString(folder + "idle4.ico")));
    ASSERT_NE(active, inactive);
    form->Doc().Buttons.ExitButtonState = sbsEnabled;
    const struct {
        const char *way;
        std::function<void()> run;
        bool visibleAfter;
    } ways[] = {
        // What the window manager's minimize delivers to the window.
        {"minimize", [&] { form->setWindowState(form->windowState() | Qt::WindowMinimized); }, false},
        {"double click on the tray icon", [&] { form->SysTrayIconDblClick(); }, true},
        {"exit button", [&] { form->exitButtonClick(); }, false},
        {"the tray's Show KIV",
         [&] { form->Tray.PopupMenu1->findChild<QAction *>(QStringLiteral("ShowMainWindow1"))->trigger(); }, true},
    };
    for (const auto &w : ways) {
        SCOPED_TRACE(w.way);
        form->Window.FAppActive = false;
        form->UpdateTrayIcon();
        ASSERT_EQ(Picture(form->Tray.SysTrayIcon->Icon()), inactive);
        w.run();
        EXPECT_TRUE(form->Window.FAppActive);
        EXPECT_EQ(Picture(form->Tray.SysTrayIcon->Icon()), active);
        EXPECT_TRUE(WaitFor([&] { return form->isVisible() == w.visibleAfter; }));
    }
}
