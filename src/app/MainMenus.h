#pragma once
// The main window's popup menus (it has no menu bar): under the File, Edit, Options, Help and
// E-mail buttons, under the settings button, and on the section ticker. Every item is a QAction
// named as the window's handlers and the menu rules know it.
class QMenu;
class QWidget;

struct TMainMenus {
    QMenu *FileMenu = nullptr;
    QMenu *EditMenu = nullptr;
    QMenu *OptionsMenu = nullptr;
    QMenu *HelpMenu = nullptr;
    QMenu *EMailMenu = nullptr;
    QMenu *PopupMenu2 = nullptr; // settings
    QMenu *PopupMenu3 = nullptr; // sections
};

// The File menu's fixed items come first (twelve entries with separators); the recent files
// follow them.
inline constexpr int FileMenuFixedItems = 12;

TMainMenus CreateMainMenus(QWidget *parent);
// The tray icon's menu `PopupMenu1`.
QMenu *CreateTrayMenu(QWidget *parent);
