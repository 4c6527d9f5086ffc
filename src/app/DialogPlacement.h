#pragma once
// Where the program's dialogs, message boxes and progress windows open: centred over the window
// that owns them (the main window for most), kept on that window's screen; with no such window
// shown yet, in the middle of the screen. A window that places
// itself (it was moved before it was shown) keeps its place; menus and tips are left alone.
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

class DialogPlacement : public QObject {
    Q_OBJECT
public:
    // The top-left corner of a window of `size` centred over `owner`, moved inside `screen` as
    // far as it fits (the top-left corner wins when the window is larger than the screen).
    static QPoint CentredOver(const QRect &owner, const QSize &size, const QRect &screen);
    // The window a new top-level window is centred over: its parent's window when that is shown,
    // else the main window when that is shown; none otherwise.
    static QWidget *OwnerOf(const QWidget *window, QWidget *mainWindow);

    // Places every dialog shown from now on (installed once per application); mainWindow
    // gives the main window or null.
    static void Install(QWidget *(*mainWindow)());

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit DialogPlacement(QWidget *(*mainWindow)(), QObject *parent);
    QWidget *(*FMainWindow)() = nullptr;
    QObject *FInside = nullptr; // the window whose own show handling runs
};
