#pragma once
// One running copy per user and desktop session: a named lock stands in for the named mutex, and
// each main window listens on a local socket named after its handle, through which another
// process posts it private messages. The socket is a plain Unix stream socket watched by the
// event loop, so the start loads no network library.
#include <QObject>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QSocketNotifier;

// The folder of the session's runtime files ($XDG_RUNTIME_DIR, or a private folder in /tmp).
std::string RuntimeFolder();

// The display this process shows its windows on (DISPLAY without its screen number, else
// WAYLAND_DISPLAY); empty when there is none.
std::string DisplayName();
// name, made particular to this process's display: starts on two displays that share the
// runtime folder are two sessions, each with its own running copy.
std::string DisplayScopedName(const std::string &name);

// A named lock held for the life of the object (or of the process, when never destroyed).
class NamedMutex {
public:
    explicit NamedMutex(const std::string &name);
    ~NamedMutex();
    NamedMutex(const NamedMutex &) = delete;
    NamedMutex &operator=(const NamedMutex &) = delete;
    // True when another process already holds the lock of this name.
    bool AlreadyExists() const { return FAlreadyExists; }
    // True when the lock could not even be tried (no runtime folder): the caller runs as the
    // only copy.
    bool Failed() const { return FFd < 0; }

private:
    int FFd = -1;
    bool FAlreadyExists = false;
};

// The receiving end of a window: a handle (a decimal number) and the socket behind it.
class WindowHandle : public QObject {
    Q_OBJECT
public:
    // onMessage runs on the thread of this object's event loop, once for each posted message,
    // with the text that travelled with it (empty when none did).
    using Receiver = std::function<void(int message, const std::string &text)>;
    explicit WindowHandle(Receiver onMessage, QObject *parent = nullptr);
    ~WindowHandle() override;
    uint64_t Handle() const { return FHandle; }
    bool Listening() const;

private:
    // One connected sender: its socket, its watch and what has arrived of an unfinished line.
    struct Connection {
        int Fd = -1;
        QSocketNotifier *Notifier = nullptr;
        std::string Pending;
        bool Dropping = false; // the rest of a line too long to take is still arriving
    };
    void acceptConnections();
    void readConnection(int fd);
    void closeConnection(int fd);
    Receiver FOnMessage;
    int FServerFd = -1;
    std::string FPath;
    QSocketNotifier *FServerNotifier = nullptr;
    std::map<int, Connection> FConnections;
    uint64_t FHandle = 0;
};

// The socket a window of this display with the given handle listens on.
std::string WindowSocketPath(uint64_t handle);

// Posts message, with an optional one-line text, to the window whose handle is given as decimal
// text. False when the text is not a decimal handle or no such window listens. Returns without
// waiting for the window to act.
bool PostWindowMessage(const std::string &handleText, int message, const std::string &text = {});

// The handles, as decimal text, of the windows that listen in this session's runtime folder. The
// settings name the window that started last in any session of the user; another login's window
// listens in that login's runtime folder, out of this session's reach.
std::vector<std::string> SessionWindowHandles();
