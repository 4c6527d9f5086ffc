// The main window's keys: a table row runs its command, the key that closed a dialog is
// swallowed, a held key's auto-repeat releases are no key-ups, and F12 opens the shortcut dialog.
#include "FormFolders.h"
#include "app/AKSUnit.h"
#include "controls/LrRichEdit.h"
#include "app/KIVMainForm.h"
#include "fakes/FakeHotKeys.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {
void Release(TKIVForm &form, Qt::Key key, Qt::KeyboardModifiers mods, bool autoRepeat = false)
{
    QKeyEvent event(QEvent::KeyRelease, key, mods, QString(), autoRepeat);
    QCoreApplication::sendEvent(&form, &event);
}
} // namespace

TEST(MainWindowKeys, AltTTogglesTranscriptionUnlessTheKeyClosedADialog)
{
    TKIVForm form;
    ASSERT_FALSE(form.FStartFailed);
    const bool before = form.FTranscription;
    Release(form, Qt::Key_T, Qt::AltModifier);
    EXPECT_NE(form.FTranscription, before);

    form.FSkipNextKey = true;
    Release(form, Qt::Key_T, Qt::AltModifier, true); // a held key's repeat: no key-up at all
    EXPECT_TRUE(form.FSkipNextKey);
    Release(form, Qt::Key_T, Qt::AltModifier);
    EXPECT_FALSE(form.FSkipNextKey);
    EXPECT_NE(form.FTranscription, before) << "swallowed";
    for (int repeat = 0; repeat < 3; ++repeat)
        Release(form, Qt::Key_T, Qt::AltModifier, true);
    EXPECT_NE(form.FTranscription, before) << "auto-repeat releases toggle nothing";
    Release(form, Qt::Key_T, Qt::AltModifier);
    EXPECT_EQ(form.FTranscription, before);
}

TEST(MainWindowKeys, F12OpensTheShortcutDialogOnTheSheetOfTheMode)
{
    FakeHotKeysInstalled desktop;
    TKIVForm form;
    ASSERT_FALSE(form.FStartFailed);
    QWidget *shownSheet = nullptr;
    QTimer::singleShot(0, [&] {
        ASSERT_NE(form.AKSForm, nullptr);
        shownSheet = form.AKSForm->ShortcutPage->currentWidget();
        form.AKSForm->close();
    });
    Release(form, Qt::Key_F12, Qt::NoModifier);
    ASSERT_NE(form.AKSForm, nullptr);
    EXPECT_EQ(shownSheet, form.AKSForm->tStop);
    EXPECT_FALSE(form.AKSForm->isVisible());
    EXPECT_TRUE(form.FSkipNextKey) << "the key that closes the dialog does not act on the window";
}

namespace {
class MainWindowBoxKeys : public WindowInTestFolders {
protected:
    void SetUp() override
    {
        WindowInTestFolders::SetUp();
        form->show();
        form->reNotes->setFocus();
        form->FSkipNextKey = false;
    }
    // Esc goes down in the popup or box; its key-up, once that closed, reaches the notes field
    // that has the focus and from there the window.
    void EscUpInTheNotes()
    {
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(form->reNotes, &release);
    }
    static void EscDownIn(QWidget *widget)
    {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &press);
    }
};
} // namespace

// The Esc that closes a menu (every menu of the window: the main menus and their submenus, the
// settings menu, the notes' and the ticker's menus, the tray menu), a font list or a box does
// not act on the window; an Esc of its own still does.
TEST_F(MainWindowBoxKeys, TheKeyThatClosesAMenuOrABoxDoesNotActOnTheWindow)
{
    const QList<QMenu *> menus = form->findChildren<QMenu *>();
    ASSERT_GE(menus.size(), 5);
    for (QMenu *menu : menus) {
        SCOPED_TRACE(menu->objectName().toStdString() + " " + menu->title().toStdString());
        menu->popup(form->mapToGlobal(QPoint(20, 20)));
        ASSERT_TRUE(menu->isVisible());
        EscDownIn(menu);
        ASSERT_FALSE(menu->isVisible());
        EscUpInTheNotes();
        ASSERT_TRUE(form->isVisible()) << "the Esc that closed the menu acted on the window";
    }
    for (const char *name : {"cmFontName", "cmFontSize"}) {
        SCOPED_TRACE(name);
        auto *fonts = form->findChild<QComboBox *>(QLatin1String(name));
        ASSERT_NE(fonts, nullptr);
        fonts->showPopup();
        QWidget *list = QApplication::activePopupWidget();
        ASSERT_NE(list, nullptr);
        EscDownIn(list);
        EscUpInTheNotes();
        ASSERT_TRUE(form->isVisible()) << "the Esc that closed a font list acted on the window";
    }
    // A box of any layer, closed with Esc.
    QDialog box(form.get());
    QTimer::singleShot(0, [&] { EscDownIn(&box); });
    box.exec();
    EscUpInTheNotes();
    ASSERT_TRUE(form->isVisible()) << "the Esc that closed a box acted on the window";

    // An Esc of its own leaves the window.
    EscDownIn(form->reNotes);
    EscUpInTheNotes();
    EXPECT_FALSE(form->isVisible());
}
