#pragma once
// A FIFO for tests of code that must never open one. Should the code under test block in its
// open, the watchdog opens the writing end after a while, which lets that open return; the test
// then sees Fired() and fails instead of hanging.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

class FifoWatchdog {
public:
    explicit FifoWatchdog(const std::string &path, std::chrono::milliseconds patience = std::chrono::seconds(3))
        : FPath(path)
    {
        FMade = ::mkfifo(path.c_str(), 0600) == 0;
        FThread = std::thread([this, patience] {
            std::unique_lock<std::mutex> lock(FLock);
            while (!FWake.wait_for(lock, patience, [this] { return FDone; })) {
                // Someone is blocked reading: a writer that opens and closes gives it end of file.
                const int fd = ::open(FPath.c_str(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) {
                    FFired = true;
                    ::close(fd);
                }
            }
        });
    }
    ~FifoWatchdog()
    {
        {
            std::lock_guard<std::mutex> lock(FLock);
            FDone = true;
        }
        FWake.notify_all();
        FThread.join();
        ::unlink(FPath.c_str());
    }
    FifoWatchdog(const FifoWatchdog &) = delete;
    FifoWatchdog &operator=(const FifoWatchdog &) = delete;

    bool Made() const { return FMade; }
    bool Fired() const { return FFired; }

private:
    std::string FPath;
    bool FMade = false;
    std::atomic<bool> FFired{false};
    std::mutex FLock;
    std::condition_variable FWake;
    bool FDone = false;
    std::thread FThread;
};
