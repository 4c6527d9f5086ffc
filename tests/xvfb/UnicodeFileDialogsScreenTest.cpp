// The program's file dialogs used as a person uses them, on an X server: File > "Save As ..."
// saves a two-section document under a path in Cyrillic and CJK, File > "Open ..." opens it
// again from that path put into the dialog and Enter (its second section plays after the
// next-section button), and File > Import adds a WAV file from the same folder. Keys and clicks come from
// xdotool, each held about 80 ms; the wide path is pasted from the clipboard into the dialog's
// name field (Ctrl+A, Ctrl+V), then Enter. On failure a screenshot is kept in the test's working
// folder.
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>

#include "ScreenTestSupport.h"
#include "app/FormFolders.h"
#include "app/KIVMainForm.h"
#include "app/QtUserInterface.h"
#include "base/SysUtils.h"
#include "conversion/WavFixtures.h"
#include "platform/AudioPending.h"
#include "platform/AudioVirtualCard.h"

namespace {

class UnicodeFileDialogsScreen : public WindowInTestFolders {
protected:
    void TearDown() override
    {
        if (HasFailure())
            SaveFailureScreenshot("UnicodeFileDialogsScreen");
        Audio::DeliverPending();
        WindowInTestFolders::TearDown();
        card.Reset();
    }

    // Runs xdotool while this program's events keep running (the keyboard mapping xdotool sets up
    // for a character holds only while it types it).
    static bool Xdotool(const QStringList &arguments)
    {
        QProcess process;
        process.start(QStringLiteral("xdotool"), arguments);
        if (!process.waitForStarted(5000))
            return false;
        WaitFor([&] { return process.state() == QProcess::NotRunning; }, 60000);
        return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    }

    static void Click(const QPoint &at)
    {
        Xdotool({"mousemove", QString::number(at.x()), QString::number(at.y()), "mousedown", "1", "sleep", "0.08",
                 "mouseup", "1"});
        QTest::qWait(100);
    }

    void ClickControl(const char *name)
    {
        if (const std::optional<QPoint> at = ControlCentre(*form, name))
            Click(*at);
    }

    // Opens the File menu from its skin button and clicks the item, then, in the file dialog that
    // item opens, puts path into the name field and presses Enter. Returns the dialog's title (empty when none came).
    QString ChooseFromFileMenu(const char *item, const QString &path)
    {
        QString title;
        bool menuDone = false, dialogDone = false;
        QTimer driver;
        driver.setInterval(50);
        QObject::connect(&driver, &QTimer::timeout, [&] {
            if (!menuDone) {
                auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
                if (!menu)
                    return;
                menuDone = true;
                QAction *action = menu->findChild<QAction *>(QString::fromLatin1(item));
                const QPoint at = menu->mapToGlobal(menu->actionGeometry(action).center());
                // Clicked from outside this timer's handler: the item opens its dialog, whose
                // own event loop must see this timer again.
                QProcess::startDetached(QStringLiteral("xdotool"),
                                        {"mousemove", QString::number(at.x()), QString::number(at.y()), "mousedown",
                                         "1", "sleep", "0.08", "mouseup", "1"});
                return;
            }
            QFileDialog *dialog = nullptr;
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *d = qobject_cast<QFileDialog *>(w); d && d->isVisible())
                    dialog = d;
            if (dialogDone || !dialog)
                return;
            dialogDone = true;
            title = dialog->windowTitle();
            auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            // Into the name field, as a person clicks there before typing.
            QTest::qWait(300);
            Click(edit->mapToGlobal(edit->rect().center()));
            WaitFor([&] { return edit->hasFocus() && QApplication::focusWindow() == dialog->windowHandle(); });
            // The field may hold a proposed name: selected first, the typed path replaces it.
            Xdotool({"key", "--delay", "80", "ctrl+a"});
            // xdotool's typing of characters the keyboard lacks drops some of them here (the key
            // codes it borrows are handed back before the program reads them), so the path goes
            // through the clipboard, pasted with Ctrl+V as a person copying it would.
            QApplication::clipboard()->setText(path);
            Xdotool({"key", "--delay", "80", "ctrl+v"});
            WaitFor([&] { return edit->text() == path; }, 3000);
            typed = edit->text();
            // The list of name completions may have opened over the field: Esc closes it alone.
            if (QApplication::activePopupWidget() && edit->text() == path) {
                Xdotool({"key", "--delay", "80", "Escape"});
                WaitFor([] { return !QApplication::activePopupWidget(); }, 2000);
            }
            Xdotool({"key", "--delay", "80", "Return"});
        });
        driver.start();
        ClickControl("fileButton");
        WaitFor([&] {
            if (!dialogDone)
                return false;
            for (QWidget *w : QApplication::topLevelWidgets())
                if (qobject_cast<QFileDialog *>(w) && w->isVisible())
                    return false;
            return true;
        }, 60000);
        driver.stop();
        return title;
    }

    VirtualSoundCard &card = VirtualSoundCard::Instance();
    QtUserInterface real;
    QString typed;
};

} // namespace

TEST_F(UnicodeFileDialogsScreen, SaveAsOpenAndImportThroughPastedWidePaths)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X server";
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "needs xdotool";
    // Message boxes stay scripted; the file dialogs are the program's own.
    boxes->openFile = [&](const std::string &initial, std::string &name) {
        return real.OpenDocumentFile(form.get(), initial, name);
    };
    boxes->saveFile = [&](std::string &name) { return real.SaveDocumentFile(form.get(), name); };
    boxes->importFile = [&](const std::string &filter, const std::string &initial, std::string &name) {
        return real.ImportAudioFile(form.get(), filter, initial, name);
    };
    const QString folder = QString::fromStdString(docs.path()) + QString::fromUtf16(u"/\u0421\u0435\u043c\u0435\u0441\u0442\u0440 \u5b66\u671f");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString lecture = folder + QString::fromUtf16(u"/\u041b\u0435\u043a\u0446\u0438\u044f \u8b1b\u7fa9 3.kiv");

    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    form->activateWindow();
    QTest::qWait(200);

    // Two sections, one second and half a second long.
    ClickControl("recButton");
    ASSERT_TRUE(form->FRecording);
    card.RunFor(1000);
    ClickControl("stopButton");
    ClickControl("recButton");
    card.RunFor(500);
    ClickControl("stopButton");
    ASSERT_EQ(form->Doc().FSectionCount, 2);
    const int64_t secondBytes = form->Doc().GetMessageEnd() - form->Doc().GetMessageStart();
    ASSERT_GT(secondBytes, 0);

    // File > "Save As ...", the wide path given, Enter: the document is on the disk.
    EXPECT_EQ(ChooseFromFileMenu("SaveAs1", lecture), QStringLiteral("Save Lecture File"));
    EXPECT_EQ(typed, lecture);
    ASSERT_TRUE(QFileInfo::exists(lecture)) << typed.toStdString();
    EXPECT_EQ(form->Doc().CurrentKIVFile, lecture.toStdString());
    EXPECT_FALSE(form->Doc().FModified);

    // A new empty document, then File > "Open ..." with the path.
    form->New1Click();
    ASSERT_EQ(form->Doc().FSectionCount, 0);
    EXPECT_EQ(ChooseFromFileMenu("Open2", lecture), QStringLiteral("Open Lecture File"));
    ASSERT_EQ(form->Doc().CurrentKIVFile, lecture.toStdString());
    ASSERT_EQ(form->Doc().FSectionCount, 2);

    // The next-section button, then Play: the second section plays, and only it.
    ClickControl("forwEButton");
    EXPECT_EQ(form->Doc().FMessageNumber, 2);
    card.Output.clear();
    ClickControl("playButton");
    ASSERT_TRUE(form->FPlaying);
    card.RunFor(1200);
    EXPECT_TRUE(WaitFor([&] { return !form->FPlaying; }));
    EXPECT_EQ(static_cast<int64_t>(card.Output.size()), secondBytes);

    // File > Import of a WAV file beside it, by its path: a third section.
    const QString take = folder + QString::fromUtf16(u"/\u0417\u0430\u043f\u0438\u0441\u044c \u9332\u97f3.wav");
    wav::WriteFile(take.toStdString(), wav::PcmWav(wav::Sine16(22050, 1, 11025)));
    EXPECT_EQ(ChooseFromFileMenu("Import1", take), QStringLiteral("Import audio files"));
    EXPECT_EQ(form->Doc().FSectionCount, 3);
    EXPECT_EQ(form->Doc().FMessageNumber, 3);
}
