#include "SingleInstance.h"
#include "PrivateFolder.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <unistd.h>
#include <utility>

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

namespace {
QString socketPath(uint64_t handle)
{
    return QString::fromStdString(RuntimeFolder()) + "/quorvel-window-" + QString::number(handle);
}
} // namespace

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

WindowHandle::WindowHandle(Receiver onMessage, QObject *parent)
    : QObject(parent), FOnMessage(std::move(onMessage)), FServer(new QLocalServer(this))
{
    FServer->setSocketOptions(QLocalServer::UserAccessOption);
    // The process id is unique among running processes; a stale socket of a dead process with
    // the same number is replaced.
    FHandle = static_cast<uint64_t>(::getpid());
    const QString path = socketPath(FHandle);
    QLocalServer::removeServer(path);
    if (FServer->listen(path))
        connect(FServer, &QLocalServer::newConnection, this, &WindowHandle::acceptConnections);
}

WindowHandle::~WindowHandle()
{
    if (FServer->isListening())
        FServer->close();
}

bool WindowHandle::Listening() const { return FServer->isListening(); }

void WindowHandle::acceptConnections()
{
    while (QLocalSocket *socket = FServer->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // Set while the rest of a line too long to take is still arriving: it goes with its start.
        auto dropping = std::make_shared<bool>(false);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, dropping] {
            // One line per message: the number, then optionally a blank and the text. Lines
            // longer than a path can be are dropped whole, and what is held of one stays small.
            constexpr qint64 maxLine = 8192;
            for (;;) {
                const QByteArray head = socket->peek(maxLine + 1);
                const qsizetype end = head.indexOf('\n');
                if (end < 0) {
                    if (head.size() <= maxLine)
                        break; // the rest of the line is still to come
                    socket->read(head.size());
                    *dropping = true;
                    continue;
                }
                const QByteArray line = socket->read(end + 1);
                if (std::exchange(*dropping, false))
                    continue;
                const QByteArray body = line.chopped(1);
                const qsizetype blank = body.indexOf(' ');
                bool ok = false;
                const int message = body.left(blank < 0 ? body.size() : blank).toInt(&ok);
                if (ok && FOnMessage)
                    FOnMessage(message, blank < 0 ? std::string() : body.mid(blank + 1).toStdString());
            }
        });
    }
}

bool PostWindowMessage(const std::string &handleText, int message, const std::string &text)
{
    uint64_t handle = 0;
    const char *first = handleText.data(), *last = handleText.data() + handleText.size();
    const auto [ptr, ec] = std::from_chars(first, last, handle);
    if (handleText.empty() || ec != std::errc() || ptr != last || handle == 0)
        return false;
    QLocalSocket socket;
    socket.connectToServer(socketPath(handle));
    if (!socket.waitForConnected(2000))
        return false;
    QByteArray line = QByteArray::number(message);
    if (!text.empty() && text.find('\n') == std::string::npos)
        line += ' ' + QByteArray::fromStdString(text);
    socket.write(line + "\n");
    const bool written = socket.waitForBytesWritten(2000);
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(1000);
    return written;
}
