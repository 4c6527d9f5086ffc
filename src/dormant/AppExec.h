#pragma once
// A component that starts another program: a name, parameter lines, an optional working folder
// and wait. The command line is split into the program and its arguments (double quotes group,
// as a command line's own quoting does) and the program is started directly, never through a
// shell. Failures raise EAppExec exceptions with the texts of ErrNo.
#include "base/Exceptions.h"

#include <QObject>

#include <string>
#include <vector>

class EAppExec : public Exception { using Exception::Exception; };
class EAppExecChDir : public EAppExec { using EAppExec::EAppExec; };
class EAppExecWinExec : public EAppExec { using EAppExec::EAppExec; };

enum TWindowState { wsNormal, wsMinimized, wsMaximized };

class TAppExec : public QObject {
public:
    static constexpr size_t MaxCommandLine = 512;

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
    std::string FExePath;
    TWindowState FWindowState = wsNormal;
    int FShowCommand = 1;
    int FErrNo = -1;
};
