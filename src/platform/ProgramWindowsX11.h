#pragma once
// Asks the window manager of an X display to show another program's windows minimized or
// maximized. A program started here is found by its process id, which the toolkits put on their
// top-level windows (_NET_WM_PID); the request goes through the window manager as the desktop
// standards have it (WM_CHANGE_STATE for minimizing, _NET_WM_STATE for maximizing), so a window
// manager that does not follow them, a program whose windows carry no process id, or a session
// without an X display cannot be served.
#include <QtGlobal>

#include <memory>

enum class ProgramWindowState { Normal, Minimized, Maximized };

class ProgramWindowsX11 {
public:
    // A connection of its own to the display DISPLAY names; none without one.
    static std::unique_ptr<ProgramWindowsX11> Open();
    ~ProgramWindowsX11();
    ProgramWindowsX11(const ProgramWindowsX11 &) = delete;
    ProgramWindowsX11 &operator=(const ProgramWindowsX11 &) = delete;

    // Sends the request for every shown top-level window of the process; the number of windows
    // it went to (0 while the program shows none yet). Normal asks for nothing and answers 0.
    int RequestState(qint64 pid, ProgramWindowState state);
    // Finds a top-level window, shown or minimized, whose WM_CLASS names the given program (its
    // instance or class name, without regard to case), and asks for it to be restored, raised and
    // activated. False when there is none.
    bool RaiseWindowOfClass(const char *windowClass);

private:
    struct Connection;
    explicit ProgramWindowsX11(std::unique_ptr<Connection> connection);
    std::unique_ptr<Connection> FConnection;
};
