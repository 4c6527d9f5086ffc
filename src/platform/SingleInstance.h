#pragma once
// One running copy per user and desktop session: a named lock stands in for the named mutex, and
// each main window listens on a local socket named after its handle, through which another
// process posts it private messages.
#include <QObject>
#include <functional>
#include <memory>
#include <string>

class QLocalServer;

// The folder of the session's runtime files ($XDG_RUNTIME_DIR, or a private folder in /tmp).
std::string RuntimeFolder();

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
    void acceptConnections();
    Receiver FOnMessage;
    QLocalServer *FServer = nullptr;
    uint64_t FHandle = 0;
};

// Posts message, with an optional one-line text, to the window whose handle is given as decimal
// text. False when the text is not a decimal handle or no such window listens. Returns without
// waiting for the window to act.
bool PostWindowMessage(const std::string &handleText, int message, const std::string &text = {});
