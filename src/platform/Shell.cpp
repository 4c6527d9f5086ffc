#include "Shell.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>
#include <mutex>

namespace {

std::mutex openerMutex;
std::function<bool(const std::string &)> customOpener;

bool desktopOpen(const std::string &target)
{
    const QString text = QString::fromStdString(target);
    const QUrl url = QFileInfo(text).isAbsolute() ? QUrl::fromLocalFile(text) : QUrl(text);
    return QDesktopServices::openUrl(url);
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

bool Open(const std::string &target)
{
    const QString text = QString::fromStdString(target);
    const QUrl url(text);
    const QString scheme = url.scheme().toLower();
    const bool link = scheme == "http" || scheme == "https" || scheme == "mailto";
    const bool file = !link && QFileInfo(text).isAbsolute() && QFileInfo(text).isFile();
    if (!link && !file)
        return false;
    std::function<bool(const std::string &)> opener;
    {
        std::lock_guard lock(openerMutex);
        opener = customOpener;
    }
    return opener ? opener(target) : desktopOpen(target);
}

void SetOpener(std::function<bool(const std::string &)> opener)
{
    std::lock_guard lock(openerMutex);
    customOpener = std::move(opener);
}

} // namespace Shell
