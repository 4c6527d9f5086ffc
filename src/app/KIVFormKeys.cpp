// The main window's global hot keys: the two sets get their modifiers and on/off state from the
// settings, and each key runs its window command.
#include "KIVMainForm.h"

#include "app/HotKeySets.h"
#include "app/TrayRules.h"
#include "platform/GlobalHotKey.h"

void TKIVForm::ApplyHotKeySettings()
{
    if (!FHotKeys) {
        FHotKeys = new TKIVHotKeys(this);
        FHotKeys->HKEnter->OnHotKey = [this](TGlobalHotKey &) { HKEnterHotKey(); };
        FHotKeys->HKRec->OnHotKey = [this](TGlobalHotKey &) { HKRecHotKey(); };
        FHotKeys->HKPause->OnHotKey = [this](TGlobalHotKey &) { HKPauseHotKey(); };
        FHotKeys->HKStop->OnHotKey = [this](TGlobalHotKey &) { HKStopHotKey(); };
        FHotKeys->HKShow->OnHotKey = [this](TGlobalHotKey &) { HKShowHotKey(); };
    }
    FHotKeys->MainSet().Reapply(FOFFShortcuts, FOFFShortcutsEnabled);
    FHotKeys->ExtendedSet().Reapply(FOFFShortcutsEx, FOFFShortcutsExEnabled);
}

void TKIVForm::HKEnterHotKey() { playButtonClick(); }

void TKIVForm::HKRecHotKey()
{
    if (!FPlaying)
        recButtonClick();
}

void TKIVForm::HKPauseHotKey() { pauseButtonClick(); }

void TKIVForm::HKStopHotKey()
{
    if (FPlaying || FRecording)
        stopButtonClick();
}

void TKIVForm::HKShowHotKey()
{
    switch (TrayRules::ShowHideFor(isVisible(), isMinimized(), TrayRules::TrayInUse(FNoTray, TrayAvailable()))) {
    case TrayRules::ShowHideAction::ShowAndRaise: ShowMainForm(); break;
    case TrayRules::ShowHideAction::HideToTray: HideMainForm(); break;
    case TrayRules::ShowHideAction::Minimize: showMinimized(); break;
    }
}
