#pragma once
// Press-and-hold on the main window's four seek buttons and two volume buttons: the mouse bound
// to them, the window's state handed to the hold rules (TPanelHolds) and the returned steps
// carried out on the window's pictures, transport and volume. The window's press, release, tick
// and hot-key handlers forward here.
#include "app/PanelHolds.h"

class TKIVForm;

// Binds the mouse to the six buttons and makes the repeat and hot-key timers (once).
void BindHoldButtons(TKIVForm &form);
void PressHold(TKIVForm &form, HoldButton button);
void ReleaseHold(TKIVForm &form, HoldButton button);
void ReleaseAllHolds(TKIVForm &form); // the focus left the window: no key release will come
void HoldTick(TKIVForm &form);        // Timer1
void HoldHotKeyTimerTick(TKIVForm &form); // HKTimer: the pictures a hot key lit go back
// A hot key's single step (rule: TPanelHolds::HotKeySeek or HotKeySpeed); its pictures go back
// when HKTimer ends.
void HoldHotKeyStep(TKIVForm &form, HoldSteps (*rule)(HoldButton, const HoldContext &, bool), HoldButton button);
