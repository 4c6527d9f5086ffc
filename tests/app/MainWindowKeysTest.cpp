// The main window's keys: a table row runs its command, the key that closed a dialog is
// swallowed, a held key's auto-repeat releases are no key-ups, and F12 opens the shortcut dialog.
#include "app/AKSUnit.h"
#include "app/KIVMainForm.h"
#include "fakes/FakeHotKeys.h"

#include <QKeyEvent>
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
