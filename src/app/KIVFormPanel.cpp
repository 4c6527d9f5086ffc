// Press-and-hold on the control panel: a press of a seek or volume button steps once; held past
// the repeat delay it steps again on every Timer1 tick; the global hot keys make single steps. The rules are in
// TPanelHolds and meet the window's buttons, timers and transport in app/PanelHoldInput.cpp.
#include "KIVMainForm.h"

#include "app/PanelHoldInput.h"

void TKIVForm::RewindPress() { PressHold(*this, HoldButton::Rewind); }
void TKIVForm::RewindRelease() { ReleaseHold(*this, HoldButton::Rewind); }
void TKIVForm::ForwardPress() { PressHold(*this, HoldButton::Forward); }
void TKIVForm::ForwardRelease() { ReleaseHold(*this, HoldButton::Forward); }
void TKIVForm::FastBackwardPress() { PressHold(*this, HoldButton::FastBackward); }
void TKIVForm::FastBackwardRelease() { ReleaseHold(*this, HoldButton::FastBackward); }
void TKIVForm::FastForwardPress() { PressHold(*this, HoldButton::FastForward); }
void TKIVForm::FastForwardRelease() { ReleaseHold(*this, HoldButton::FastForward); }

void TKIVForm::Timer1Timer() { HoldTick(*this); }
void TKIVForm::HKTimerTimer() { HoldHotKeyTimerTick(*this); }

void TKIVForm::HKRewindHotKey() { HoldHotKeyStep(*this, &TPanelHolds::HotKeySeek, HoldButton::Rewind); }
void TKIVForm::HKForwardHotKey() { HoldHotKeyStep(*this, &TPanelHolds::HotKeySeek, HoldButton::Forward); }
void TKIVForm::HKFastHotKey() { HoldHotKeyStep(*this, &TPanelHolds::HotKeySpeed, HoldButton::FastForward); }
void TKIVForm::HKSlowHotKey() { HoldHotKeyStep(*this, &TPanelHolds::HotKeySpeed, HoldButton::FastBackward); }
