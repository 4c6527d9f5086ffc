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
    ASSERT_FALSE(form.Window.FStartFailed);
    const bool before = form.Settings.FTranscription;
    Release(form, Qt::Key_T, Qt::AltModifier);
    EXPECT_NE(form.Settings.FTranscription, before);

    form.Keys.FSkipNextKey = true;
    Release(form, Qt::Key_T, Qt::AltModifier, true); // a held key's repeat: no key-up at all
    EXPECT_TRUE(form.Keys.FSkipNextKey);
    Release(form, Qt::Key_T, Qt::AltModifier);
    EXPECT_FALSE(form.Keys.FSkipNextKey);
    EXPECT_NE(form.Settings.FTranscription, before) << "swallowed";
    for (int repeat = 0; repeat < 3; ++repeat)
        Release(form, Qt::Key_T, Qt::AltModifier, true);
    EXPECT_NE(form.Settings.FTranscription, before) << "auto-repeat releases toggle nothing";
    Release(form, Qt::Key_T, Qt::AltModifier);
    EXPECT_EQ(form.Settings.FTranscription, before);
}

TEST(MainWindowKeys, F12OpensTheShortcutDialogOnTheSheetOfTheMode)
{
    FakeHotKeysInstalled desktop;
    TKIVForm form;
    ASSERT_FALSE(form.Window.FStartFailed);
    QWidget *shownSheet = nullptr;
    QTimer::singleShot(0, [&] {
        ASSERT_NE(form.Keys.AKSForm, nullptr);
        shownSheet = form.Keys.AKSForm->ShortcutPage->currentWidget();
        form.Keys.AKSForm->close();
    });
    Release(form, Qt::Key_F12, Qt::NoModifier);
    ASSERT_NE(form.Keys.AKSForm, nullptr);
    EXPECT_EQ(shownSheet, form.Keys.AKSForm->tStop);
    EXPECT_FALSE(form.Keys.AKSForm->isVisible());
    EXPECT_TRUE(form.Keys.FSkipNextKey) << "the key that closes the dialog does not act on the window";
}

namespace {
class MainWindowBoxKeys : public WindowInTestFolders {
protected:
    void SetUp() override
    {
        WindowInTestFolders::SetUp();
        form->show();
        form->Notes.reNotes->setFocus();
        form->Keys.FSkipNextKey = false;
    }
    // Esc goes down in the popup or box; its key-up, once that closed, reaches the notes field
    // that has the focus and from there the window.
    void EscUpInTheNotes()
    {
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(form->Notes.reNotes, &release);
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

    // An Esc of its own leaves the window: to the tray, or to the task bar where there is none.
    EscDownIn(form->Notes.reNotes);
    EscUpInTheNotes();
    EXPECT_TRUE(!form->isVisible() || form->isMinimized());
}
