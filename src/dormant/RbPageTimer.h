#pragma once
// The page-control unit's timer chain: from the unit's start-up to its shut-down, a one-shot 10 ms
// tick that re-arms itself after its work walks every live page control under the unit's lock.
// While no page control is alive the chain rests; the first one added starts it again.
// Shut-down stops the chain and waits for a tick in progress; no tick starts after it has begun.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// What a tick asks of a page control: the pulse step, run on the chain's thread under the lock.
// It only changes counters and phases; drawing and sounds are posted to the control's thread.
class IRbPulsing {
public:
    virtual ~IRbPulsing() = default;
    virtual void UpdateHighlighted() = 0;
};

class TRbPageTimerChain {
public:
    static constexpr std::chrono::milliseconds TickInterval{10};

    // With run false no thread is started: ticks come only from Tick() (tests drive it).
    explicit TRbPageTimerChain(bool run = true);
    ~TRbPageTimerChain();
    TRbPageTimerChain(const TRbPageTimerChain &) = delete;
    TRbPageTimerChain &operator=(const TRbPageTimerChain &) = delete;

    void Add(IRbPulsing *control);
    void Remove(IRbPulsing *control);
    // Stops the chain: no tick starts afterwards, and a tick in progress is waited for.
    void Stop();
    // One tick's work: false (nothing done) once shut-down has begun.
    bool Tick();

    uint64_t Ticks() const;
    bool Stopping() const;
    // Called after every tick's walk (tests watch the chain through it).
    std::function<void()> AfterTick;

private:
    void run(std::stop_token stop);

    mutable std::mutex FLock;
    std::condition_variable_any FWake;
    std::vector<IRbPulsing *> FControls;
    uint64_t FTicks = 0;
    bool FStopping = false;
    std::jthread FThread;
};

// The unit's one chain: made by RbPageUnitStart, stopped, joined and freed by RbPageUnitStop.
void RbPageUnitStart();
void RbPageUnitStop();
// The running chain, or null before start-up and after shut-down.
TRbPageTimerChain *RbPageChain();
