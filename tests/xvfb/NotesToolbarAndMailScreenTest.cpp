// The notes' formatting toolbar and the send button used as a person uses them on a real X
// server: pointer and keys come from xdotool with the buttons held about 80 ms. The desktop's
// mail program (xdg-email) is replaced on PATH by a script that writes down its arguments and
// keeps a copy of the attachment as the mail client would read it. On failure a screenshot is
// kept in the test's working folder and its path printed.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>

#include "ScreenTestSupport.h"
#include "app/FormFolders.h"
#include "app/KIVMainForm.h"
#include "notes/FormatToolbar.h"
#include "platform/AudioPending.h"
#include "platform/AudioVirtualCard.h"
#include "recorder/DocumentFixtures.h"
#include "skins/ProControls.h"

namespace {

// Records each call in <out>/<n>/args (one argument a line) and copies the attachments there.
const char *const kMailScript = R"(#!/bin/sh
out='%1'
n=1
while [ -e "$out/$n" ]; do n=$((n+1)); done
mkdir -p "$out/$n"
for a in "$@"; do printf '%s\n' "$a"; done > "$out/$n/args"
previous=''
for a in "$@"; do
  if [ "$previous" = "--attach" ]; then cp "$a" "$out/$n/"; fi
  previous="$a"
done
)";

// The same, then it waits until the file "gate" is in <out> (at most about 10 s), writes "done"
// beside the arguments and ends with the code in <out>/exitcode (0 without it).
const char *const kSlowMailTail = R"(
i=0
while [ ! -e "$out/gate" ] && [ $i -lt 100 ]; do sleep 0.1; i=$((i+1)); done
touch "$out/$n/done"
exit $(cat "$out/exitcode" 2>/dev/null || echo 0)
)";

class NotesToolbarAndMailScreen : public WindowInTestFolders {
protected:
    void SetUp() override
    {
        xdotool() = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
        haveXdotool = !xdotool().isEmpty();
        bin = tools.path() + "/bin";
        mails = tools.path() + "/mails";
        QDir().mkpath(QString::fromStdString(bin));
        QDir().mkpath(QString::fromStdString(mails));
        QFile script(QString::fromStdString(bin + "/xdg-email"));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(QString::fromLatin1(kMailScript).arg(QString::fromStdString(mails)).toUtf8());
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        savedPath = qgetenv("PATH");
        qputenv("PATH", QByteArray::fromStdString(bin) + ":" + savedPath);
        WindowInTestFolders::SetUp();

        // A two-section document with notes, "week 3.kiv", opened as the user opens it.
        cassette = fixture::audio(176400) + fixture::header(fixture::pcmWord()) +
                   fixture::entry(1, 0, 88200, "1%a|2%b|1%First") + fixture::entry(2, 88200, 176400, "1%a|2%b|1%Second");
        file = docs.path() + "/week 3.kiv";
        fixture::write(file, fixture::lecture(cassette, "Physics\r\n39146\r\nOptics\r\nDr. Who\r\n",
                                              "{\\rtf1 digest of week three}", "{\\rtf1 notes of week three}"));
        ASSERT_TRUE(form->OpenCassette(file));
        ASSERT_EQ(form->Doc().FSectionCount, 2);
    }
    void TearDown() override
    {
        if (HasFailure())
            SaveFailureScreenshot("NotesToolbarAndMailScreen");
        Audio::DeliverPending();
        WindowInTestFolders::TearDown();
        VirtualSoundCard::Instance().Reset();
        qputenv("PATH", savedPath);
    }

    bool Ready()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb") || !haveXdotool)
            return false;
        form->show();
        if (!QTest::qWaitForWindowExposed(form.get()))
            return false;
        form->activateWindow();
        QTest::qWait(200);
        return true;
    }

    // xdotool's path, found before the test changes PATH.
    static QString &xdotool()
    {
        static QString path;
        return path;
    }
    // Runs xdotool and lets the program's events run until it has finished.
    static void Xdo(const QStringList &args)
    {
        QProcess process;
        process.start(xdotool(), args);
        process.waitForStarted();
        while (process.state() != QProcess::NotRunning)
            QTest::qWait(10);
    }
    // The pointer to a screen point, then the left button held 80 ms there.
    static QStringList ClickAt(const QPoint &at)
    {
        return {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()), QStringLiteral("sleep"),
                QStringLiteral("0.1"), QStringLiteral("mousedown"), QStringLiteral("1"), QStringLiteral("sleep"),
                QStringLiteral("0.08"), QStringLiteral("mouseup"), QStringLiteral("1")};
    }
    QPoint Centre(const char *name)
    {
        const QWidget *control = form->findChild<QWidget *>(QString::fromLatin1(name));
        EXPECT_TRUE(control) << name;
        return control ? control->mapToGlobal(control->rect().center()) : QPoint();
    }
    void Click(const char *name)
    {
        Xdo(ClickAt(Centre(name)));
        QTest::qWait(150);
    }
    // A key combination held 80 ms.
    static void Key(const char *keys)
    {
        Xdo({QStringLiteral("keydown"), QString::fromLatin1(keys), QStringLiteral("sleep"), QStringLiteral("0.08"),
             QStringLiteral("keyup"), QString::fromLatin1(keys)});
        QTest::qWait(100);
    }
    static void MovePointerAway() { Xdo({QStringLiteral("mousemove"), QStringLiteral("5"), QStringLiteral("5")}); }

    // Clicks the send button and, once its menu shows and the button is let go, the item named
    // item in it. The menu opens on the press; clicking the item before the release would move
    // the pointer under the still-held button, and the release would choose the item while the
    // item click's own press fell on whatever lies under the closed menu.
    QMenu *SendMenuChoice(const char *item)
    {
        QMenu *shown = nullptr;
        QTimer chooser;
        chooser.setInterval(50);
        QObject::connect(&chooser, &QTimer::timeout, [&] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu || shown || QGuiApplication::mouseButtons() != Qt::NoButton)
                return;
            shown = menu;
            QAction *action = menu->findChild<QAction *>(QString::fromLatin1(item));
            if (!action || !action->isEnabled()) {
                menu->close();
                return;
            }
            QProcess::startDetached(xdotool(), ClickAt(menu->mapToGlobal(menu->actionGeometry(action).center())));
        });
        chooser.start();
        Click("sendButton");
        WaitFor([&] { return shown && !QApplication::activePopupWidget(); });
        chooser.stop();
        MovePointerAway();
        return shown;
    }

    // The arguments of the n-th call of the mail program (1-based), one a line.
    QStringList MailArguments(int n) const
    {
        QFile f(QString::fromStdString(mails + "/" + std::to_string(n) + "/args"));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    }
    bool MailCalled(int n) const { return QFile::exists(QString::fromStdString(mails + "/" + std::to_string(n) + "/args")); }
    bool MailEnded(int n) const { return QFile::exists(QString::fromStdString(mails + "/" + std::to_string(n) + "/done")); }
    // The mail program becomes one that waits for its gate.
    void UseSlowMailProgram()
    {
        QFile script(QString::fromStdString(bin + "/xdg-email"));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write((QString::fromLatin1(kMailScript) + QString::fromLatin1(kSlowMailTail))
                         .arg(QString::fromStdString(mails))
                         .toUtf8());
    }
    void OpenGate(int exitCode)
    {
        fixture::write(mails + "/exitcode", std::to_string(exitCode));
        fixture::write(mails + "/gate", "");
    }

    TempDir tools;
    std::string bin, mails, file, cassette;
    QByteArray savedPath;
    bool haveXdotool = false;
};

// The notes fields as the text editors they are.
QTextEdit *Field(TKIVForm &form, const char *name) { return form.findChild<QTextEdit *>(QString::fromLatin1(name)); }

// Closes any popup menu as soon as it shows, noting the first and how long after the start.
struct PopupWatcher {
    PopupWatcher()
    {
        clock.start();
        timer.setInterval(20);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
                if (!shown) {
                    shown = menu;
                    after = clock.elapsed();
                }
                menu->close();
            }
        });
        timer.start();
    }
    QTimer timer;
    QElapsedTimer clock;
    QMenu *shown = nullptr;
    qint64 after = -1;
};

// Every character of the rich edit's text is bold.
bool AllBold(const QTextEdit *edit)
{
    const int length = edit->document()->characterCount() - 1;
    for (int i = 0; i < length; ++i) {
        QTextCursor c(edit->document());
        c.setPosition(i + 1);
        if (edit->document()->characterAt(i) != QChar::ParagraphSeparator && c.charFormat().fontWeight() <= QFont::Medium)
            return false;
    }
    return length > 0;
}

} // namespace

TEST_F(NotesToolbarAndMailScreen, TextSelectedInTheNotesAndMadeBoldWithTheSkinsButtonIsSavedBold)
{
    if (!Ready())
        GTEST_SKIP() << "needs an X server and xdotool";
    ASSERT_EQ(Field(*form, "reNotes")->toPlainText(), "notes of week three");

    // Ctrl+B typed in a header field leaves it as it is.
    Click("edSubject");
    Key("ctrl+b");
    EXPECT_FALSE(form->Notes.edSubject->font().bold());
    EXPECT_EQ(form->Notes.edSubject->text(), "Optics");

    // All of the notes selected, then the skin's Bold button.
    Click("reNotes");
    ASSERT_EQ(form->GetrtfStat(), TKIVForm::arNotes);
    Key("ctrl+a");
    ASSERT_EQ(Field(*form, "reNotes")->textCursor().selectedText().size(), Field(*form, "reNotes")->toPlainText().size());
    EXPECT_EQ(form->Notes.Toolbar->Rules.State(fbBold), bsUnpressedOK);
    Click("boldButton");
    EXPECT_EQ(form->Notes.Toolbar->Rules.State(fbBold), bsPressed);
    EXPECT_TRUE(AllBold(Field(*form, "reNotes")));
    EXPECT_TRUE(form->Doc().FModified);

    // The skin's Save button, then the file opened again from the disk.
    Click("saveButton");
    ASSERT_TRUE(WaitFor([&] { return !form->Doc().FModified; }));
    Field(*form, "reNotes")->clear();
    ASSERT_TRUE(form->OpenCassette(file));
    EXPECT_EQ(Field(*form, "reNotes")->toPlainText(), "notes of week three");
    EXPECT_TRUE(AllBold(Field(*form, "reNotes")));
    EXPECT_FALSE(AllBold(Field(*form, "reDigest")));

    // The delete-section button shows its active picture while held, and its click asks to
    // delete the section.
    const QImage held(QString::fromStdString(form->SkinPicturePath("delA.bmp")));
    const QImage rest(QString::fromStdString(form->SkinPicturePath("delM.bmp")));
    ASSERT_FALSE(held.isNull() || rest.isNull());
    const QPoint del = Centre("delButton");
    boxes->answers = {mrNo};
    Xdo({QStringLiteral("mousemove"), QString::number(del.x()), QString::number(del.y()), QStringLiteral("sleep"),
         QStringLiteral("0.1"), QStringLiteral("mousedown"), QStringLiteral("1")});
    QTest::qWait(100);
    EXPECT_EQ(form->Panel.delButton->Picture().Image().convertToFormat(QImage::Format_RGB32),
              held.convertToFormat(QImage::Format_RGB32));
    Xdo({QStringLiteral("sleep"), QStringLiteral("0.08"), QStringLiteral("mouseup"), QStringLiteral("1")});
    QTest::qWait(150);
    EXPECT_EQ(form->Panel.delButton->Picture().Image().convertToFormat(QImage::Format_RGB32),
              rest.convertToFormat(QImage::Format_RGB32));
    ASSERT_FALSE(boxes->shown.empty());
    EXPECT_EQ(boxes->shown.back().text, "Delete Section?");
    EXPECT_EQ(form->Doc().FSectionCount, 2);
}

TEST_F(NotesToolbarAndMailScreen, SendCompleteThenAudioOnlyThenRefusalDuringPlaybackThenNoMailProgram)
{
    if (!Ready())
        GTEST_SKIP() << "needs an X server and xdotool";
    // Send > "Complete Lecture file", then Send > "Audio Data only".
    EXPECT_EQ(SendMenuChoice("EMailAll2"), form->FMenus.EMailMenu);
    ASSERT_TRUE(WaitFor([&] { return MailCalled(1); }));
    EXPECT_EQ(SendMenuChoice("EMailAudio2"), form->FMenus.EMailMenu);
    ASSERT_TRUE(WaitFor([&] { return MailCalled(2); }));
    EXPECT_FALSE(MailCalled(3));
    for (int n : {1, 2}) {
        const QStringList args = MailArguments(n);
        const int subject = args.indexOf(QStringLiteral("--subject"));
        ASSERT_GE(subject, 0) << n;
        EXPECT_EQ(args.value(subject + 1), "Lecture: week 3.kiv") << n;
        const int attach = args.indexOf(QStringLiteral("--attach"));
        ASSERT_GE(attach, 0) << n;
        EXPECT_TRUE(args.value(attach + 1).endsWith(QStringLiteral("/week 3.kiv"))) << n;
    }
    EXPECT_EQ(MailArguments(1).value(MailArguments(1).indexOf(QStringLiteral("--attach")) + 1).toStdString(), file);
    const std::string first = fixture::read(mails + "/1/week 3.kiv");
    const std::string second = fixture::read(mails + "/2/week 3.kiv");
    EXPECT_EQ(first, fixture::read(file));
    EXPECT_EQ(fixture::lectureAudio(first), cassette);
    EXPECT_NE(first.find("notes of week three"), std::string::npos);
    bool found = false;
    EXPECT_EQ(fixture::pcmSections(fixture::lectureAudio(second), found).size(), 2u);
    EXPECT_TRUE(found);
    for (const char *text : {"Physics", "Optics", "digest of week three", "notes of week three"})
        EXPECT_EQ(second.find(text), std::string::npos) << text;
    // The user's file is whole afterwards.
    const std::string after = fixture::read(file);
    EXPECT_EQ(fixture::lectureAudio(after), cassette);
    EXPECT_NE(after.find("notes of week three"), std::string::npos);
    EXPECT_NE(after.find("Optics"), std::string::npos);
    EXPECT_TRUE(Field(*form, "reNotes")->toPlainText() == "notes of week three");

    // Resting on the send button opens the same menu after 2 s.
    {
        PopupWatcher popups;
        QElapsedTimer rest;
        rest.start();
        Xdo({QStringLiteral("mousemove"), QString::number(Centre("sendButton").x()), QString::number(Centre("sendButton").y())});
        EXPECT_TRUE(WaitFor([&] { return popups.shown != nullptr; }, 4000));
        EXPECT_EQ(popups.shown, form->FMenus.EMailMenu);
        EXPECT_GE(popups.after, 1900);
        MovePointerAway();
        QTest::qWait(200);
    }

    // During playback the press is refused, and no menu follows, however long the pointer rests.
    Click("playButton");
    ASSERT_TRUE(form->FPlaying);
    const size_t boxesBefore = boxes->shown.size();
    {
        PopupWatcher popups;
        Click("sendButton");
        ASSERT_EQ(boxes->shown.size(), boxesBefore + 1);
        EXPECT_EQ(boxes->shown.back().text, "Send is not possible during Playback.");
        EXPECT_FALSE(WaitFor([&] { return popups.shown != nullptr; }, 2600));
    }
    EXPECT_FALSE(MailCalled(3));
    MovePointerAway();
    Click("stopButton");
    ASSERT_FALSE(form->FPlaying);

    // No mail program on PATH: the unavailable message, and nothing saved.
    Field(*form, "reNotes")->selectAll();
    Field(*form, "reNotes")->insertPlainText(QStringLiteral("changed notes"));
    ASSERT_TRUE(form->Doc().FModified);
    const std::string before = fixture::read(file);
    const QByteArray withMail = qgetenv("PATH");
    qputenv("PATH", QByteArray::fromStdString(tools.path() + "/empty"));
    EXPECT_EQ(SendMenuChoice("EMailAll2"), form->FMenus.EMailMenu);
    qputenv("PATH", withMail);
    ASSERT_TRUE(WaitFor([&] { return boxes->shown.size() > boxesBefore + 1; }));
    EXPECT_EQ(boxes->shown.back().text, "No e-mail program is set up for xdg-email on this system");
    EXPECT_EQ(fixture::read(file), before);
    EXPECT_TRUE(form->Doc().FModified);
    EXPECT_FALSE(MailCalled(3));
}

// A mail program that keeps the message for up to 10 s: the window goes on answering meanwhile
// (its menus open), and when the program then reports that no mail client is set up, the user
// is told.
TEST_F(NotesToolbarAndMailScreen, ASlowMailProgramLeavesTheMenusOpenAndItsFailureIsStillTold)
{
    if (!Ready())
        GTEST_SKIP() << "needs an X server and xdotool";
    UseSlowMailProgram();
    const size_t boxesBefore = boxes->shown.size();
    EXPECT_EQ(SendMenuChoice("EMailAll2"), form->FMenus.EMailMenu);
    ASSERT_TRUE(WaitFor([&] { return MailCalled(1); }));
    {
        PopupWatcher popups;
        Click("sendButton");
        EXPECT_TRUE(WaitFor([&] { return popups.shown != nullptr; }));
        EXPECT_EQ(popups.shown, form->FMenus.EMailMenu);
        MovePointerAway();
    }
    EXPECT_FALSE(MailEnded(1)); // the mail program still holds the message
    EXPECT_EQ(boxes->shown.size(), boxesBefore);

    OpenGate(3);
    ASSERT_TRUE(WaitFor([&] { return boxes->shown.size() > boxesBefore; }));
    EXPECT_TRUE(MailEnded(1));
    EXPECT_EQ(boxes->shown.back().text, "No e-mail program is set up for xdg-email on this system");
    EXPECT_EQ(MailArguments(1).value(MailArguments(1).indexOf(QStringLiteral("--attach")) + 1).toStdString(), file);
}
