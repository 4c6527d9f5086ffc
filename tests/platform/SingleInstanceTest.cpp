#include "platform/SingleInstance.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <algorithm>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

TEST(SingleInstance, SecondLockOfTheSameNameSeesTheFirst)
{
    NamedMutex first("TestMutex");
    ASSERT_FALSE(first.Failed());
    EXPECT_FALSE(first.AlreadyExists());
    // flock locks belong to the open file, so a second open in this process stands in for a
    // second process.
    NamedMutex second("TestMutex");
    EXPECT_TRUE(second.AlreadyExists());
}

TEST(SingleInstance, MessagesReachTheWindowWithTheirText)
{
    std::vector<std::pair<int, std::string>> received;
    WindowHandle window([&](int message, const std::string &text) { received.emplace_back(message, text); });
    ASSERT_TRUE(window.Listening());
    const std::string handle = std::to_string(window.Handle());
    EXPECT_TRUE(PostWindowMessage(handle, 1027));
    EXPECT_TRUE(PostWindowMessage(handle, 1025, "/home/a b/c.kiv"));
    QElapsedTimer t;
    t.start();
    while (received.size() < 2 && t.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0], std::make_pair(1027, std::string()));
    EXPECT_EQ(received[1], std::make_pair(1025, std::string("/home/a b/c.kiv")));
    // Handles that are no number, or name no listening window, reach nothing.
    for (const char *bad : {"", "abc", "12x", "-5", "999999999"})
        EXPECT_FALSE(PostWindowMessage(bad, 1027)) << bad;
}

TEST(SingleInstance, ALineTooLongIsDroppedWholeAndTheConnectionGoesOn)
{
    // Past the limit, the end of a long line reads like a message of its own; a line at the
    // limit is still taken. The lines come in pieces, and all in one piece.
    const QByteArray lines = "1 " + QByteArray(8191, 'x') + "\n" + "1 " + QByteArray(8190, 'y') + "\n" +
                             "1 " + QByteArray(9000, 'z') + "\n" + "1 " + QByteArray(8191, 'w') + "7 tail\n" +
                             "2 /home/a.kiv\n";
    for (const qsizetype piece : {qsizetype(1000), lines.size()}) {
        std::vector<std::pair<int, std::string>> received;
        WindowHandle window([&](int message, const std::string &text) { received.emplace_back(message, text); });
        ASSERT_TRUE(window.Listening());
        QLocalSocket socket;
        socket.connectToServer(QString::fromStdString(WindowSocketPath(window.Handle())));
        ASSERT_TRUE(socket.waitForConnected(2000));
        for (qsizetype at = 0; at < lines.size(); at += piece) {
            socket.write(lines.mid(at, piece));
            socket.flush();
            QCoreApplication::processEvents();
        }
        QElapsedTimer t;
        t.start();
        while ((received.empty() || received.back().first != 2) && t.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        ASSERT_EQ(received.size(), 2u) << piece;
        EXPECT_EQ(received[0], std::make_pair(1, std::string(8190, 'y'))) << piece;
        EXPECT_EQ(received[1], std::make_pair(2, std::string("/home/a.kiv"))) << piece;
    }
}

TEST(SingleInstance, TheSocketIsClosedToOthersAndGoesWithTheWindow)
{
    std::string path;
    {
        WindowHandle window([](int, const std::string &) {});
        ASSERT_TRUE(window.Listening());
        path = WindowSocketPath(window.Handle());
        EXPECT_EQ(path.rfind(RuntimeFolder() + "/quorvel-window-", 0), 0u) << path;
        struct stat info {};
        ASSERT_EQ(::stat(path.c_str(), &info), 0);
        EXPECT_TRUE(S_ISSOCK(info.st_mode));
        EXPECT_EQ(info.st_mode & 0777, 0600u);
    }
    struct stat info {};
    EXPECT_NE(::stat(path.c_str(), &info), 0);
    // With the window gone, a message reaches nothing.
    EXPECT_FALSE(PostWindowMessage(std::to_string(::getpid()), 1027));
}

// Windows on two displays that share the runtime folder: a start reaches only the window of its
// own display (":0" and ":0.0" are one display), and lists only its display's windows.
TEST(SingleInstance, AStartReachesOnlyTheWindowOfItsOwnDisplay)
{
    const QByteArray display = qgetenv("DISPLAY"), wayland = qgetenv("WAYLAND_DISPLAY");
    qunsetenv("WAYLAND_DISPLAY");
    qputenv("DISPLAY", ":71");
    int received = 0;
    {
        WindowHandle window([&](int, const std::string &) { ++received; });
        ASSERT_TRUE(window.Listening());
        const std::string handle = std::to_string(window.Handle());
        const auto listed = [&] {
            const auto handles = SessionWindowHandles();
            return std::find(handles.begin(), handles.end(), handle) != handles.end();
        };
        EXPECT_EQ(DisplayName(), ":71");
        EXPECT_TRUE(listed());
        const struct {
            const char *display, *wayland;
            bool reached;
        } starts[] = {
            {":71.0", "", true},  {":72", "", false}, {"", "wayland-0", false},
            {"", "", false},      {":7", "", false},  {"host:71", "", false},
        };
        for (const auto &s : starts) {
            SCOPED_TRACE(std::string(s.display) + "|" + s.wayland);
            qputenv("DISPLAY", s.display);
            qputenv("WAYLAND_DISPLAY", s.wayland);
            EXPECT_EQ(PostWindowMessage(handle, 1027), s.reached);
            EXPECT_EQ(listed(), s.reached);
        }
        qputenv("DISPLAY", ":71");
        QElapsedTimer t;
        t.start();
        while (received < 1 && t.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        EXPECT_EQ(received, 1);
        // A display named by a path makes a plain file name.
        qputenv("DISPLAY", "");
        qputenv("WAYLAND_DISPLAY", "/run/user/1000/wayland-1");
        EXPECT_EQ(DisplayScopedName("QuorvelMutex"), "QuorvelMutex-%2Frun%2Fuser%2F1000%2Fwayland%2D1");
    }
    display.isNull() ? qunsetenv("DISPLAY") : qputenv("DISPLAY", display);
    wayland.isNull() ? qunsetenv("WAYLAND_DISPLAY") : qputenv("WAYLAND_DISPLAY", wayland);
}
