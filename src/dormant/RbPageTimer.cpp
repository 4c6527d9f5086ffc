#include "RbPageTimer.h"

#include <algorithm>
#include <memory>

#include <pthread.h>

TRbPageTimerChain::TRbPageTimerChain(bool run)
{
    if (run)
        FThread = std::jthread([this](std::stop_token stop) { this->run(stop); });
}

TRbPageTimerChain::~TRbPageTimerChain()
{
    Stop();
}

void TRbPageTimerChain::Add(IRbPulsing *control)
{
    {
        std::lock_guard lock(FLock);
        FControls.push_back(control);
    }
    FWake.notify_all(); // a resting chain starts ticking
}

void TRbPageTimerChain::Remove(IRbPulsing *control)
{
    std::lock_guard lock(FLock);
    FControls.erase(std::remove(FControls.begin(), FControls.end(), control), FControls.end());
}

bool TRbPageTimerChain::Tick()
{
    {
        std::lock_guard lock(FLock);
        if (FStopping)
            return false;
        for (IRbPulsing *control : FControls)
            control->UpdateHighlighted();
        ++FTicks;
    }
    if (AfterTick)
        AfterTick();
    return true;
}

void TRbPageTimerChain::run(std::stop_token stop)
{
    pthread_setname_np(pthread_self(), "RbPageTimer");
    for (;;) {
        {
            std::unique_lock lock(FLock);
            // With no page control alive the chain rests until one is added, so that a program
            // without page controls is not woken 100 times a second for an empty walk.
            if (!FWake.wait(lock, stop, [this] { return FStopping || !FControls.empty(); }) || FStopping)
                return;
            // The one-shot wait: the next tick is armed only after this one's work.
            if (FWake.wait_for(lock, stop, TickInterval, [this] { return FStopping; }) || stop.stop_requested())
                return;
        }
        if (!Tick())
            return;
    }
}

void TRbPageTimerChain::Stop()
{
    {
        std::lock_guard lock(FLock); // waits for a tick in progress
        FStopping = true;
    }
    FWake.notify_all();
    if (FThread.joinable()) {
        FThread.request_stop();
        FThread.join();
    }
}

uint64_t TRbPageTimerChain::Ticks() const
{
    std::lock_guard lock(FLock);
    return FTicks;
}

bool TRbPageTimerChain::Stopping() const
{
    std::lock_guard lock(FLock);
    return FStopping;
}

namespace {
std::unique_ptr<TRbPageTimerChain> unitChain;
}

void RbPageUnitStart()
{
    if (!unitChain)
        unitChain = std::make_unique<TRbPageTimerChain>(true);
}

void RbPageUnitStop()
{
    if (unitChain) {
        unitChain->Stop();
        unitChain.reset();
    }
}

TRbPageTimerChain *RbPageChain()
{
    return unitChain.get();
}
