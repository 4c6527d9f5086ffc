#include "Shell.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <mutex>

namespace {

std::mutex openerMutex;
std::function<bool(const std::string &)> customOpener;

bool desktopOpen(const std::string &target, const Shell::OpenEnded &ended)
{
    const QString text = QString::fromStdString(target);
    const QUrl url = QFileInfo(text).isAbsolute() ? QUrl::fromLocalFile(text) : QUrl(text);
    // The desktop's opener as the search path names it now (the toolkit would keep the first one
    // it found for the rest of the run); the toolkit's own choice where there is none. The link
    // is one argument and begins with a scheme or "/", never taken for an option.
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) {
        const bool opened = QDesktopServices::openUrl(url);
        if (ended)
            ended(opened);
        return opened;
    }
    // The opener is watched to its end, which says whether anything opened the link; where it
    // starts a browser itself it ends with that browser. Nobody waits for its end here, and the
    // process object goes with its end.
    auto *process = new QProcess;
    process->setProgram(opener);
    process->setArguments({QString::fromUtf8(url.toEncoded())});
    process->setStandardInputFile(QProcess::nullDevice());
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    QObject::connect(process, &QProcess::finished, process, [process, ended](int code, QProcess::ExitStatus status) {
        process->deleteLater();
        if (ended)
            ended(status == QProcess::NormalExit && code == 0);
    });
    process->start();
    if (!process->waitForStarted()) {
        delete process;
        if (ended)
            ended(false);
        return false;
    }
    return true;
}

// A mail link keeps its addresses, subject and text; every other field goes, among them the
// "attach" and "attachment" fields with which some mail programs add local files to the mail.
std::string PlainMailLink(const QUrl &url)
{
    static const QStringList kept{QStringLiteral("to"), QStringLiteral("cc"), QStringLiteral("bcc"),
                                  QStringLiteral("subject"), QStringLiteral("body")};
    QStringList fields;
    for (const QString &field : url.query(QUrl::FullyEncoded).split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
        const QString name = QUrl::fromPercentEncoding(field.section(QLatin1Char('='), 0, 0).toUtf8());
        if (kept.contains(name.trimmed(), Qt::CaseInsensitive))
            fields << field;
    }
    QString link = QStringLiteral("mailto:") + url.path(QUrl::FullyEncoded);
    if (!fields.isEmpty())
        link += QLatin1Char('?') + fields.join(QLatin1Char('&'));
    return link.toStdString();
}

// Files the desktop would run rather than show: programs and scripts marked executable, and
// desktop launchers.
bool RunnableFile(const QFileInfo &file)
{
    return file.isExecutable() || file.suffix().compare(QLatin1String("desktop"), Qt::CaseInsensitive) == 0;
}

} // namespace

namespace Shell {

std::string FolderPath(int csidl, bool create)
{
    QStandardPaths::StandardLocation location;
    switch (csidl) {
    case CSIDL_DESKTOP:
    case CSIDL_DESKTOPDIRECTORY: location = QStandardPaths::DesktopLocation; break;
    case CSIDL_PERSONAL: location = QStandardPaths::DocumentsLocation; break;
    case CSIDL_MYMUSIC: location = QStandardPaths::MusicLocation; break;
    case CSIDL_MYPICTURES: location = QStandardPaths::PicturesLocation; break;
    case CSIDL_APPDATA: location = QStandardPaths::GenericConfigLocation; break;
    case CSIDL_LOCAL_APPDATA: location = QStandardPaths::GenericDataLocation; break;
    default: return {};
    }
    const QString path = QStandardPaths::writableLocation(location);
    if (path.isEmpty())
        return {};
    if (create && !QDir().mkpath(path))
        return {};
    return QDir::cleanPath(path).toStdString();
}

std::string TempPath()
{
    std::string path = QDir::tempPath().toStdString();
    if (path.empty() || path.back() != '/')
        path += '/';
    return path;
}

bool Open(const std::string &target, OpenEnded ended)
{
    const QString text = QString::fromStdString(target);
    const QUrl url(text);
    const QString scheme = url.scheme().toLower();
    const bool link = scheme == "http" || scheme == "https" || scheme == "mailto";
    const QFileInfo info(text);
    const bool file = !link && info.isAbsolute() && info.isFile() && !RunnableFile(info);
    if (!link && !file)
        return false;
    const std::string opened = scheme == "mailto" ? PlainMailLink(url) : target;
    std::function<bool(const std::string &)> opener;
    {
        std::lock_guard lock(openerMutex);
        opener = customOpener;
    }
    if (!opener)
        return desktopOpen(opened, ended);
    const bool handedOver = opener(opened);
    if (ended)
        ended(handedOver);
    return handedOver;
}

void SetOpener(std::function<bool(const std::string &)> opener)
{
    std::lock_guard lock(openerMutex);
    customOpener = std::move(opener);
}

} // namespace Shell
