// Review and printing used as a person uses them on an X server: the Options menu's "Previous
// Lecture Review ..." (opened from its skin button) shows a lecture file's composed text in the
// review window, which Esc closes; the skin's Print button saves the open document and prints its
// notes, here to a PDF file chosen in place of the print dialog.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <X11/keysym.h>

#include "ScreenTestSupport.h"
#include "XTestKeyboard.h"
#include "app/FormFolders.h"
#include "app/KIVMainForm.h"
#include "app/ReviewForm.h"
#include "base/SysUtils.h"
#include "controls/LrRichEdit.h"
#include "notes/LecturePrint.h"
#include "recorder/DocumentFixtures.h"

namespace {

class ReviewAndPrintScreen : public WindowInTestFolders {
protected:
    void TearDown() override
    {
        LecturePrint::PrinterSetupDialog() = savedSetup;
        WindowInTestFolders::TearDown();
    }
    void ClickControl(const char *name)
    {
        if (const std::optional<QPoint> at = ControlCentre(*form, name)) {
            x.Click(at->x(), at->y());
            QTest::qWait(150);
        }
    }
    LecturePrint::PrinterSetup savedSetup = LecturePrint::PrinterSetupDialog();
    XTestKeyboard x;
};

} // namespace

TEST_F(ReviewAndPrintScreen, ReviewWindowOpensFromTheOptionsMenuAndEscClosesIt)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !x.Ok())
        GTEST_SKIP() << "needs an X server with XTest";
    const std::string file = docs.path() + "/week 3.kiv";
    fixture::write(file, fixture::lecture(fixture::audio(2000) + fixture::header(fixture::pcmWord()) +
                                              fixture::entry(1, 0, 2000),
                                          "Physics\r\n0\r\nOptics\r\nDr. Who\r\n", "{\\rtf1 digest of week three\\par}",
                                          "{\\rtf1 notes of week three\\par}"));
    boxes->openFile = [&](const std::string &, std::string &name) {
        name = file;
        return true;
    };
    boxes->runModal = [](const std::function<int()> &run) { return run(); };
    // Boxes run for real here: the start-up box, shown a moment after the window is first drawn,
    // would come up over the review window (on a loaded machine, before its Esc).
    form->Window.FStartupInfoPending = false;
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));

    QString title, text;
    bool readOnly = false, closed = false;
    QTimer watcher;
    watcher.setInterval(50);
    QMenu *shownMenu = nullptr;
    QElapsedTimer escTyped;
    int escRetries = 0;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget()); menu && !shownMenu) {
            shownMenu = menu;
            QAction *item = menu->findChild<QAction *>(QStringLiteral("PreviousReview1"));
            if (item) {
                const QPoint at = menu->mapToGlobal(menu->actionGeometry(item).center());
                x.Click(at.x(), at.y());
            }
            return;
        }
        auto *review = qobject_cast<TReviewForm *>(QApplication::activeModalWidget());
        if (!review)
            return;
        if (!title.isEmpty()) {
            // On a loaded X server an Esc typed before the window has the keyboard focus goes
            // elsewhere. The test itself waits inside the window's loop, so it may not give up:
            // the key is typed again, and from the third try on it is handed to the window
            // directly, which still takes it through the window's own key handling.
            if (escTyped.elapsed() > 2000) {
                review->activateWindow();
                if (++escRetries < 3)
                    x.Type({XK_Escape});
                else
                    QTest::keyClick(review->focusWidget() ? review->focusWidget() : review, Qt::Key_Escape);
                escTyped.restart();
            }
            return;
        }
        escTyped.start();
        title = review->windowTitle();
        text = review->reReview->toPlainText();
        readOnly = review->reReview->isReadOnly();
        review->activateWindow();
        QTimer::singleShot(300, [&] { x.Type({XK_Escape}); });
    });
    watcher.start();
    ClickControl("optionsButton");
    EXPECT_TRUE(WaitFor([&] { return !title.isEmpty(); }));
    closed = WaitFor([] { return QApplication::activeModalWidget() == nullptr; });
    watcher.stop();
    EXPECT_EQ(shownMenu, form->FMenus.OptionsMenu);
    EXPECT_EQ(title, "week 3.kiv");
    EXPECT_TRUE(readOnly);
    EXPECT_TRUE(text.contains("Course: Physics")) << text.toStdString();
    EXPECT_TRUE(text.contains("Notes: notes of week three")) << text.toStdString();
    EXPECT_TRUE(closed);
}

TEST_F(ReviewAndPrintScreen, PrintButtonSavesAndPrintsTheNotes)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !x.Ok())
        GTEST_SKIP() << "needs an X server with XTest";
    const QString pdf = QString::fromStdString(docs.path() + "/printed.pdf");
    QString jobName;
    LecturePrint::PrinterSetupDialog() = [&](QPrinter &printer, QWidget *) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        jobName = printer.docName();
        return true;
    };
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    form->findChild<QLineEdit *>("edClass")->setText("Physics");
    form->findChild<QLineEdit *>("edSubject")->setText("Optics");
    form->findChild<TLrRichEdit *>("reNotes")->setPlainText("Bring a ruler.");

    ClickControl("printButton");
    ASSERT_TRUE(WaitFor([&] { return QFile::exists(pdf) && QFile(pdf).size() > 0; }));
    EXPECT_TRUE(QFile::exists(QString::fromStdString(form->Doc().CurrentKIVFile)));
    EXPECT_EQ(jobName.toStdString(), "Quorvel - Print File: " + ExtractFileName(form->Doc().CurrentKIVFile));
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    QProcess p;
    p.start("pdftotext", {pdf, "-"});
    ASSERT_TRUE(p.waitForFinished(30000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_TRUE(text.contains("Course: Physics")) << text.toStdString();
    EXPECT_TRUE(text.contains("Subject: Optics"));
    EXPECT_TRUE(text.contains("Bring a ruler."));
}

TEST_F(ReviewAndPrintScreen, PrintIsRefusedDuringPlaybackAndRecordingAndACancelledSetupDoesNothing)
{
    const QString pdf = QString::fromStdString(docs.path() + "/printed.pdf");
    bool choosePrint = false;
    int setups = 0;
    LecturePrint::PrinterSetupDialog() = [&](QPrinter &printer, QWidget *) {
        ++setups;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return choosePrint;
    };
    const std::string file = form->Doc().CurrentKIVFile;
    ASSERT_FALSE(FileExists(file));

    form->Print1Click(); // cancelled
    EXPECT_EQ(setups, 1);
    EXPECT_TRUE(boxes->shown.empty());
    EXPECT_FALSE(FileExists(file));

    choosePrint = true;
    form->FPlaying = true;
    form->Print1Click();
    form->FPlaying = false;
    form->FRecording = true;
    form->Print1Click();
    form->FRecording = false;
    ASSERT_EQ(boxes->shown.size(), 2u);
    EXPECT_EQ(boxes->shown[0].text, "Print is not possible during Playback.");
    EXPECT_EQ(boxes->shown[1].text, "Print is not possible during Recording.");
    EXPECT_FALSE(FileExists(file));
    EXPECT_FALSE(QFile::exists(pdf));

    form->Print1Click();
    EXPECT_TRUE(FileExists(file));
    EXPECT_TRUE(QFile::exists(pdf));
    EXPECT_EQ(boxes->shown.size(), 2u);
}
