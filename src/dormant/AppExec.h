#pragma once
// A component that starts another program: a name, parameter lines, an optional working folder
// and wait. The command line is split into the program and its arguments (double quotes group,
// as a command line's own quoting does) and the program is started directly, never through a
// shell. Failures raise EAppExec exceptions with the texts of ErrNo.
//
// WindowState: a program here shows its windows as it likes, and no show command travels with
// the start of a process. What a desktop allows is to ask the window manager, once the started
// program shows a window, to minimize or maximize it: Execute does that for the program's
// windows on the X display, looking for them until the first shows up or for WindowWatchMs at
// most (while waiting for the program, or from the event loop without Wait). wsNormal asks for
// nothing. Without an X display (a Wayland-only session, say) the state cannot be applied.
#include "base/Exceptions.h"

#include <QObject>

#include <QtGlobal>

#include <string>
#include <vector>

// The message is the failure's text alone; Detail names what failed (the program or folder).
class EAppExec : public Exception {
public:
    explicit EAppExec(const std::string &message, const std::string &detail = {}) : Exception(message), Detail(detail) {}
    std::string Detail;
};
class EAppExecChDir : public EAppExec { using EAppExec::EAppExec; };
class EAppExecWinExec : public EAppExec { using EAppExec::EAppExec; };

enum TWindowState { wsNormal, wsMinimized, wsMaximized };

class TAppExec : public QObject {
public:
    static constexpr size_t MaxCommandLine = 512;
    static constexpr int WindowWatchMs = 10000;

    explicit TAppExec(QObject *owner = nullptr);

    std::string ExeName;
    std::vector<std::string> ExeParams;
    bool ChangeDir = true;
    bool Wait = false;

    const std::string &ExePath() const { return FExePath; }
    void SetExePath(const std::string &path);
    void SetExeParams(const std::vector<std::string> &params) { ExeParams = params; }
    TWindowState WindowState() const { return FWindowState; }
    void SetWindowState(TWindowState state);
    int ShowCommand() const { return FShowCommand; }
    int ErrNo() const { return FErrNo; }

    // The command line Execute starts: the name, then a blank and each parameter line.
    std::string CommandLine() const;
    void Execute();
    void Clear();
    std::string GetErrorString() const;

private:
    // Applies WindowState to the started program's windows from the event loop.
    void WatchWindows(qint64 pid);

    std::string FExePath;
    TWindowState FWindowState = wsNormal;
    int FShowCommand = 1;
    int FErrNo = -1;
};
