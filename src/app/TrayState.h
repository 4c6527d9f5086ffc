#pragma once
// The main window's tray icon with its menu, and the timer that runs the menu's Record or Play
// once the menu has closed.
class QMenu;
class QTimer;
class TTrayIconEx;

struct TTrayState {
    TTrayIconEx *SysTrayIcon = nullptr; // made on first use
    QMenu *PopupMenu1 = nullptr;
    QTimer *Timer4 = nullptr; // 1 s one-shot: the tray menu's Record or Play after the menu closed
    int FTimer4Tag = 0;
    // An icon is shown in a tray the desktop offers; without it the window is never hidden.
    bool Available() const;
};
