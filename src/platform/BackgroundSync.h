#pragma once
// Forces a file's written bytes to the disk on a thread of its own, so that the thread that writes
// them (the window's, while recording) never waits for a busy disk. The writer asks for a sync
// after a write and goes on at once; asks made while a sync runs are served by one more sync after
// it, which takes in every byte written before them. A sync that failed is kept for the writer to
// ask about at its next write. The object holds a handle of its own to the file, so closing the
// writer's handle never pulls the file away from a sync that is still running; destroying it
// waits for the syncs asked for and ends the thread.
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class BackgroundSync {
public:
    // Forces the file's bytes to the disk; 0, or the errno of a sync that failed.
    using TSyncFunction = std::function<int(int handle)>;
    // fdatasync; a file that cannot be synced (EINVAL: a pipe, some special file systems) counts
    // as synced.
    static int DataSync(int handle);

    BackgroundSync(int handle, TSyncFunction sync = DataSync);
    ~BackgroundSync();
    BackgroundSync(const BackgroundSync &) = delete;
    BackgroundSync &operator=(const BackgroundSync &) = delete;

    // Asks for every byte written so far to go to the disk; returns at once. then, when given,
    // runs on the sync's thread after a sync that covers this ask (also after one that failed);
    // of several asks waiting together only the last one's then runs. then sees the sync's own
    // failure through Error().
    void Request(std::function<void()> then = nullptr);
    // Waits until every sync asked for so far has run; on the window's thread, while its wait is
    // available, with the window's events going on.
    void Wait();
    // The errno of the first sync that failed, 0 while none did.
    int Error() const;
    // True when no sync is asked for or running (destroying the object then waits for nothing).
    bool Idle() const;

    // How the window's thread waits for the disk without stopping. The program installs one on
    // that thread; Available tells whether the window may wait that way now (a long file operation
    // runs and what must wait for it is held), Until keeps the window's events going until
    // finished() is true, and Wake, called from any thread, makes Until look again.
    class TWindowWait {
    public:
        virtual ~TWindowWait() = default;
        virtual bool Available() = 0;
        virtual void Until(const std::function<bool()> &finished) = 0;
        virtual void Wake() = 0;
    };
    // Installs wait for the calling thread, the window's (nullptr removes it); returns the one
    // installed before.
    static TWindowWait *SetWindowWait(TWindowWait *wait);
    // Runs sync(handle) and returns its result (0, or an errno). On the window's thread, while its
    // wait is available, the sync runs on a thread of its own and the window's events go on until
    // it has returned; anywhere else it runs at once.
    static int SyncAside(int handle, const TSyncFunction &sync);
    // Runs job and returns when it has: on the window's thread, while its wait is available, on a
    // thread of its own with the window's events going on meanwhile; anywhere else at once. The
    // job must touch nothing the window's events may touch.
    // meanwhile, when given, runs on the caller's thread at every turn of the window's wait and
    // once after the job (to show what the job reported).
    static void RunAside(const std::function<void()> &job, const std::function<void()> &meanwhile = nullptr);
    // Makes the window's wait look again (from any thread); nothing when none is installed.
    static void WakeWindow();
    // The window's wait, when the caller is on the window's thread and may wait that way now;
    // else nullptr.
    static TWindowWait *WindowWaitHere();

private:
    void Run();

    int FHandle = -1;       // the object's own handle to the file
    int FWriterHandle = -1; // the writer's, used only while no handle of its own could be had
    TSyncFunction FSync;
    mutable std::mutex FMutex;
    std::condition_variable FWake, FIdle;
    bool FRequested = false, FRunning = false, FEnding = false;
    std::function<void()> FThen;
    TWindowWait *FWakeWindow = nullptr; // the window's wait, while it waits for this object
    int FError = 0;
    std::thread FThread;
};
