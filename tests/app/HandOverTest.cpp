// Two real processes: the first start keeps running, a second start hands over its document.
#include "app/SettingsKeys.h"
#include "platform/Registry.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace {

const std::string Key = SettingsKeyPath("4.5");

std::string setting(const char *name) { return Registry::ReadString(Hive::CurrentUser, Key, name).value_or(""); }

template <typename F> bool waitFor(F condition, int ms = 15000)
{
    QElapsedTimer t;
    t.start();
    while (!condition()) {
        if (t.elapsed() > ms)
            return false;
        QThread::msleep(50);
    }
    return true;
}

QString program() { return QStringLiteral(QUORVEL_BIN_DIR "/quorvel"); }

// Runs a second start and returns its exit code (-1 when it did not end in time).
int secondStart(const QStringList &arguments)
{
    QProcess second;
    second.start(program(), arguments);
    if (!second.waitForFinished(15000)) {
        second.kill();
        second.waitForFinished();
        return -1;
    }
    return second.exitStatus() == QProcess::NormalExit ? second.exitCode() : -1;
}

} // namespace

TEST(HandOver, SecondStartHandsItsDocumentToTheRunningCopyAndEnds)
{
    QFile::remove(QString::fromStdString(Registry::HiveFile(Hive::CurrentUser)));
    QProcess first;
    first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    first.start(program(), {});
    ASSERT_TRUE(first.waitForStarted());
    const std::string pid = std::to_string(first.processId());
    ASSERT_TRUE(waitFor([&] { return setting("KIVHandle") == pid && !setting("CurrentFolder").empty(); }))
        << "the first start never finished starting";
    const std::string before = setting("CurrentFolder");

    // No argument, or a file that does not exist: the running copy is only brought forward.
    QTemporaryDir dir;
    EXPECT_EQ(secondStart({}), 0);
    EXPECT_EQ(secondStart({dir.filePath("missing.kiv")}), 0);
    EXPECT_EQ(setting("NewKIVCassette"), "");
    QThread::msleep(300);
    EXPECT_EQ(setting("CurrentFolder"), before);
    EXPECT_EQ(first.state(), QProcess::Running);

    // A path with blanks split over several unquoted arguments arrives whole.
    const QString folder = dir.filePath("My Lectures");
    QDir().mkpath(folder);
    const QString document = folder + "/Week 1 intro.kiv";
    QFile file(document);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_EQ(secondStart({dir.filePath("My"), "Lectures/Week", "1", "intro.kiv"}), 0);
    EXPECT_EQ(setting("NewKIVCassette"), document.toStdString());
    EXPECT_TRUE(waitFor([&] { return setting("CurrentFolder") == folder.toStdString() + "/"; }))
        << "the running copy did not take the document; CurrentFolder is " << setting("CurrentFolder");
    EXPECT_EQ(first.state(), QProcess::Running);

    first.kill();
    first.waitForFinished();
}
