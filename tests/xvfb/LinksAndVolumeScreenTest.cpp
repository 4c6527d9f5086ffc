// The Help menu's links, the About box and the volume windows used as a person uses them, with the
// desktop's opener (xdg-open) and the volume window (pavucontrol) replaced on PATH by scripts that
// write down the arguments they were given.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <X11/keysym.h>

#include "ScreenTestSupport.h"
#include "XTestKeyboard.h"
#include "app/FormFolders.h"
#include "app/KIVMainForm.h"

namespace {

// The replaced programs must be first on PATH before the window is built and used, so this fixture
// wraps the base one: its own preparation comes first, and its undoing comes last.
class LinksAndVolumeScreen : public WindowInTestFolders {
protected:
    void SetUp() override
    {
        bin = tools.path() + "/bin";
        QDir().mkpath(QString::fromStdString(bin));
        for (const char *name : {"xdg-open", "pavucontrol"}) {
            const QString script = QString::fromStdString(bin + "/" + name);
            QFile f(script);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            // Each argument becomes one line, appended, so two starts show up as more lines than
            // one. A start without arguments leaves an empty log, which Lines takes for no start.
            f.write(QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> '%1'\n")
                        .arg(QString::fromStdString(Log(name)))
                        .toUtf8());
            f.close();
            f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        }
        savedPath = qgetenv("PATH");
        // The folder goes in front, so a search of PATH finds the scripts before installed
        // programs of the same names.
        qputenv("PATH", QByteArray::fromStdString(bin) + ":" + savedPath);
        WindowInTestFolders::SetUp();
    }
    void TearDown() override
    {
        WindowInTestFolders::TearDown();
        qputenv("PATH", savedPath);
    }
    std::string Log(const char *name) const { return tools.path() + "/" + name + ".log"; }
    // The lines a replaced program wrote, once it has written some.
    QStringList Lines(const char *name, int ms = 5000) const
    {
        QElapsedTimer t;
        t.start();
        QStringList lines;
        // The log is read at least once, 50 ms after the call, and then until it has a line or ms
        // has passed. A check that nothing was started therefore takes the whole of ms.
        do {
            QTest::qWait(50);
            QFile f(QString::fromStdString(Log(name)));
            if (f.open(QIODevice::ReadOnly))
                lines = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
        } while (lines.isEmpty() && t.elapsed() < ms);
        return lines;
    }
    // The scripts only append, so the log is removed before a step whose lines are to be counted
    // alone; the next start creates it again.
    void Forget(const char *name) const { QFile::remove(QString::fromStdString(Log(name))); }
    void Choose(QMenu *menu, const char *item)
    {
        QAction *action = menu->findChild<QAction *>(QString::fromLatin1(item));
        // A failed assertion here leaves only this helper; the test itself goes on after the call.
        ASSERT_TRUE(action) << item;
        action->trigger();
    }

    TempDir tools;
    std::string bin;
    QByteArray savedPath;
    XTestKeyboard x;
};

} // namespace

TEST_F(LinksAndVolumeScreen, HelpLinksAboutBoxAndVolumeWindows)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !x.Ok())
        GTEST_SKIP() << "needs an X server with XTest";
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));

    Choose(form->FMenus.HelpMenu, "Homepage2");
    QStringList lines = Lines("xdg-open");
    // One start with one argument gives exactly one line. The check stops the test otherwise,
    // because lines[0] is read next.
    ASSERT_EQ(lines.size(), 1);
    const QUrl home(lines[0], QUrl::StrictMode);
    EXPECT_TRUE(home.isValid());
    EXPECT_TRUE(home.scheme() == "https" || home.scheme() == "http") << lines[0].toStdString();

    Forget("xdg-open");
    Choose(form->FMenus.HelpMenu, "Support2");
    lines = Lines("xdg-open");
    ASSERT_EQ(lines.size(), 1);
    const QUrl mail(lines[0], QUrl::StrictMode);
    EXPECT_EQ(mail.scheme(), "mailto");
    // Full decoding turns an escaped space, %20, back into a space, so the prefix can be compared
    // as plain text.
    EXPECT_TRUE(QUrlQuery(mail).queryItemValue("subject", QUrl::FullyDecoded).startsWith("Support request:"));

    // About opens and Esc, typed on the X server, closes it.
    QString title;
    // Set before the menu item is chosen, because the box runs its own event loop and Choose
    // returns only after it closes. The timer fires inside that loop; if no box is up by then,
    // title stays empty and the comparison below fails.
    QTimer::singleShot(300, [&] {
        QWidget *about = QApplication::activeModalWidget();
        if (about) {
            title = about->windowTitle();
            about->activateWindow();
            // XTest keys go to whichever window has the focus, so the box gets time to receive it
            // before Esc is typed.
            QTest::qWait(200);
            x.Type({XK_Escape});
        }
    });
    QElapsedTimer t;
    t.start();
    Choose(form->FMenus.HelpMenu, "About3");
    EXPECT_EQ(title, "About Quorvel ");
    EXPECT_LT(t.elapsed(), 5000);

    // The volume windows, each on its tab.
    const std::pair<const char *, const char *> items[] = {{"Playback1", "--tab=3"}, {"Recording1", "--tab=4"}};
    for (const auto &[item, tab] : items) {
        Forget("pavucontrol");
        Choose(form->FMenus.OptionsMenu, item);
        EXPECT_EQ(Lines("pavucontrol"), QStringList{tab}) << item;
    }
}

namespace {
// A top-level window of a pretended program on the X server, named by its WM_CLASS.
struct ProgramWindow {
    // A connection of its own makes this a separate client to the X server. The members are
    // initialised in this order: root and id both need x.
    xcb_connection_t *x = xcb_connect(nullptr, nullptr);
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
    xcb_window_t id = xcb_generate_id(x);
    explicit ProgramWindow(const char *instanceAndClass, size_t length)
    {
        xcb_create_window(x, XCB_COPY_FROM_PARENT, id, root, 10, 10, 100, 80, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        // WM_CLASS holds two strings, each ended by a zero byte, so length must count both zeros:
        // "pavucontrol\0Pavucontrol" is 11 + 1 + 11 + 1 = 24 bytes, where strlen would stop at 11.
        // It is set before mapping, so the window is never shown without its class.
        xcb_change_property(x, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, uint32_t(length),
                            instanceAndClass);
        xcb_map_window(x, id);
        // xcb only queues these requests; without the flush the window might not appear until a
        // later call sends them.
        xcb_flush(x);
    }
    ~ProgramWindow()
    {
        xcb_destroy_window(x, id);
        // The server destroys a client's windows when its connection closes, even if the request
        // above was still queued.
        xcb_disconnect(x);
    }
    bool Shown() const
    {
        // The reply is null on an error, which counts as not shown. The caller owns it and must
        // free it.
        xcb_get_window_attributes_reply_t *a = xcb_get_window_attributes_reply(x, xcb_get_window_attributes(x, id), nullptr);
        const bool shown = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(a);
        return shown;
    }
    // True when no other shown top-level window lies above it.
    bool OnTop() const
    {
        xcb_query_tree_reply_t *tree = xcb_query_tree_reply(x, xcb_query_tree(x, root), nullptr);
        bool top = false;
        if (tree) {
            const xcb_window_t *children = xcb_query_tree_children(tree);
            // The server lists children from bottom to top, so the search starts at the end and
            // the first viewable window decides. With mixer, other and an unmapped window in that
            // order, the last is skipped and other is on top. Only direct children of the root are
            // looked at.
            for (int i = xcb_query_tree_children_length(tree) - 1; i >= 0; --i) {
                xcb_get_window_attributes_reply_t *a =
                    xcb_get_window_attributes_reply(x, xcb_get_window_attributes(x, children[i]), nullptr);
                const bool shown = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
                std::free(a);
                if (shown) {
                    top = children[i] == id;
                    break;
                }
            }
        }
        std::free(tree);
        return top;
    }
};
} // namespace

TEST_F(LinksAndVolumeScreen, MixerItemBringsTheOpenMixerWindowToTheFrontInsteadOfStartingAnother)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X server";
    form->Volume.FUseVVol = true; // the programs' own volumes
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    Forget("pavucontrol");
    form->Mixer1Click();
    EXPECT_EQ(Lines("pavucontrol"), QStringList{"--tab=1"}) << "none open: one is started";

    static const char mixerClass[] = "pavucontrol\0Pavucontrol";
    ProgramWindow mixer(mixerClass, sizeof mixerClass);
    static const char otherClass[] = "other\0Other";
    ProgramWindow other(otherClass, sizeof otherClass); // opened later, so above the mixer
    // The two programs' requests travel on separate connections, so the stacking is confirmed
    // first; otherwise the mixer might already be in front and the next click would prove nothing.
    ASSERT_TRUE(WaitFor([&] { return other.OnTop(); }));
    Forget("pavucontrol");
    form->Mixer1Click();
    EXPECT_TRUE(WaitFor([&] { return mixer.OnTop(); })) << "the open mixer comes to the front";
    EXPECT_TRUE(Lines("pavucontrol", 1000).isEmpty()) << "no second mixer";

    // A minimized mixer window is restored.
    xcb_unmap_window(mixer.x, mixer.id);
    // The window state a window manager records for a minimized window: 3 is IconicState, and 0
    // means no icon window.
    const uint32_t iconic[2] = {3, 0};
    // The 0 lets the server create the atom if nobody has used it yet; 8 is the length of the
    // name.
    xcb_intern_atom_reply_t *state = xcb_intern_atom_reply(mixer.x, xcb_intern_atom(mixer.x, 0, 8, "WM_STATE"), nullptr);
    ASSERT_NE(state, nullptr);
    xcb_change_property(mixer.x, XCB_PROP_MODE_REPLACE, mixer.id, state->atom, state->atom, 32, 2, iconic);
    std::free(state);
    xcb_flush(mixer.x);
    // Waits until the server has really unmapped the window, since a mixer still visible would
    // satisfy the check after the click at once.
    ASSERT_TRUE(WaitFor([&] { return !mixer.Shown(); }));
    form->Mixer1Click();
    EXPECT_TRUE(WaitFor([&] { return mixer.Shown(); }));
    // The log was last removed before the previous click, so this covers both clicks made with a
    // mixer open.
    EXPECT_TRUE(Lines("pavucontrol", 500).isEmpty());
}
