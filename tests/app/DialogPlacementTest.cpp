// Dialogs open centred over the window that owns them (the main window for most), kept on the
// screen; a window that places itself keeps its place.
#include "app/AKSUnit.h"
#include "app/DialogPlacement.h"
#include "app/KIVMainForm.h"
#include "app/ReviewForm.h"
#include "fakes/FakeHotKeys.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <gtest/gtest.h>

TEST(DialogPlacement, CentredOverTheOwnerAndKeptOnTheScreen)
{
    const QRect screen(0, 0, 1280, 1024);
    struct Case {
        QRect owner;
        QSize size;
        QPoint expected;
    } cases[] = {
        {{100, 100, 400, 300}, {200, 100}, {200, 200}},   // inside
        {{1100, 900, 400, 300}, {300, 200}, {980, 824}},  // would leave at the right and bottom
        {{-300, -200, 400, 300}, {300, 200}, {0, 0}},     // would leave at the left and top
        {{100, 100, 400, 300}, {2000, 1200}, {0, 0}},     // larger than the screen: its corner shows
    };
    for (const Case &c : cases)
        EXPECT_EQ(DialogPlacement::CentredOver(c.owner, c.size, screen), c.expected) << c.owner.x();
    EXPECT_EQ(DialogPlacement::CentredOver({10, 10, 100, 100}, {50, 50}, QRect()), QPoint(35, 35)) << "no screen";
}

namespace {
// Where a window of w's size goes when centred over owner on the owner's screen.
QPoint Expected(const QWidget *owner, const QWidget *w)
{
    return DialogPlacement::CentredOver(owner->frameGeometry(), w->frameGeometry().size(),
                                        owner->screen()->availableGeometry());
}
QPoint OnScreenCentre(const QWidget *w)
{
    const QRect screen = w->screen()->availableGeometry();
    return screen.center() - QPoint(w->width() / 2, w->height() / 2);
}
} // namespace

TEST(DialogPlacement, TheMainWindowsDialogsOpenOverIt)
{
    FakeHotKeysInstalled desktop;
    TKIVForm form;
    ASSERT_FALSE(form.Window.FStartFailed);
    form.show();
    form.move(20, 30);

    // The shortcut dialog, a box over it, and a box without a parent.
    QPoint shortcuts, shortcutsExpected, screenCentred, nested, nestedExpected;
    QTimer::singleShot(0, [&] {
        shortcuts = form.Keys.AKSForm->pos();
        shortcutsExpected = Expected(&form, form.Keys.AKSForm);
        screenCentred = OnScreenCentre(form.Keys.AKSForm);
        QTimer::singleShot(0, [&] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *m = qobject_cast<QMessageBox *>(w); m && m->isVisible()) {
                    nested = m->pos();
                    nestedExpected = Expected(form.Keys.AKSForm, m);
                    m->close();
                }
        });
        QMessageBox over(QMessageBox::Information, QStringLiteral("Quorvel"), QStringLiteral("over the dialog"),
                         QMessageBox::Ok, form.Keys.AKSForm);
        over.exec();
        form.Keys.AKSForm->close();
    });
    form.Shortcuts1Click();
    ASSERT_NE(shortcutsExpected, screenCentred) << "the test needs the window away from the screen's centre";
    EXPECT_EQ(shortcuts, shortcutsExpected);
    EXPECT_EQ(nested, nestedExpected);

    QPoint box, boxExpected;
    QTimer::singleShot(0, [&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *m = qobject_cast<QMessageBox *>(w); m && m->isVisible()) {
                box = m->pos();
                boxExpected = Expected(&form, m);
                m->close();
            }
    });
    QMessageBox orphan(QMessageBox::Warning, QStringLiteral("Quorvel"), QStringLiteral("a box with no parent"));
    orphan.exec();
    EXPECT_EQ(box, boxExpected);

    // A window that places itself before it is shown keeps its place.
    QDialog placed(&form);
    placed.resize(100, 50);
    placed.move(400, 300);
    placed.show();
    EXPECT_EQ(placed.pos(), QPoint(400, 300));
    placed.close();
}

TEST(DialogPlacement, TheReviewWindowOpensOverTheMainWindowAndBoxesBeforeItOnTheScreen)
{
    FakeHotKeysInstalled desktop;
    TKIVForm form;
    ASSERT_FALSE(form.Window.FStartFailed);

    // Before the main window is shown: a box has no window to open over.
    QDialog early;
    early.resize(300, 120);
    early.show();
    const QRect area = early.screen()->availableGeometry();
    EXPECT_EQ(early.pos(), DialogPlacement::CentredOver(area, early.frameGeometry().size(), area));
    early.close();

    form.show();
    form.move(20, 30);
    TReviewForm review(&form);
    review.show();
    EXPECT_NE(Expected(&form, &review), OnScreenCentre(&review)) << "the test needs the window away from the screen's centre";
    EXPECT_EQ(review.pos(), Expected(&form, &review));
    review.close();
}
