#include "platform/AudioWakeup.h"

#include <QSocketNotifier>
#include <cerrno>
#include <sys/eventfd.h>
#include <unistd.h>

AudioWakeup::AudioWakeup(std::function<void()> handler) : FHandler(std::move(handler))
{
    FFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (FFd < 0)
        return;
    FNotifier = std::make_unique<QSocketNotifier>(FFd, QSocketNotifier::Read);
    QObject::connect(FNotifier.get(), &QSocketNotifier::activated, [this]() { Activated(); });
}

AudioWakeup::~AudioWakeup()
{
    FNotifier.reset();
    if (FFd >= 0)
        close(FFd);
}

void AudioWakeup::Signal()
{
    if (FFd < 0 || FArmed.exchange(true, std::memory_order_acq_rel))
        return;
    FSignals.fetch_add(1, std::memory_order_relaxed);
    const uint64_t one = 1;
    // A full counter (never reached: it is read on every wake) would only mean a wake is due.
    while (write(FFd, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

void AudioWakeup::Activated()
{
    uint64_t count = 0;
    while (read(FFd, &count, sizeof count) < 0 && errno == EINTR) {
    }
    // Disarmed before the handler runs: what the audio thread adds while it runs wakes it again.
    FArmed.store(false, std::memory_order_release);
    if (FHandler)
        FHandler();
}
