#pragma once
// The program's icon in the desktop's notification area: a picture and a hint that follow the
// recorder, a menu, and single and double clicks told apart. Where the desktop has no tray the
// main window is never hidden, so it can always be reached.
#include <QIcon>
#include <QObject>
#include <QSystemTrayIcon>

#include <functional>

class QMenu;
class QTimer;
class QWidget;

class TTrayIconEx : public QObject {
    Q_OBJECT
public:
    // `owner` is the main window the icon shows and hides.
    explicit TTrayIconEx(QWidget *owner);
    ~TTrayIconEx() override;

    // Whether the desktop offers a notification area at all.
    static bool Available();

    const QIcon &Icon() const { return FIcon; }
    // Any change re-sends the icon.
    void SetIcon(const QIcon &icon);
    // Loads a picture file; an unreadable file leaves the icon without a picture. Returns whether
    // a picture was read.
    bool LoadIcon(const QString &fileName);
    const QString &Hint() const { return FHint; }
    void SetHint(const QString &hint);
    bool ShowHint() const { return FShowHint; }
    void SetShowHint(bool value);
    // The tooltip as the tray shows it: the hint's first 127 characters, or nothing.
    QString ShownHint() const;
    bool IconVisible() const { return FIconVisible; }
    void SetIconVisible(bool value);
    // Mouse notifications become events only while enabled.
    bool Enabled = true;
    // The menu opens on the right button, and with LeftPopup also on the left one.
    void SetPopupMenu(QMenu *menu);
    QMenu *PopupMenu() const { return FPopupMenu; }
    bool LeftPopup = false;
    bool MinimizeToTray = false;

    // Re-sends picture and hint.
    void Refresh();
    // Brings the main window back: restored, visible and in front.
    void ShowMainForm();
    // Hides the main window into the tray; without a visible tray icon it is minimised instead.
    void HideMainForm();
    void PopupAtCursor();

    // With OnDblClick set, a single click is reported only after the desktop's double-click time,
    // and a double click reports OnDblClick alone; without it, OnClick comes at once.
    std::function<void(TTrayIconEx &)> OnClick;
    std::function<void(TTrayIconEx &)> OnDblClick;

    // What the tray reports about the mouse.
    void Activated(QSystemTrayIcon::ActivationReason reason);

    QSystemTrayIcon *Tray() const { return FTray; }

private:
    void ClickTimerTick();

    QWidget *FOwner;
    QSystemTrayIcon *FTray;
    QTimer *FClickTimer;
    QMenu *FPopupMenu = nullptr;
    QIcon FIcon;
    QString FHint;
    bool FShowHint = true;
    bool FIconVisible = false;
    bool FClickPending = false;
};
