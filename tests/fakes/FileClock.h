#pragma once
// The system stamps files from a clock that moves in steps of a few milliseconds.
#include <chrono>
#include <ctime>
#include <thread>

// Returns once the file clock is past t, so that a change made now gets a later status change
// time.
inline void WaitForTheFileClockAfter(const struct timespec &t)
{
    for (;;) {
        struct timespec now {};
        ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
        if (now.tv_sec > t.tv_sec || (now.tv_sec == t.tv_sec && now.tv_nsec > t.tv_nsec))
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}
