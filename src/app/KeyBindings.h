#pragma once
// The main window's key and hot-key bindings: the fourteen global hot keys, the press-and-hold
// state of the seek and volume buttons with its repeat timer, the timer that puts back the
// pictures a hot key lit, the shortcut list and the key release a closed box leaves behind.
#include "app/PanelHolds.h"

class QTimer;
class TAKSForm;
class TKIVHotKeys;

struct TKeyBindings {
    TKIVHotKeys *FHotKeys = nullptr; // made by the first ApplyHotKeySettings
    TPanelHolds FHolds;
    QTimer *Timer1 = nullptr;  // 55 ms repeat while a button is held
    QTimer *HKTimer = nullptr; // 100 ms one-shot: the pictures a hot key lit go back
    TAKSForm *AKSForm = nullptr; // "Available Keyboard Shortcuts", made on first use and kept
    bool FSkipNextKey = false;   // the key that closed a modal box is not taken again
    bool FPlayCtrlDown = false;  // Ctrl was held at the last press on Play
};
