/*
 * Wraps the system tray icon for an owner window: icon, hint, menu, clicks, and hiding or
 * restoring the window. The setters store their value and Refresh pushes icon and hint to the tray
 * together. Clicks arrive in Activated, which may hold a single click back on a timer until it is
 * clear that no double click follows.
 */
#include "app/TrayIconEx.h"

#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

namespace {
constexpr int kHintLength = 127;
}

TTrayIconEx::TTrayIconEx(QWidget *owner)
    : QObject(owner), FOwner(owner), FTray(new QSystemTrayIcon(this)), FClickTimer(new QTimer(this))
{
    FClickTimer->setSingleShot(true);
    connect(FClickTimer, &QTimer::timeout, this, &TTrayIconEx::ClickTimerTick);
    connect(FTray, &QSystemTrayIcon::activated, this, &TTrayIconEx::Activated);
}

TTrayIconEx::~TTrayIconEx() { FTray->hide(); }

bool TTrayIconEx::Available() { return QSystemTrayIcon::isSystemTrayAvailable(); }

void TTrayIconEx::SetIcon(const QIcon &icon)
{
    FIcon = icon;
    Refresh();
}

// A picture that can't be read clears the icon instead of keeping the previous one.
bool TTrayIconEx::LoadIcon(const QString &fileName)
{
    QPixmap picture;
    const bool read = picture.load(fileName);
    SetIcon(read ? QIcon(picture) : QIcon());
    return read;
}

void TTrayIconEx::SetHint(const QString &hint)
{
    FHint = hint;
    Refresh();
}

void TTrayIconEx::SetShowHint(bool value)
{
    FShowHint = value;
    Refresh();
}

QString TTrayIconEx::ShownHint() const { return FShowHint ? FHint.left(kHintLength) : QString(); }

void TTrayIconEx::SetIconVisible(bool value)
{
    FIconVisible = value;
    Refresh();
    FTray->setVisible(value);
}

void TTrayIconEx::SetPopupMenu(QMenu *menu)
{
    FPopupMenu = menu;
    FTray->setContextMenu(menu);
    if (menu)
        connect(menu, &QObject::destroyed, this, [this, menu] {
            // The comparison matters after a change of menu: when the old one is destroyed later,
            // the new one must stay set.
            if (FPopupMenu == menu)
                FPopupMenu = nullptr;
        });
}

void TTrayIconEx::Refresh()
{
    FTray->setIcon(FIcon);
    FTray->setToolTip(ShownHint());
}

void TTrayIconEx::ShowMainForm()
{
    if (!FOwner)
        return;
    // Clears the minimized bit and keeps the others, so a maximized window comes back maximized.
    FOwner->setWindowState((FOwner->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    FOwner->show();
    FOwner->raise();
    FOwner->activateWindow();
}

void TTrayIconEx::HideMainForm()
{
    if (!FOwner)
        return;
    // A hidden window with no icon to click would be lost until the next start.
    if (!FIconVisible || !Available()) {
        FOwner->showMinimized();
        return;
    }
    FOwner->hide();
}

void TTrayIconEx::PopupAtCursor()
{
    if (!FPopupMenu)
        return;
    if (FOwner)
        FOwner->activateWindow();
    FPopupMenu->popup(QCursor::pos());
}

void TTrayIconEx::Activated(QSystemTrayIcon::ActivationReason reason)
{
    if (!Enabled)
        return;
    switch (reason) {
    case QSystemTrayIcon::Trigger:
        if (LeftPopup)
            PopupAtCursor();
        // With no double-click handler there is nothing to wait for, so OnClick runs at once.
        if (!OnDblClick) {
            if (OnClick)
                OnClick(*this);
            return;
        }
        // The click waits for one double-click interval. If that is 400 ms and a second click
        // comes after 200 ms, the DoubleClick case cancels the wait and OnDblClick runs alone;
        // otherwise ClickTimerTick delivers OnClick at 400 ms.
        FClickPending = true;
        FClickTimer->start(QApplication::doubleClickInterval());
        break;
    case QSystemTrayIcon::DoubleClick:
        FClickPending = false;
        FClickTimer->stop();
        if (OnDblClick)
            OnDblClick(*this);
        break;
    default: break; // the context menu opens by itself; the middle button does nothing here
    }
}

void TTrayIconEx::ClickTimerTick()
{
    if (!FClickPending)
        return;
    FClickPending = false;
    if (OnClick)
        OnClick(*this);
}
