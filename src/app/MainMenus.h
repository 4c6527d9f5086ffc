#pragma once
// The main window's popup menus (it has no menu bar): under the File, Edit, Options, Help and
// E-mail buttons, under the settings button, and on the section ticker. Every item is a QAction
// named as the window's handlers and the menu rules know it. With them, the state of the skin's
// menu buttons.
#include <cstdint>

class QMenu;
class QTimer;
class QWidget;

struct TMainMenus {
    QMenu *FileMenu = nullptr;
    QMenu *EditMenu = nullptr;
    QMenu *OptionsMenu = nullptr;
    QMenu *HelpMenu = nullptr;
    QMenu *EMailMenu = nullptr;
    QMenu *PopupMenu2 = nullptr; // settings
    QMenu *PopupMenu3 = nullptr; // sections
    // The skinned menu button whose popup is due: 0 File, 1 Edit, 2 Options, 3 Help, 4 E-mail.
    uint8_t FActiveMenuButton = 0;
    // The menu button whose popup just closed while the pointer may still rest on it: the
    // pointer has to leave it before resting there opens the menu again.
    int FMenuClosedOnButton = -1;
    QTimer *MenuTimer = nullptr; // 2 s one-shot: the mouse rested on a menu button
};

// The File menu's fixed items come first (twelve entries with separators); the recent files
// follow them.
inline constexpr int FileMenuFixedItems = 12;

TMainMenus CreateMainMenus(QWidget *parent);
// The tray icon's menu `PopupMenu1`.
QMenu *CreateTrayMenu(QWidget *parent);
