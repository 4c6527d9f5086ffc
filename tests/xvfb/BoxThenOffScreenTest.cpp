// Every box the main window opens, closed by Esc, by Return or with the mouse, and then the
// skin's Off button clicked: the window closes at that first click. The keys are sent to the
// box's own window (xdotool key --window), key-up included, so the main window never sees the
// key-up it waits for, as when the focus moves between a key's press and its release; a press
// on the window lets that wait lapse.
#include <QAbstractButton>
#include <QApplication>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "ScreenTestSupport.h"
#include "app/FormFolders.h"
#include "app/KIVMainForm.h"
#include "app/QtUserInterface.h"
#include "skins/ProControls.h"

namespace {

bool Xdo(const QStringList &arguments)
{
    QProcess xdo;
    xdo.start(QStringLiteral("xdotool"), arguments);
    return xdo.waitForFinished(5000) && xdo.exitCode() == 0;
}

void Click(const QPoint &at)
{
    Xdo({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()), QStringLiteral("sleep"),
         QStringLiteral("0.08"), QStringLiteral("mousedown"), QStringLiteral("1"), QStringLiteral("sleep"),
         QStringLiteral("0.08"), QStringLiteral("mouseup"), QStringLiteral("1")});
}

// The button of the window whose caption, without its accelerator mark, is text.
QAbstractButton *ButtonCaptioned(const QWidget &window, const QString &text)
{
    for (QAbstractButton *button : window.findChildren<QAbstractButton *>())
        if (button->isVisible() && button->text().remove(QLatin1Char('&')) == text)
            return button;
    return nullptr;
}

enum class Closer { Escape, Return, Mouse };

struct BoxCase {
    const char *name;
    std::function<void(TKIVForm &)> open; // none: the Off click opens it
    Closer closer;
    const char *button; // clicked for Closer::Mouse
};

class BoxThenOffScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server";
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            GTEST_SKIP() << "needs xdotool";
        previous = UserInterface::Install(std::make_shared<QtUserInterface>());
    }
    void TearDown() override
    {
        if (HasFailure())
            SaveFailureScreenshot("BoxThenOffScreen");
        UserInterface::Install(previous);
    }

    // Opens the case's box, closes it and clicks Off once; whether the window closed. The boxes
    // run their own event loops, so a timer takes each step when the screen shows its moment.
    bool OffClosesAfter(const BoxCase &c)
    {
        TempDir work, docs;
        TKIVForm form;
        OpenInTestFolders(form, docs.path(), work.path());
        form.SetNoTray(true);
        form.Window.FStartupInfoPending = false;
        form.show();
        if (!QTest::qWaitForWindowExposed(&form))
            return false;
        form.activateWindow();
        QTest::qWait(200);
        const QPoint off = form.Panel.exitButton->mapToGlobal(form.Panel.exitButton->rect().center());
        enum { Opening, Closing, Closed, OffClicked, Answered } step = Opening;
        QTimer driver;
        driver.setInterval(50);
        QObject::connect(&driver, &QTimer::timeout, [&] {
            QWidget *box = QApplication::activeModalWidget();
            if (step == Opening && box && box->isVisible()) {
                QTest::qWait(150);
                const QString id = QString::number(box->winId());
                step = Closing;
                switch (c.closer) {
                case Closer::Escape: Xdo({QStringLiteral("key"), QStringLiteral("--window"), id, QStringLiteral("Escape")}); break;
                case Closer::Return: Xdo({QStringLiteral("key"), QStringLiteral("--window"), id, QStringLiteral("Return")}); break;
                case Closer::Mouse:
                    if (QAbstractButton *b = ButtonCaptioned(*box, QString::fromLatin1(c.button)))
                        Click(b->mapToGlobal(b->rect().center()));
                    else
                        ADD_FAILURE() << "no button " << c.button;
                    break;
                }
            } else if (step == Closing && !box) {
                step = Closed;
                QTest::qWait(200);
                // A press on the window: a key the window still waits for has lapsed.
                Click(form.mapToGlobal(QPoint(220, 262)));
                QTest::qWait(100);
                EXPECT_FALSE(form.Keys.FSkipNextKey);
                step = OffClicked;
                Click(off);
            } else if (step == OffClicked && box && box->isVisible()) {
                // A document that still has changes asks once more; No lets the window close.
                EXPECT_EQ(box->windowTitle(), QStringLiteral("Save Changes"));
                step = Answered;
                QTest::qWait(150);
                if (QAbstractButton *no = ButtonCaptioned(*box, QStringLiteral("No")))
                    Click(no->mapToGlobal(no->rect().center()));
            }
        });
        driver.start();
        if (c.open)
            QTimer::singleShot(0, &form, [&form, &c] { c.open(form); });
        else {
            form.Doc().FModified = true;
            Click(off);
        }
        const bool closed = WaitFor([&] { return step >= OffClicked && !form.isVisible(); }, 10000);
        driver.stop();
        EXPECT_GE(step, OffClicked) << "the box did not open or did not close";
        // Whatever stayed open is closed, so that the next case starts afresh.
        while (QWidget *box = QApplication::activeModalWidget()) {
            box->close();
            QTest::qWait(50);
        }
        form.Doc().CloseCassetteStream();
        return closed;
    }

    std::shared_ptr<UserInterfaceServices> previous;
};

} // namespace

TEST_F(BoxThenOffScreen, OffClosesTheWindowAtTheFirstClickAfterAnyBox)
{
    const BoxCase cases[] = {
        {"Save Changes, Esc", nullptr, Closer::Escape, nullptr},
        {"Save Changes, Cancel", nullptr, Closer::Mouse, "Cancel"},
        {"About, Esc", [](TKIVForm &f) { f.About1Click(); }, Closer::Escape, nullptr},
        {"About, Return", [](TKIVForm &f) { f.About1Click(); }, Closer::Return, nullptr},
        {"About, Close", [](TKIVForm &f) { f.About1Click(); }, Closer::Mouse, "Close"},
        {"Shortcuts, Esc", [](TKIVForm &f) { f.Shortcuts1Click(); }, Closer::Escape, nullptr},
        {"Shortcuts, Return", [](TKIVForm &f) { f.Shortcuts1Click(); }, Closer::Return, nullptr},
        {"Shortcuts, Close", [](TKIVForm &f) { f.Shortcuts1Click(); }, Closer::Mouse, "Close"},
        {"Settings, Esc", [](TKIVForm &f) { f.Settings1Click(); }, Closer::Escape, nullptr},
        {"Settings, Cancel", [](TKIVForm &f) { f.Settings1Click(); }, Closer::Mouse, "Cancel"},
        {"Start-up information, Esc", [](TKIVForm &f) { f.AvailableSpace1Click(); }, Closer::Escape, nullptr},
        {"Start-up information, Return", [](TKIVForm &f) { f.AvailableSpace1Click(); }, Closer::Return, nullptr},
        {"Delete all sections, Esc", [](TKIVForm &f) { f.DeleteCassette1Click(); }, Closer::Escape, nullptr},
        {"Delete all sections, Return", [](TKIVForm &f) { f.DeleteCassette1Click(); }, Closer::Return, nullptr},
        {"Delete all sections, No", [](TKIVForm &f) { f.DeleteCassette1Click(); }, Closer::Mouse, "No"},
        {"Message, Esc", [](TKIVForm &f) { Dialogs::ShowMessage(QStringLiteral("Cannot open file"), &f); },
         Closer::Escape, nullptr},
        {"Message, OK", [](TKIVForm &f) { Dialogs::ShowMessage(QStringLiteral("Cannot open file"), &f); },
         Closer::Mouse, "OK"},
    };
    for (const BoxCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(OffClosesAfter(c));
    }
}
