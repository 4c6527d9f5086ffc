// The utility unit's system routines: temporary folder, delay, beep, colour depth, screen saver and
// the program's command line.
#include "xProcsSystem.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <thread>

std::string sysTempPath()
{
    return IncludeTrailingPathDelimiter(QDir::tempPath().toStdString());
}

void sysDelay(int32_t ms)
{
    QElapsedTimer clock;
    clock.start();
    // The first check comes before any event is handled: a wait of 0 or less returns at once.
    while (clock.elapsed() < ms) {
        const int64_t left = ms - clock.elapsed();
        if (QCoreApplication::instance()) {
            // Handles the application's events until the time is up, without spinning.
            QEventLoop loop;
            QTimer::singleShot(std::chrono::milliseconds(std::max<int64_t>(left, 1)), Qt::PreciseTimer, &loop,
                               &QEventLoop::quit);
            loop.exec();
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(left));
        }
    }
}

void sysBeep()
{
    if (qobject_cast<QApplication *>(QCoreApplication::instance()))
        QApplication::beep();
}

int64_t sysColorDepth()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    const int bits = screen ? screen->depth() : 24;
    return int64_t(uint32_t(1) << (unsigned(bits) % 32));
}

bool sysSaverRunning(int32_t)
{
    // The desktop's screen saver answers on the session bus; no bus or no screen saver means none
    // is running.
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    const QDBusMessage call = QDBusMessage::createMethodCall(
        "org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver", "GetActive");
    const QDBusReply<bool> active = bus.call(call, QDBus::Block, 1000);
    return active.isValid() && active.value();
}

std::string strCmdLine()
{
    if (!QCoreApplication::instance())
        return std::string();
    const QStringList arguments = QCoreApplication::arguments();
    return arguments.mid(1).join(' ').toStdString();
}
