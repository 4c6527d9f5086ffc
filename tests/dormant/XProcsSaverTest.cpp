// The screen-saver question asked over a private session bus with a stand-in screen saver.
#include <gtest/gtest.h>

#include "dormant/xProcsSystem.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QProcess>
#include <QThread>

#include <atomic>

namespace {
// Answers GetActive on org.freedesktop.ScreenSaver with the value a test sets.
class FakeSaver : public QDBusVirtualObject {
public:
    // Set by the test's thread and read by the thread that answers bus calls, hence atomic.
    std::atomic<bool> Active{false};
    QString introspect(const QString &) const override { return QString(); }
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        // Returning false leaves other calls unanswered here, and Qt then replies with an error.
        if (message.member() != QLatin1String("GetActive"))
            return false;
        connection.send(message.createReply(QVariant(Active.load())));
        return true;
    }
};
} // namespace

TEST(XProcsSaver, AsksTheSessionBus)
{
    QProcess daemon;
    // Without forking, the daemon stays a child process that can be killed at the end. Its address
    // goes to standard output and is read from there.
    daemon.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
    if (!daemon.waitForStarted(5000) || !daemon.waitForReadyRead(5000))
        GTEST_SKIP() << "no dbus-daemon to run a private session bus";
    const QByteArray address = daemon.readLine().trimmed();
    // Has to be set before the first question, so that sysSaverRunning finds this bus and not the
    // desktop's.
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);

    EXPECT_FALSE(sysSaverRunning()); // a bus without a screen saver: none is running

    QThread thread;
    thread.start();
    auto *saver = new FakeSaver;
    saver->moveToThread(&thread);
    QDBusConnection service = QDBusConnection::connectToBus(QString::fromUtf8(address), "fake-saver");
    ASSERT_TRUE(service.isConnected());
    ASSERT_TRUE(service.registerVirtualObject("/org/freedesktop/ScreenSaver", saver));
    ASSERT_TRUE(service.registerService("org.freedesktop.ScreenSaver"));
    saver->Active = true;
    EXPECT_TRUE(sysSaverRunning());
    saver->Active = false;
    EXPECT_FALSE(sysSaverRunning());

    service.unregisterObject("/org/freedesktop/ScreenSaver");
    QDBusConnection::disconnectFromBus("fake-saver");
    // The object is deleted in its own thread, and the blocking call finishes before that thread
    // is told to quit.
    QMetaObject::invokeMethod(saver, [saver] { delete saver; }, Qt::BlockingQueuedConnection);
    thread.quit();
    thread.wait();
    daemon.kill();
    daemon.waitForFinished();
}
