// The utility unit's file and process routines.
#include "xProcsSystem.h"

#include "platform/Shell.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QCursor>
#include <QGuiApplication>
#include <QMimeDatabase>
#include <QProcess>
#include <QSaveFile>
#include <QTemporaryFile>
#include <QUrl>

#include <algorithm>

// Measures, copies, overwrites and names files, and starts other programs. Command lines are split
// into a program and its arguments and run without a shell, so pipes and redirections in them have
// no effect. Failures are reported in two ways: some routines return false, while a file that
// cannot be opened or created may raise an exception. fileRedirectExec builds on fileTemp and
// startProcess, collecting a program's output in a temporary file that it removes after reading.
bool fileWildcard(const std::string &name)
{
    return name.find_first_of("*?") != std::string::npos;
}

int64_t fileSize(const std::string &name)
{
    const QFileInfo info(QString::fromStdString(name));
    if (!fileWildcard(name))
        return info.isFile() ? info.size() : 0;
    // For a pattern the size is that of the first match by name, not the sum of all matches.
    const QFileInfoList found = info.dir().entryInfoList({info.fileName()}, QDir::Files, QDir::Name);
    return found.isEmpty() ? 0 : found.first().size();
}

void fileShredder(const std::string &name)
{
    QFile file(QString::fromStdString(name));
    if (!file.open(QIODevice::ReadWrite))
        throw EFOpenError(FormatMessageText(SFOpenError, name));
    const QByteArray block(16384, 'X');
    // ReadWrite does not truncate, so the blocks go over the existing bytes from the start: 20000
    // bytes take one write of 16384 and one of 3616. A failed write ends the loop, but the file is
    // still removed.
    for (int64_t left = file.size(); left > 0;) {
        const int64_t n = std::min<int64_t>(left, block.size());
        if (file.write(block.constData(), n) != n)
            break;
        left -= n;
    }
    file.flush();
    file.close();
    file.remove();
}

// An unreadable source returns false, whereas a destination that cannot be opened raises
// EFCreateError, so callers have both to handle.
bool fileCopy(const std::string &src, const std::string &dst)
{
    QFile in(QString::fromStdString(src));
    if (!in.open(QIODevice::ReadOnly))
        return false;
    // The copy replaces an existing Dst only once it is complete: a failed copy leaves it as it was.
    QSaveFile out(QString::fromStdString(dst));
    if (!out.open(QIODevice::WriteOnly))
        throw EFCreateError(FormatMessageText(SFCreateError, dst));
    bool complete = true;
    for (;;) {
        const QByteArray block = in.read(16384);
        if (block.isEmpty())
            break;
        if (out.write(block) != block.size()) {
            complete = false;
            break;
        }
    }
    // read() returns an empty block at the end of the file and on an error alike; only in.error()
    // tells a complete copy from one cut short.
    if (!complete || in.error() != QFileDevice::NoError) {
        out.cancelWriting();
        // After cancelWriting, commit discards the temporary file and leaves dst alone.
        out.commit();
        return false;
    }
    if (!out.commit())
        return false;
    // The time is set only now because dst gets the new content at the commit. Failing to set it
    // does not make the copy fail.
    QFile copy(QString::fromStdString(dst));
    if (copy.open(QIODevice::ReadWrite))
        copy.setFileTime(QFileInfo(in).lastModified(), QFileDevice::FileModificationTime);
    return true;
}

std::string fileTemp(const std::string &ext)
{
    // Made exclusively under its final name: renaming a made file onto another name would silently
    // replace a file that already had it.
    QTemporaryFile file(QDir::tempPath() + "/TMPXXXXXX" + QString::fromStdString(ext));
    // The file must outlive this object, so deleting it falls to the caller.
    file.setAutoRemove(false);
    if (!file.open())
        throw EFCreateError(FormatMessageText(SFCreateError, sysTempPath() + "TMP" + ext));
    return file.fileName().toStdString();
}

namespace {
bool startProcess(QProcess &process, const std::string &commandLine)
{
    QStringList parts = QProcess::splitCommand(QString::fromStdString(commandLine));
    if (parts.isEmpty())
        return false;
    process.setProgram(parts.takeFirst());
    process.setArguments(parts);
    process.start();
    // -1 waits without a time limit until the program has started or failed to start.
    return process.waitForStarted(-1);
}
} // namespace

// The second parameter is ignored. The result says whether the program started, even with wait
// set; its exit code is not passed on.
bool fileExec(const std::string &commandLine, bool, bool wait)
{
    // The busy cursor shows while the program starts (not while it runs).
    const bool gui = qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr;
    if (gui)
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    QProcess process;
    bool started = false;
    if (wait) {
        // The program writes straight to this process's own output and error channels, so nothing
        // has to be read from it here.
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        started = startProcess(process, commandLine);
    } else {
        QStringList parts = QProcess::splitCommand(QString::fromStdString(commandLine));
        if (!parts.isEmpty()) {
            const QString program = parts.takeFirst();
            // Detached, the program lives on after this function returns; a local QProcess would
            // end it when destroyed.
            started = QProcess::startDetached(program, parts);
        }
    }
    if (gui)
        QGuiApplication::restoreOverrideCursor();
    if (started && wait)
        process.waitForFinished(-1);
    return started;
}

bool fileRedirectExec(const std::string &commandLine, std::vector<std::string> &output)
{
    output.clear();
    const std::string capture = fileTemp(".tmp");
    QProcess process;
    // The three channels have to be set before the start. Input is empty and error output is
    // dropped, so only standard output reaches the capture file.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.setStandardOutputFile(QString::fromStdString(capture));
    const bool started = startProcess(process, commandLine);
    if (started)
        process.waitForFinished(-1);
    QFile file(QString::fromStdString(capture));
    if (file.open(QIODevice::ReadOnly)) {
        while (!file.atEnd()) {
            QByteArray line = file.readLine();
            // Strips LF and CRLF endings alike; a blank line stays in the output as an empty
            // string.
            while (line.endsWith('\n') || line.endsWith('\r'))
                line.chop(1);
            output.push_back(line.toStdString());
        }
        file.close();
    }
    QFile::remove(QString::fromStdString(capture));
    return started;
}

bool fileShellOpen(const std::string &name)
{
    // A file named relative to the current folder goes to the shell by its absolute path.
    const QFileInfo info(QString::fromStdString(name));
    return Shell::Open(info.isFile() ? info.absoluteFilePath().toStdString() : name);
}

// Returns a reference to the one shared setting, so assigning to it changes the program that
// fileShellPrint starts. The whole string is taken as the program, without arguments.
std::string &xPrintProgram()
{
    static std::string program = "lp";
    return program;
}

bool fileShellPrint(const std::string &name)
{
    // Only an existing local file, given as an absolute path so that it can never read as an option.
    const QFileInfo info(QString::fromStdString(name));
    if (!info.isFile())
        return false;
    return QProcess::startDetached(QString::fromStdString(xPrintProgram()), {info.absoluteFilePath()});
}

std::string fileLongName(const std::string &name)
{
    const QFileInfo info(QString::fromStdString(name));
    // An existing file gives its name without the folder, a missing one the text just as passed
    // in.
    return info.exists() ? info.fileName().toStdString() : name;
}

std::string fileTypeName(const std::string &name)
{
    const QFileInfo info(QString::fromStdString(name));
    if (info.isFile()) {
        const QMimeType type = QMimeDatabase().mimeTypeForFile(info);
        // Qt's default type says nothing useful about the file, so it falls through to the
        // extension: "data.xyz" gives "XYZ File".
        if (type.isValid() && !type.isDefault() && !type.comment().isEmpty())
            return type.comment().toStdString();
    }
    std::string ext = ExtractFileExt(name);
    if (!ext.empty())
        ext.erase(0, 1);
    return UpperCase(ext) + " File";
}

std::string fileShortName(const std::string &name)
{
    return name;
}

std::string ExtractName(const std::string &name)
{
    std::string file = ExtractFileName(name);
    const std::string ext = ExtractFileExt(file);
    if (!ext.empty()) {
        const size_t at = file.find(ext);
        file.erase(at, ext.size());
    }
    return file;
}
