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
#include "app/NoteMessageForm.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <functional>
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

// Fresh settings for a first start that shows no start-up information box: a document handed
// over waits while a box is open, and nobody closes one here.
void freshSettingsWithoutStartupBox()
{
    QFile::remove(QString::fromStdString(Registry::HiveFile(Hive::CurrentUser)));
    Registry::WriteString(Hive::CurrentUser, Key, "ShowInfo", "OFF");
}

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
    freshSettingsWithoutStartupBox();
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

// Two displays share the runtime folder: a start on the second opens its own window there, and a
// start on the first display still hands its document to the copy running on it.
TEST(HandOver, AStartOnAnotherDisplayOpensItsOwnWindow)
{
    freshSettingsWithoutStartupBox();
    const auto onDisplay = [](QProcess &process, const char *display) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(display));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    };
    QProcess first;
    onDisplay(first, ":81");
    first.start(program(), {});
    ASSERT_TRUE(first.waitForStarted());
    const std::string firstPid = std::to_string(first.processId());
    ASSERT_TRUE(waitFor([&] { return setting("KIVHandle") == firstPid && !setting("CurrentFolder").empty(); }))
        << "the first start never finished starting";

    QTemporaryDir dir;
    const QString there = dir.filePath("there.kiv");
    writeLecture(there.toStdString());
    QProcess second;
    onDisplay(second, ":82");
    second.start(program(), {there});
    ASSERT_TRUE(second.waitForStarted());
    const std::string secondPid = std::to_string(second.processId());
    // A running copy of its own: its window's handle is the one the settings name now.
    EXPECT_TRUE(waitFor([&] { return setting("KIVHandle") == secondPid; }))
        << "the start on the second display did not open a window of its own";
    EXPECT_TRUE(waitFor([&] { return setting("CurrentKIVFile") == there.toStdString(); }));
    EXPECT_EQ(second.state(), QProcess::Running);

    // The settings name the second display's window: a start on the first reaches its own.
    QDir().mkpath(dir.filePath("here"));
    const QString here = dir.filePath("here/here.kiv");
    writeLecture(here.toStdString());
    QProcess third;
    onDisplay(third, ":81.0");
    third.start(program(), {here});
    EXPECT_TRUE(third.waitForFinished(15000)) << "the start on the first display did not hand over";
    EXPECT_TRUE(waitFor([&] { return setting("CurrentFolder") == dir.filePath("here").toStdString() + "/"; }));
    EXPECT_EQ(first.state(), QProcess::Running);

    for (QProcess *p : {&first, &second, &third}) {
        p->kill();
        p->waitForFinished();
    }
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

// A document handed over while playing or recording waits for Stop, then opens.
TEST(HandOver, TheRunningCopyKeepsADocumentWhilePlayingOrRecordingAndOpensItAfterStop)
{
    TempDir work, docs;
    ScopedScriptedDialogs boxes;
    TKIVForm form;
    OpenInTestFolders(form, docs.path(), work.path());
    const struct {
        const char *what;
        bool TKIVForm::*running;
    } cases[] = {{"playing", &TKIVForm::FPlaying}, {"recording", &TKIVForm::FRecording}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string before = form.Doc().CurrentKIVFile;
        const std::string handed = docs.file(std::string(c.what) + ".kiv");
        writeLecture(handed);
        form.*c.running = true;
        form.WMOpenHandedOverFile(handed);
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 500)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        EXPECT_EQ(form.Doc().CurrentKIVFile, before);
        EXPECT_FALSE(form.isVisible());
        form.*c.running = false; // Stop
        t.restart();
        while (form.Doc().CurrentKIVFile != handed && t.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        EXPECT_EQ(form.Doc().CurrentKIVFile, handed);
        EXPECT_TRUE(form.isVisible());
        EXPECT_TRUE(form.Window.FHandOvers.empty());
        form.hide();
    }
    const std::string current = form.Doc().CurrentKIVFile;
    const std::string document = docs.file("Week.1.intro.kiv");
    writeLecture(document);
    boxes->shown.clear();

    // The user cancels the save question: nothing is opened and the window stays hidden.
    form.Doc().FModified = true;
    boxes->answers = {mrCancel};
    form.WMOpenHandedOverFile(document);
    EXPECT_EQ(form.Doc().CurrentKIVFile, current);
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

// A second start's document comes while a box, a dialog or a menu of the running copy is open:
// it waits until that closes, so that nothing the box still shows is acted on with the new
// document's data. Several that came meanwhile open in turn, the last staying open.
TEST(HandOver, DocumentsHandedOverUnderADialogOrAMenuOpenInTurnOnceItCloses)
{
    TempDir work, docs;
    ScopedScriptedDialogs boxes;
    TKIVForm form;
    OpenInTestFolders(form, docs.path(), work.path());

    // The Sections list comes last: it needs a document with sections, which the others open.
    const struct {
        const char *what;
        std::function<void(std::function<void()>)> run; // runs the box; the function closes it
    } cases[] = {
        {"a modal dialog",
         [&](std::function<void()> &&during) {
             QDialog dialog(&form);
             QTimer::singleShot(0, &dialog, [&] { during(), dialog.reject(); });
             dialog.exec();
         }},
        {"a menu",
         [&](std::function<void()> &&during) {
             QMenu menu(&form);
             menu.addAction(QStringLiteral("item"));
             QTimer::singleShot(0, &menu, [&] { during(), menu.close(); });
             menu.exec(QPoint(10, 10));
         }},
        {"the Sections list",
         [&](std::function<void()> &&during) {
             QTimer::singleShot(0, &form, [&] {
                 auto *list = qobject_cast<TNoteMessage *>(QApplication::activeModalWidget());
                 ASSERT_NE(list, nullptr);
                 during();
                 list->close();
             });
             form.ListNotations1Click();
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string first = docs.file(std::string(c.what) + " 1.kiv");
        const std::string second = docs.file(std::string(c.what) + " 2.kiv");
        writeLecture(first);
        writeLecture(second);
        const std::string before = form.Doc().CurrentKIVFile;
        c.run([&] {
            // As the socket delivers them: posted, taken by the box's own loop.
            QCoreApplication::postEvent(&form, new TKIVMessage(WM_OPENHANDEDOVERFILE, first));
            QCoreApplication::postEvent(&form, new TKIVMessage(WM_OPENHANDEDOVERFILE, second));
            QElapsedTimer t;
            t.start();
            while (t.elapsed() < 500)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            EXPECT_EQ(form.Doc().CurrentKIVFile, before) << "a document was opened under the open box";
        });
        QElapsedTimer t;
        t.start();
        while (form.Doc().CurrentKIVFile != second && t.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        EXPECT_EQ(form.Doc().CurrentKIVFile, second);
        // Both were opened, in the order they came.
        EXPECT_EQ(form.ReadSetting("RecentKIVFile1"), second);
        EXPECT_EQ(form.ReadSetting("RecentKIVFile2"), first);
        EXPECT_TRUE(form.Window.FHandOvers.empty());
    }
    form.Doc().CloseCassetteStream();
}
