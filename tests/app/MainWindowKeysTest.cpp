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
