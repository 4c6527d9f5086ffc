#pragma once
// A progress object for an operation that runs aside from the window (BackgroundSync::RunAside):
// what the operation reports from its own thread is kept and shown by the window's thread when
// Deliver runs there (at every turn of the window's wait); what is reported on the window's
// thread itself is shown at once.
#include "platform/BackgroundSync.h"
#include "platform/UserInterface.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

class AsideProgress : public IProgress {
public:
    explicit AsideProgress(IProgress *shown) : FShown(shown) {}
    // What the operation is given: this object, or nullptr when nothing is shown.
    IProgress *Target() { return FShown ? this : nullptr; }

    void Begin(const std::string &caption, int64_t maximum) override
    {
        Report([this, caption, maximum] { FShown->Begin(caption, maximum); });
    }
    void Advance(int64_t units) override
    {
        Report([this, units] { FShown->Advance(units); });
    }
    void SetPosition(int64_t position) override
    {
        Report([this, position] { FShown->SetPosition(position); });
    }
    void SetColour(uint32_t colour) override
    {
        Report([this, colour] { FShown->SetColour(colour); });
    }
    void End() override
    {
        Report([this] { FShown->End(); });
    }

    // Shows what was reported from elsewhere, in order; on the window's thread.
    void Deliver()
    {
        std::vector<std::function<void()>> reported;
        {
            std::lock_guard<std::mutex> lock(FMutex);
            reported.swap(FReported);
        }
        for (const auto &show : reported)
            show();
    }

private:
    void Report(std::function<void()> show)
    {
        if (std::this_thread::get_id() == FOwner) {
            Deliver();
            show();
            return;
        }
        {
            std::lock_guard<std::mutex> lock(FMutex);
            FReported.push_back(std::move(show));
        }
        BackgroundSync::WakeWindow();
    }

    IProgress *const FShown;
    const std::thread::id FOwner = std::this_thread::get_id();
    std::mutex FMutex;
    std::vector<std::function<void()>> FReported;
};
