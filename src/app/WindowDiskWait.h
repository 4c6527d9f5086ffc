#pragma once
// The main window's way of waiting for the disk: a sync asked for on the window's thread (a save,
// an open, the settings, the notes) runs on a thread of its own while the window goes on painting,
// running its timers and taking what other programs send it. The document is held busy meanwhile,
// so that no command starts inside the one waiting, and what a person types or clicks waits in the
// queue until the sync has ended, as it did before: nothing changes the document under the command.
#include "platform/BackgroundSync.h"

#include <functional>

class WindowDiskWait : public BackgroundSync::TWindowWait {
public:
    // busy: the document's busy flag, set while a sync is waited for; available: whether the
    // window may wait that way now. Installed for the calling thread until the object goes (the
    // wait installed before it comes back).
    WindowDiskWait(bool &busy, std::function<bool()> available);
    ~WindowDiskWait() override;
    WindowDiskWait(const WindowDiskWait &) = delete;
    WindowDiskWait &operator=(const WindowDiskWait &) = delete;

    bool Available() override;
    void Until(const std::function<bool()> &finished) override;
    void Wake() override;

private:
    bool &FBusy;
    std::function<bool()> FAvailable;
    BackgroundSync::TWindowWait *FPrevious = nullptr;
};
