/*
 * Starts a program from a command line put together from a name and parameter lines, and reports
 * failures as exceptions. Execute checks the length and the folder, splits the line, resolves the
 * program, and then either starts it detached or blocks until it ends. A wanted window state is
 * requested by polling: inside the waiting loop when Execute waits, otherwise by a timer that
 * needs a running event loop. FErrNo holds the last outcome stored, and GetErrorString turns it
 * into the text the start exceptions carry.
 */
#include "AppExec.h"

#include "platform/ProgramWindowsX11.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

#include <cctype>
#include <cerrno>
#include <cstring>

namespace {

// The error codes ErrNo reports, from the errors of starting a program here.
constexpr int CodeFileNotFound = 2;
constexpr int CodePathNotFound = 3;
constexpr int CodeAccessDenied = 5;
constexpr int CodeBadFormat = 11;

// The path is filled in even when code is not 0, so it may be empty or name something that cannot
// be started.
struct Checked {
    QString program;
    int code = 0; // 0: the program can be started
};

// Resolves the program as the system would and says why it cannot be started.
Checked checkProgram(const QString &name, const QString &folder)
{
    Checked c;
    if (name.isEmpty()) {
        c.code = CodeFileNotFound;
        return c;
    }
    QString path;
    if (name.contains('/')) {
        // A relative name with a slash is taken from the working folder: "tools/run" with "/opt/x"
        // gives "/opt/x/tools/run". Without a folder it stays relative to this process's current
        // directory. A bare name goes to the search path below and is not looked for in the
        // folder.
        path = QFileInfo(name).isRelative() && !folder.isEmpty() ? QDir(folder).filePath(name) : name;
        const QFileInfo info(path);
        // The directory is tested first, since a missing directory also makes the file missing and
        // would otherwise be reported as code 2 instead of 3.
        if (!info.dir().exists())
            c.code = CodePathNotFound;
        else if (!info.exists())
            c.code = CodeFileNotFound;
    } else {
        path = QStandardPaths::findExecutable(name);
        if (path.isEmpty())
            c.code = CodeFileNotFound;
    }
    // Reached by both branches; the guard keeps an earlier, more exact code from being
    // overwritten. A directory needs its own test because it can carry the execute permission too.
    if (c.code == 0) {
        const QFileInfo info(path);
        if (info.isDir() || !info.isExecutable())
            c.code = CodeAccessDenied;
    }
    c.program = path;
    return c;
}

ProgramWindowState ShownAs(TWindowState state)
{
    switch (state) {
    case wsMinimized: return ProgramWindowState::Minimized;
    case wsMaximized: return ProgramWindowState::Maximized;
    default: return ProgramWindowState::Normal;
    }
}

// How often the started program's windows are looked for.
constexpr int WindowPollMs = 100;

} // namespace

TAppExec::TAppExec(QObject *owner) : QObject(owner) {}

void TAppExec::SetExePath(const std::string &path)
{
    if (path == FExePath)
        return;
    FExePath = path;
    const size_t n = FExePath.size();
    // One trailing separator is dropped, so "C:\work\" becomes "C:\work". A lone separator and a
    // drive root such as "C:\" keep theirs, because without it they would no longer name the root.
    const bool lone = FExePath == "\\" || FExePath == "/";
    const bool driveRoot = n == 3 && FExePath[1] == ':' && FExePath[2] == '\\' && std::isalpha(uint8_t(FExePath[0]));
    if (n > 0 && (FExePath.back() == '\\' || FExePath.back() == '/') && !lone && !driveRoot)
        FExePath.pop_back();
}

void TAppExec::SetWindowState(TWindowState state)
{
    if (state == FWindowState)
        return;
    FWindowState = state;
    FShowCommand = state == wsNormal ? 1 : state == wsMinimized ? 2 : 3;
}

std::string TAppExec::CommandLine() const
{
    std::string line = ExeName;
    for (const std::string &p : ExeParams)
        line += " " + p;
    return line;
}

// ChangeDir, Wait and the window state are settings that outlast a Clear.
void TAppExec::Clear()
{
    FErrNo = -1;
    ExeName.clear();
    FExePath.clear();
    ExeParams.clear();
}

void TAppExec::Execute()
{
    // The limit counts the bytes of the joined line, blanks included: 512 pass, 513 are refused.
    // This check and the folder check throw before a code is stored, so ErrNo keeps its earlier
    // value.
    const std::string line = CommandLine();
    // A longer command line is refused whole rather than cut.
    if (line.size() > MaxCommandLine)
        throw EAppExec("The command line is longer than 512 characters.");
    QString folder;
    if (ChangeDir && !FExePath.empty()) {
        // The folder becomes the started program's, never this process's.
        const QFileInfo info(QString::fromStdString(FExePath));
        if (!info.isDir())
            throw EAppExecChDir(std::strerror(ENOENT), FExePath);
        // Made absolute so that the folder no longer depends on the current directory when the
        // program name is joined to it.
        folder = info.absoluteFilePath();
    }
    // An empty or blank line yields no parts; the empty name then fails as code 2.
    QStringList parts = QProcess::splitCommand(QString::fromStdString(line));
    const QString name = parts.isEmpty() ? QString() : parts.takeFirst();
    const Checked checked = checkProgram(name, folder);
    auto fail = [&](int code, const QString &detail) {
        // The code must be stored before the throw, because GetErrorString reads it to make the
        // message.
        FErrNo = code;
        throw EAppExecWinExec(GetErrorString(), detail.toStdString());
    };
    if (checked.code != 0)
        fail(checked.code, name);

    if (!Wait) {
        // Started detached: the system reaps it, no zombie is left behind.
        qint64 pid = 0;
        // The file has already passed the checks, so a start that still fails is reported as code
        // 11.
        if (!QProcess::startDetached(checked.program, parts, folder, &pid))
            fail(CodeBadFormat, checked.program);
        WatchWindows(pid);
        return;
    }
    QProcess process;
    process.setProgram(checked.program);
    process.setArguments(parts);
    if (!folder.isEmpty())
        process.setWorkingDirectory(folder);
    // The program's output goes to this process's own output channels instead of being collected
    // in the QProcess.
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start();
    if (!process.waitForStarted(-1))
        fail(CodeBadFormat, process.errorString());
    std::unique_ptr<ProgramWindowsX11> windows;
    // Stays null for wsNormal or when Open yields nothing; the loop then waits without a time
    // limit.
    if (FWindowState != wsNormal)
        windows = ProgramWindowsX11::Open();
    const QDeadlineTimer watch(WindowWatchMs);
    // A false result may be just the 100 ms timeout, so the state decides whether the program is
    // still running. Once a window was reached or the 10 seconds are over, windows is dropped and
    // the next wait lasts until the program ends.
    while (!process.waitForFinished(windows ? WindowPollMs : -1) && process.state() != QProcess::NotRunning) {
        if (windows && (windows->RequestState(process.processId(), ShownAs(FWindowState)) > 0 || watch.hasExpired()))
            windows.reset();
    }
    FErrNo = 0;
}

void TAppExec::WatchWindows(qint64 pid)
{
    if (FWindowState == wsNormal)
        return;
    std::shared_ptr<ProgramWindowsX11> windows = ProgramWindowsX11::Open();
    if (!windows)
        return;
    // Each start gets a timer of its own, so several programs can be watched at once. As a child
    // of this object the timer goes with it, which ends the watch early.
    auto *timer = new QTimer(this);
    const QDeadlineTimer watch(WindowWatchMs);
    const ProgramWindowState state = ShownAs(FWindowState);
    // The lambda shares ownership of windows, which must outlive this method; deleting the timer
    // removes the connection and with it the lambda's share.
    connect(timer, &QTimer::timeout, this, [timer, windows, watch, pid, state] {
        if (windows->RequestState(pid, state) > 0 || watch.hasExpired()) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start(WindowPollMs);
}

std::string TAppExec::GetErrorString() const
{
    switch (FErrNo) {
    case -1: return "No execution";
    case 0: return "System was out of memory, executable file was corrupt, or relocations were invalid";
    case 2: return "File was not found";
    case 3: return "Path was not found";
    case 5: return "Attempt was made to dynamically link to a task, or there was a sharing or network-protection error";
    case 6: return "Library required separate data segments for each task";
    case 8: return "There was insufficient memory to start the application";
    case 10: return "Windows version was incorrect";
    case 11:
        return "Executable file was invalid. Either it was not a Windows application or there was an error in the "
               ".EXE image";
    case 12: return "Application was designed for a different operating system";
    case 13: return "Application was designed for MS-DOS 4.0";
    case 14: return "Type of executable file was unknown";
    case 15: return "Attempt was made to load a real-mode application (developed for an earlier version of Windows)";
    case 16:
        return "Attempt to load second instance of an executable containing multiple data segments not marked "
               "read-only";
    case 19:
        return "Attempt was made to load a compressed executable file. The file must be decompressed before it can "
               "be loaded";
    case 20:
        return "Dynamic-link library (DLL) file was invalid. One of the DLLs required to run this application was "
               "corrupt";
    case 21: return "Application requires 32-bit extensions";
    // Codes without a text here, such as 4, give an empty string.
    default: return FErrNo >= 32 ? "No error" : "";
    }
}
