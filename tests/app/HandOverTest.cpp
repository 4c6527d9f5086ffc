// Two real processes: the first start keeps running, a second start hands over its document.
#include "../recorder/DocumentFixtures.h"
#include "app/KIVMainForm.h"
#include "FormFolders.h"
#include "app/SettingsKeys.h"
#include "app/StartUp.h"
#include "fakes/ScriptedDialogs.h"
#include "fakes/TempDir.h"
#include "platform/Registry.h"
#include "platform/SingleInstance.h"

#include <QCoreApplication>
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

void writeLecture(const std::string &path)
{
    fixture::write(path, fixture::lecture(fixture::audio(2000) + fixture::header(fixture::pcmWord()) +
                                              fixture::entry(1, 0, 2000),
                                          "Course\r\n46000\r\nSubject\r\nLecturer\r\n", "", ""));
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
    writeLecture(document.toStdString());
    EXPECT_EQ(secondStart({dir.filePath("My"), "Lectures/Week", "1", "intro.kiv"}), 0);
    EXPECT_EQ(setting("NewKIVCassette"), document.toStdString());
    EXPECT_TRUE(waitFor([&] { return setting("CurrentFolder") == folder.toStdString() + "/"; }))
        << "the running copy did not take the document; CurrentFolder is " << setting("CurrentFolder");
    EXPECT_EQ(first.state(), QProcess::Running);

    first.kill();
    first.waitForFinished();
}

TEST(HandOver, SecondStartPostsOpenOnlyForAnExistingDocumentAndShowOtherwise)
{
    QFile::remove(QString::fromStdString(Registry::HiveFile(Hive::CurrentUser)));
    std::vector<std::pair<int, std::string>> received;
    WindowHandle running([&](int message, const std::string &text) { received.emplace_back(message, text); });
    ASSERT_TRUE(running.Listening());
    Registry::WriteString(Hive::CurrentUser, Key, "KIVHandle", std::to_string(running.Handle()));

    TempDir dir;
    const std::string document = dir.file("Week 1  two blanks.kiv");
    writeLecture(document);
    EXPECT_EQ(HandOverToRunningInstance({}), WM_SHOWMAINWINDOW);
    EXPECT_EQ(HandOverToRunningInstance({dir.file("missing.kiv")}), WM_SHOWMAINWINDOW);
    EXPECT_EQ(setting("NewKIVCassette"), "") << "nothing is written without an existing document";
    // Split at blanks the parts join with single blanks: this name needs its one argument.
    EXPECT_EQ(HandOverToRunningInstance({dir.file("Week"), "1", "two", "blanks.kiv"}), WM_SHOWMAINWINDOW);
    EXPECT_EQ(HandOverToRunningInstance({document}), WM_OPENHANDEDOVERFILE);
    EXPECT_EQ(setting("NewKIVCassette"), document);
    QElapsedTimer t;
    t.start();
    while (received.size() < 4 && t.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_EQ(received.size(), 4u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(received[i], std::make_pair(WM_SHOWMAINWINDOW, std::string()));
    EXPECT_EQ(received[3], std::make_pair(WM_OPENHANDEDOVERFILE, document));

    // The settings name a window this session cannot reach: a handle that is no number, or the
    // window of the user's other login (listening in that login's runtime folder). The copy that
    // runs in this session still gets the document.
    for (const char *handle : {"12ab", "987654321"}) {
        SCOPED_TRACE(handle);
        received.clear();
        Registry::WriteString(Hive::CurrentUser, Key, "NewKIVCassette", "");
        Registry::WriteString(Hive::CurrentUser, Key, "KIVHandle", handle);
        EXPECT_EQ(HandOverToRunningInstance({document}), WM_OPENHANDEDOVERFILE);
        EXPECT_EQ(setting("NewKIVCassette"), document);
        t.restart();
        while (received.empty() && t.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        EXPECT_EQ(received, (std::vector<std::pair<int, std::string>>{{WM_OPENHANDEDOVERFILE, document}}));
    }
}

// With no copy listening in this session (what a killed copy left is no window), a handle that
// reaches nobody ends the second start quietly; the document is still left in the store.
TEST(HandOver, ASecondStartWithNoWindowToReachEndsQuietly)
{
    QFile::remove(QString::fromStdString(Registry::HiveFile(Hive::CurrentUser)));
    TempDir dir;
    const std::string document = dir.file("lecture.kiv");
    writeLecture(document);
    Registry::WriteString(Hive::CurrentUser, Key, "KIVHandle", "987654321");
    EXPECT_EQ(HandOverToRunningInstance({document}), 0);
    EXPECT_EQ(setting("NewKIVCassette"), document);
}

TEST(HandOver, TheRunningCopyIgnoresADocumentWhilePlayingAndOpensItLater)
{
    TempDir work, docs;
    ScopedScriptedDialogs boxes;
    TKIVForm form;
    OpenInTestFolders(form, docs.path(), work.path());
    const std::string untitled = form.Doc().CurrentKIVFile;
    const std::string document = docs.file("Week.1.intro.kiv");
    writeLecture(document);

    form.FPlaying = true;
    form.WMOpenHandedOverFile(document);
    EXPECT_EQ(form.Doc().CurrentKIVFile, untitled);
    EXPECT_FALSE(form.isVisible());
    form.FPlaying = false;

    // The user cancels the save question: nothing is opened and the window stays hidden.
    form.Doc().FModified = true;
    boxes->answers = {mrCancel};
    form.WMOpenHandedOverFile(document);
    EXPECT_EQ(form.Doc().CurrentKIVFile, untitled);
    EXPECT_FALSE(form.isVisible());
    form.Doc().FModified = false;

    // Without a path in the message the stored one is used.
    Registry::WriteString(Hive::CurrentUser, Key, "NewKIVCassette", document);
    form.WMOpenHandedOverFile();
    EXPECT_EQ(form.Doc().CurrentKIVFile, document);
    EXPECT_EQ(form.FCurrentFolder, docs.path() + "/");
    EXPECT_EQ(form.Doc().FTickerDocText, form.Settings.mnameTextColor4 + "Week.1.intro|");
    EXPECT_EQ(form.Doc().FSectionCount, 1);
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(boxes->shown.size(), 1u); // only the save question

    // A start without a document brings the hidden window back.
    form.hide();
    form.WMShowMainWindow();
    EXPECT_TRUE(form.isVisible());
    form.Doc().CloseCassetteStream();
}
