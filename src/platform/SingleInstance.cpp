#include "SingleInstance.h"
#include "PrivateFolder.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QSocketNotifier>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>
#include <vector>

std::string RuntimeFolder()
{
    QString dir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (dir.isEmpty() || !QDir(dir).exists()) {
        // A folder of fixed name in the shared temporary folder: used only when it is this
        // user's own and closed to others (someone may have made it first).
        dir = QDir::tempPath() + "/quorvel-" + QString::number(::getuid());
        if (!PrivateFolder::Make(dir.toStdString()))
            return {};
    }
    return dir.toStdString();
}

std::string DisplayName()
{
    // The window shows through X11 wherever DISPLAY is set (under Wayland through XWayland).
    QString display = qEnvironmentVariable("DISPLAY");
    if (display.isEmpty())
        return qEnvironmentVariable("WAYLAND_DISPLAY").toStdString();
    // ":0" and ":0.0" are the same display: the screen number is dropped.
    const qsizetype colon = display.lastIndexOf(QLatin1Char(':'));
    const qsizetype dot = display.indexOf(QLatin1Char('.'), colon + 1);
    if (colon >= 0 && dot > colon)
        display.truncate(dot);
    return display.toStdString();
}

std::string DisplayScopedName(const std::string &name)
{
    const std::string display = DisplayName();
    if (display.empty())
        return name;
    // A file name part that cannot hold a folder separator or the separator before the handle.
    return name + "-" + QByteArray::fromStdString(display).toPercentEncoding(":", "-~").toStdString();
}

namespace {
const QString windowPrefix = QStringLiteral("quorvel-window");

// The name of a window's socket without the handle: the display is part of it, so that a start
// on one display never reaches the window on another that shares the runtime folder.
QString socketPrefix() { return QString::fromStdString(DisplayScopedName(windowPrefix.toStdString())) + "-"; }

QString socketPath(uint64_t handle)
{
    return QString::fromStdString(RuntimeFolder()) + "/" + socketPrefix() + QString::number(handle);
}
} // namespace

std::string WindowSocketPath(uint64_t handle) { return socketPath(handle).toStdString(); }

NamedMutex::NamedMutex(const std::string &name)
{
    const std::string folder = RuntimeFolder();
    if (folder.empty())
        return;
    const std::string path = folder + "/" + name + ".lock";
    FFd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (FFd < 0)
        return;
    int rc;
    do {
        rc = ::flock(FFd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    FAlreadyExists = rc != 0 && errno == EWOULDBLOCK;
}

NamedMutex::~NamedMutex()
{
    if (FFd >= 0)
        ::close(FFd);
}

WindowHandle::WindowHandle(Receiver onMessage, QObject *parent) : QObject(parent), FOnMessage(std::move(onMessage))
{
    // The process id is unique among running processes; a stale socket of a dead process with
    // the same number is replaced.
    FHandle = static_cast<uint64_t>(::getpid());
    FPath = socketPath(FHandle).toStdString();
    sockaddr_un address {};
    if (FPath.size() >= sizeof(address.sun_path))
        return;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, FPath.c_str(), FPath.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return;
    ::unlink(FPath.c_str());
    // Only this user may post: the socket is closed to others before it takes connections.
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) != 0 ||
        ::chmod(FPath.c_str(), 0600) != 0 || ::listen(fd, 16) != 0) {
        ::close(fd);
        return;
    }
    FServerFd = fd;
    FServerNotifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(FServerNotifier, &QSocketNotifier::activated, this, &WindowHandle::acceptConnections);
}

WindowHandle::~WindowHandle()
{
    while (!FConnections.empty())
        closeConnection(FConnections.begin()->first);
    if (FServerFd >= 0) {
        delete FServerNotifier;
        ::close(FServerFd);
        ::unlink(FPath.c_str());
    }
}

bool WindowHandle::Listening() const { return FServerFd >= 0; }

void WindowHandle::acceptConnections()
{
    for (;;) {
        const int fd = ::accept4(FServerFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            return; // nothing more waiting (or no descriptor left: the sender sees it fail)
        }
        Connection &connection = FConnections[fd];
        connection.Fd = fd;
        connection.Notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        connect(connection.Notifier, &QSocketNotifier::activated, this, [this, fd] { readConnection(fd); });
    }
}

void WindowHandle::closeConnection(int fd)
{
    const auto found = FConnections.find(fd);
    if (found == FConnections.end())
        return;
    // Deleted later: this may run inside the notifier's own signal.
    found->second.Notifier->setEnabled(false);
    found->second.Notifier->deleteLater();
    ::close(fd);
    FConnections.erase(found);
}

void WindowHandle::readConnection(int fd)
{
    // One line per message: the number, then optionally a blank and the text. Lines longer than
    // a path can be are dropped whole, and what is held of one stays small.
    constexpr size_t maxLine = 8192;
    std::vector<QByteArray> lines;
    bool ended = false;
    {
        const auto found = FConnections.find(fd);
        if (found == FConnections.end())
            return;
        Connection &connection = found->second;
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::recv(fd, buffer, sizeof(buffer), 0);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                ended = n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
                break;
            }
            connection.Pending.append(buffer, static_cast<size_t>(n));
            size_t begin = 0;
            for (size_t end; (end = connection.Pending.find('\n', begin)) != std::string::npos; begin = end + 1) {
                if (std::exchange(connection.Dropping, false) || end - begin > maxLine)
                    continue;
                lines.emplace_back(connection.Pending.data() + begin, static_cast<qsizetype>(end - begin));
            }
            connection.Pending.erase(0, begin);
            if (connection.Pending.size() > maxLine) {
                connection.Pending.clear();
                connection.Dropping = true;
            }
        }
    }
    // The messages are handed on once this connection's state is settled: a receiver may run
    // an event loop of its own (a message box), in which more arrives, or end this object.
    if (ended)
        closeConnection(fd);
    const QPointer<WindowHandle> alive(this);
    for (const QByteArray &body : lines) {
        const qsizetype blank = body.indexOf(' ');
        bool ok = false;
        const int message = body.left(blank < 0 ? body.size() : blank).toInt(&ok);
        if (ok && FOnMessage)
            FOnMessage(message, blank < 0 ? std::string() : body.mid(blank + 1).toStdString());
        if (!alive)
            return;
    }
}

bool PostWindowMessage(const std::string &handleText, int message, const std::string &text)
{
    uint64_t handle = 0;
    const char *first = handleText.data(), *last = handleText.data() + handleText.size();
    const auto [ptr, ec] = std::from_chars(first, last, handle);
    if (handleText.empty() || ec != std::errc() || ptr != last || handle == 0)
        return false;
    const std::string path = socketPath(handle).toStdString();
    sockaddr_un address {};
    if (path.size() >= sizeof(address.sun_path))
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    // A window that is busy gets two seconds to take the connection and the line.
    const timeval limit {2, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof(limit));
    int rc;
    do {
        rc = ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof(address));
    } while (rc != 0 && errno == EINTR);
    std::string line = std::to_string(message);
    if (!text.empty() && text.find('\n') == std::string::npos)
        line += ' ' + text;
    line += '\n';
    size_t written = 0;
    while (rc == 0 && written < line.size()) {
        const ssize_t n = ::send(fd, line.data() + written, line.size() - written, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        written += static_cast<size_t>(n);
    }
    ::close(fd);
    return rc == 0 && written == line.size();
}

std::vector<std::string> SessionWindowHandles()
{
    std::vector<std::string> handles;
    const QString folder = QString::fromStdString(RuntimeFolder());
    if (folder.isEmpty())
        return handles;
    const QString prefix = socketPrefix();
    const QStringList names = QDir(folder).entryList({prefix + QLatin1Char('*')}, QDir::System | QDir::Files);
    for (const QString &name : names) {
        // Only this display's windows: the name goes on with the handle's digits alone.
        const QString handle = name.mid(prefix.size());
        if (handle.isEmpty() || !std::all_of(handle.begin(), handle.end(), [](QChar c) { return c.isDigit(); }))
            continue;
        struct stat st {};
        const QByteArray path = QFile::encodeName(folder + QLatin1Char('/') + name);
        // Only sockets of this user's own: anything else under such a name is nobody's window.
        if (::lstat(path.constData(), &st) != 0 || !S_ISSOCK(st.st_mode) || st.st_uid != ::getuid())
            continue;
        handles.push_back(handle.toStdString());
    }
    return handles;
}
