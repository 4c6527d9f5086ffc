#include "platform/SingleInstance.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocalSocket>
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
        socket.connectToServer(QString::fromStdString(RuntimeFolder()) + "/quorvel-window-" +
                               QString::number(window.Handle()));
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
        path = RuntimeFolder() + "/quorvel-window-" + std::to_string(window.Handle());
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
