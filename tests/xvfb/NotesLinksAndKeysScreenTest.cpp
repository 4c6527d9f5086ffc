// Links in the notes and the window's keys in the notes fields, used as a person uses them on a
// real X server: pointer and keys come from xdotool with the buttons and keys held about 80 ms.
// The desktop's opener (xdg-open) is replaced on PATH by a script that writes down its arguments.
// On failure a screenshot is kept in the test's working folder and its path printed.
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QTextCursor>
#include <gtest/gtest.h>

#include "ScreenTestSupport.h"
#include "app/FormFolders.h"
#include "app/KIVMainForm.h"
#include "controls/LrRichEdit.h"
#include "platform/AudioPending.h"
#include "platform/AudioVirtualCard.h"
#include "recorder/DocumentFixtures.h"

namespace {

class NotesLinksAndKeysScreen : public WindowInTestFolders {
protected:
    void SetUp() override
    {
        xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
        bin = tools.path() + "/bin";
        QDir().mkpath(QString::fromStdString(bin));
        QFile opener(QString::fromStdString(bin + "/xdg-open"));
        ASSERT_TRUE(opener.open(QIODevice::WriteOnly));
        opener.write(QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> '%1'\n")
                         .arg(QString::fromStdString(Log()))
                         .toUtf8());
        opener.close();
        opener.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        savedPath = qgetenv("PATH");
        qputenv("PATH", QByteArray::fromStdString(bin) + ":" + savedPath);
        WindowInTestFolders::SetUp();
    }
    void TearDown() override
    {
        if (HasFailure())
            SaveFailureScreenshot("NotesLinksAndKeysScreen");
        Audio::DeliverPending();
        WindowInTestFolders::TearDown();
        VirtualSoundCard::Instance().Reset();
        qputenv("PATH", savedPath);
    }
    bool Ready()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb") || xdotool.isEmpty())
            return false;
        form->show();
        if (!QTest::qWaitForWindowExposed(form.get()))
            return false;
        form->activateWindow();
        QTest::qWait(200);
        return true;
    }
    void Xdo(const QStringList &args) const
    {
        QProcess process;
        process.start(xdotool, args);
        process.waitForStarted();
        while (process.state() != QProcess::NotRunning)
            QTest::qWait(10);
    }
    // The left button held 80 ms at a screen point.
    void ClickAt(const QPoint &at) const
    {
        Xdo({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()), QStringLiteral("sleep"),
             QStringLiteral("0.1"), QStringLiteral("mousedown"), QStringLiteral("1"), QStringLiteral("sleep"),
             QStringLiteral("0.08"), QStringLiteral("mouseup"), QStringLiteral("1")});
        QTest::qWait(150);
    }
    std::string Log() const { return tools.path() + "/xdg-open.log"; }
    // What the opener was given, one argument a line, waiting up to ms for a first line.
    std::string Opened(int ms) const
    {
        QStringList lines;
        WaitFor(
            [&] {
                QFile f(QString::fromStdString(Log()));
                if (f.open(QIODevice::ReadOnly))
                    lines = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
                return !lines.isEmpty();
            },
            ms);
        return lines.join('\n').toStdString();
    }

    TempDir tools;
    std::string bin;
    QByteArray savedPath;
    QString xdotool;
};

} // namespace

TEST_F(NotesLinksAndKeysScreen, ALinkWhoseTextNamesALocalScriptOpensOnlyItsOwnWebTarget)
{
    if (!Ready())
        GTEST_SKIP() << "needs an X server and xdotool";
    // A script that leaves a mark when it runs, named by the shown text of one link and the
    // target of another.
    const std::string script = tools.path() + "/lecture.sh", mark = tools.path() + "/ran";
    {
        QFile f(QString::fromStdString(script));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("#!/bin/sh\ntouch '") + QByteArray::fromStdString(mark) + "'\n");
        f.close();
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    const std::string notes = tools.path() + "/notes.rtf";
    fixture::write(notes, "{\\rtf1\\ansi Slides: {\\field{\\*\\fldinst{HYPERLINK \"https://example.org/week3\"}}{\\fldrslt{" +
                              script + "}}}\\par Also: {\\field{\\*\\fldinst{HYPERLINK \"file://" + script +
                              "\"}}{\\fldrslt{https://example.org/}}}\\par}");
    TLrRichEdit *edit = form->Notes.reNotes;
    edit->Lines.LoadFromFile(notes);
    ASSERT_TRUE(edit->toPlainText().contains(QString::fromStdString(script)));
    auto linkPoint = [edit](const QString &text) {
        QTextCursor c(edit->document());
        c.setPosition(int(edit->toPlainText().indexOf(text)) + 3);
        return edit->viewport()->mapToGlobal(edit->cursorRect(c).center() + QPoint(2, 0));
    };

    ClickAt(linkPoint(QString::fromStdString(script)));
    EXPECT_EQ(Opened(5000), "https://example.org/week3");
    ClickAt(linkPoint(QStringLiteral("https://example.org/")));
    QTest::qWait(1000);
    EXPECT_EQ(Opened(0), "https://example.org/week3");
    EXPECT_FALSE(QFile::exists(QString::fromStdString(mark)));
}

TEST_F(NotesLinksAndKeysScreen, AltEnterInTheHeaderFieldWhereTheCaretStartsPlays)
{
    const std::string cassette = fixture::audio(176400) + fixture::header(fixture::pcmWord()) +
                                 fixture::entry(1, 0, 88200, "1%a|2%b|1%First") +
                                 fixture::entry(2, 88200, 176400, "1%a|2%b|1%Second");
    const std::string file = docs.path() + "/week 3.kiv";
    fixture::write(file, fixture::lecture(cassette, "Physics\r\n39146\r\nOptics\r\nDr. Who\r\n", "{\\rtf1 digest}",
                                          "{\\rtf1 notes}"));
    ASSERT_TRUE(form->OpenCassette(file));
    if (!Ready())
        GTEST_SKIP() << "needs an X server and xdotool";
    // The pointer rests on the window (the keyboard follows it on a desktop without a window
    // manager) and the caret sits in the course field.
    const QPoint rest = form->mapToGlobal(QPoint(form->width() / 2, 10));
    Xdo({QStringLiteral("mousemove"), QString::number(rest.x()), QString::number(rest.y())});
    form->Notes.edClass->setFocus();
    ASSERT_TRUE(WaitFor([&] { return form->focusWidget() == form->Notes.edClass; }));
    ASSERT_FALSE(form->FPlaying);
    // Alt held, Enter pressed and let go 80 ms later, then Alt let go.
    Xdo({QStringLiteral("keydown"), QStringLiteral("alt"), QStringLiteral("keydown"), QStringLiteral("Return"),
         QStringLiteral("sleep"), QStringLiteral("0.08"), QStringLiteral("keyup"), QStringLiteral("Return"),
         QStringLiteral("keyup"), QStringLiteral("alt")});
    EXPECT_TRUE(WaitFor([&] { return form->FPlaying; }, 2000));
    EXPECT_EQ(form->Notes.edClass->text(), "Physics");
    form->stopButtonClick();
}
