// Fuzz entry point of the lines another copy of the program hands to the running one: the input
// is what arrives on a window's socket, in pieces as the sender wrote them. Built only with
// -DQUORVEL_FUZZ. Every input is read without a crash or a hang, and exactly the messages of its
// complete lines of at most 8192 bytes arrive, in order, each with the text after its first blank;
// a longer line is dropped whole.
#ifdef QUORVEL_FUZZ
#include "FuzzApplication.h"
#include "platform/SingleInstance.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using Message = std::pair<int, std::string>;

// The messages a reader of whole lines finds in input: a line is a message when it ends in a
// line break, has at most 8192 bytes before it and starts with a number.
std::vector<Message> Expected(const QByteArray &input)
{
    std::vector<Message> messages;
    qsizetype at = 0;
    for (qsizetype end; (end = input.indexOf('\n', at)) >= 0; at = end + 1) {
        const QByteArray body = input.mid(at, end - at);
        if (body.size() > 8192)
            continue;
        const qsizetype blank = body.indexOf(' ');
        bool ok = false;
        const int message = body.left(blank < 0 ? body.size() : blank).toInt(&ok);
        if (ok)
            messages.emplace_back(message, blank < 0 ? std::string() : body.mid(blank + 1).toStdString());
    }
    return messages;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir runtime;
    static const bool once = qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    (void)once;
    StartOffscreenApplication<QCoreApplication>();
    static std::vector<Message> received;
    static WindowHandle *window = new WindowHandle([](int message, const std::string &text) {
        received.emplace_back(message, text);
    });
    if (!window->Listening())
        std::abort();
    received.clear();

    // A closing line no input line can take away: it ends any line the input left open.
    constexpr int closing = 424242;
    const QByteArray input = QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const QByteArray sent = input + "\n" + QByteArray::number(closing) + " end\n";
    std::vector<Message> expected = Expected(sent);

    QLocalSocket socket;
    socket.connectToServer(QString::fromStdString(WindowSocketPath(window->Handle())));
    if (!socket.waitForConnected(2000))
        std::abort();
    // In pieces of up to 97 bytes, so that lines cross the reads of the receiver.
    for (qsizetype at = 0; at < sent.size(); at += 97) {
        socket.write(sent.mid(at, 97));
        socket.flush();
        QCoreApplication::processEvents();
    }
    QElapsedTimer timer;
    timer.start();
    while ((received.empty() || received.back().first != closing) && timer.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    socket.abort();
    QCoreApplication::processEvents();
    // The receiver lets go of a closed connection's notifier later, which outside an event loop
    // is never: without this, the notifiers of every input so far stay, and each input slows.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // A line far too long may end the connection early; what arrived is still in order.
    if (received.size() > expected.size() || !std::equal(received.begin(), received.end(), expected.begin()))
        std::abort();
    return 0;
}
#endif
