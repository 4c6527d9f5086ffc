// The utility unit's rectangle, file, process and system routines.
#include "xProcs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <algorithm>

TRectL rectSet(int32_t l, int32_t t, int32_t r, int32_t b)
{
    return {l, t, r, b};
}
TRectL rectBounds(int32_t l, int32_t t, int32_t w, int32_t h)
{
    return {l, t, l + w, t + h};
}
int32_t rectWidth(const TRectL &r)
{
    return r.Right - r.Left;
}
int32_t rectHeight(const TRectL &r)
{
    return r.Bottom - r.Top;
}
void rectGrow(TRectL &r, int32_t d)
{
    r = {r.Left - d, r.Top - d, r.Right + d, r.Bottom + d};
}
void rectRelativeMove(TRectL &r, int32_t dx, int32_t dy)
{
    r = {r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy};
}
void rectMoveTo(TRectL &r, int32_t x, int32_t y)
{
    r = rectBounds(x, y, rectWidth(r), rectHeight(r));
}
bool rectInclude(const TRectL &inner, const TRectL &outer)
{
    return inner.Left >= outer.Left && inner.Top >= outer.Top && inner.Right <= outer.Right &&
           inner.Bottom <= outer.Bottom;
}
bool rectPoint(const TRectL &r, int32_t x, int32_t y)
{
    return x > r.Left && x < r.Right && y > r.Top && y < r.Bottom;
}
bool rectIsValid(const TRectL &r)
{
    return r.Right >= r.Left && r.Bottom >= r.Top;
}
TRectL rectIntersection(const TRectL &a, const TRectL &b)
{
    const TRectL r{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
                   std::min(a.Bottom, b.Bottom)};
    return rectIsValid(r) ? r : TRectL{};
}
bool rectIsIntersection(const TRectL &a, const TRectL &b)
{
    return !rectIsNull(rectIntersection(a, b));
}
bool rectIsNull(const TRectL &r)
{
    return r == TRectL{};
}
bool rectIsSquare(const TRectL &r)
{
    return rectWidth(r) == rectHeight(r);
}
void rectCentralPoint(const TRectL &r, int32_t &x, int32_t &y)
{
    x = r.Left + rectWidth(r) / 2;
    y = r.Top + rectHeight(r) / 2;
}

bool fileWildcard(const std::string &name)
{
    return name.find_first_of("*?") != std::string::npos;
}

int64_t fileSize(const std::string &name)
{
    const QFileInfo info(QString::fromStdString(name));
    if (!fileWildcard(name))
        return info.isFile() ? info.size() : 0;
    const QFileInfoList found = info.dir().entryInfoList({info.fileName()}, QDir::Files, QDir::Name);
    return found.isEmpty() ? 0 : found.first().size();
}

void fileShredder(const std::string &name)
{
    QFile file(QString::fromStdString(name));
    if (!file.open(QIODevice::ReadWrite))
        throw EFOpenError(FormatMessageText(SFOpenError, name));
    const QByteArray block(16384, 'X');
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

bool fileCopy(const std::string &src, const std::string &dst)
{
    QFile in(QString::fromStdString(src));
    if (!in.open(QIODevice::ReadOnly))
        return false;
    QFile out(QString::fromStdString(dst));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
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
    out.close();
    out.open(QIODevice::ReadWrite);
    out.setFileTime(QFileInfo(in).lastModified(), QFileDevice::FileModificationTime);
    return complete;
}

std::string fileTemp(const std::string &ext)
{
    // Made exclusively under its final name: renaming a made file onto another name would silently
    // replace a file that already had it.
    QTemporaryFile file(QDir::tempPath() + "/TMPXXXXXX" + QString::fromStdString(ext));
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
    return process.waitForStarted(-1);
}
} // namespace

bool fileExec(const std::string &commandLine, bool, bool wait)
{
    if (!wait) {
        QStringList parts = QProcess::splitCommand(QString::fromStdString(commandLine));
        if (parts.isEmpty())
            return false;
        const QString program = parts.takeFirst();
        return QProcess::startDetached(program, parts);
    }
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    if (!startProcess(process, commandLine))
        return false;
    process.waitForFinished(-1);
    return true;
}

bool fileRedirectExec(const std::string &commandLine, std::vector<std::string> &output)
{
    output.clear();
    const std::string capture = fileTemp(".tmp");
    QProcess process;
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
            while (line.endsWith('\n') || line.endsWith('\r'))
                line.chop(1);
            output.push_back(line.toStdString());
        }
        file.close();
    }
    QFile::remove(QString::fromStdString(capture));
    return started;
}

std::string fileTypeName(const std::string &name)
{
    std::string ext = ExtractFileExt(name);
    if (!ext.empty())
        ext.erase(0, 1);
    return UpperCase(ext) + " File";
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

std::string sysTempPath()
{
    return IncludeTrailingPathDelimiter(QDir::tempPath().toStdString());
}

int64_t sysColorDepth()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    const int bits = screen ? screen->depth() : 24;
    return int64_t(uint32_t(1) << (unsigned(bits) % 32));
}
