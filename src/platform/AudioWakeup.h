#pragma once
// Wakes the owner's thread from the audio thread. The audio callback must neither block nor
// allocate nor post Qt events, and the owner should wake only when there is work: Signal() writes
// to an eventfd at most once until the owner has run the handler, so however often the callback
// asks, the owner's event loop wakes once per hand-over (a QSocketNotifier on its thread).
#include <QObject>
#include <atomic>
#include <functional>
#include <memory>

class QSocketNotifier;

class AudioWakeup {
public:
    // handler runs on the thread that creates this object, in its event loop.
    explicit AudioWakeup(std::function<void()> handler);
    ~AudioWakeup();
    AudioWakeup(const AudioWakeup &) = delete;
    AudioWakeup &operator=(const AudioWakeup &) = delete;

    // Any thread, lock-free: asks for one run of the handler. Calls before the handler ran fold
    // into that one run.
    void Signal();
    // Wake-ups written since creation (tests and benchmarks count hand-overs with it).
    int64_t Signals() const { return FSignals.load(std::memory_order_relaxed); }

private:
    void Activated();

    int FFd = -1;
    std::unique_ptr<QSocketNotifier> FNotifier;
    std::function<void()> FHandler;
    std::atomic<bool> FArmed{false};
    std::atomic<int64_t> FSignals{0};
};
