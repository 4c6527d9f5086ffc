/*
 * Turns SIGTERM and SIGHUP into ordinary work on the main thread. The handler writes to a pipe,
 * and a socket notifier on its read end wakes the event loop. There the current window is told to
 * end, or the application quits if that window is already gone.
 */
#include "TerminationSignals.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

#include "KIVMainForm.h"

namespace {

int signalPipe[2] = {-1, -1};

void onSignal(int)
{
    // Only async-signal-safe calls here: the byte wakes the main thread.
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &byte, 1);
    errno = saved;
}

QPointer<TKIVForm> &target()
{
    static QPointer<TKIVForm> form;
    return form;
}

} // namespace

void InstallTerminationSignals(TKIVForm *form)
{
    target() = form;
    // The pipe and handlers are made once; a later call changes the target alone.
    if (signalPipe[0] >= 0)
        return;
    // Non-blocking, so a full pipe cannot stall the handler and the drain loop below stops once
    // the pipe is empty.
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        signalPipe[0] = signalPipe[1] = -1;
        return;
    }
    // Owned by the application, so it goes when the application does.
    auto *notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
        char bytes[16];
        while (::read(signalPipe[0], bytes, sizeof bytes) > 0) {
        }
        if (TKIVForm *form = target())
            form->EndOnSignal();
        else
            QCoreApplication::quit();
    });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGHUP, &action, nullptr);
}
