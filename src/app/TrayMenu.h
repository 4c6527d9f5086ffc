#pragma once
// The tray icon's menu, its items named as the window's handlers expect them.
class QMenu;
class QWidget;

QMenu *CreateTrayMenu(QWidget *parent);
