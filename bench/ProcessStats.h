#pragma once
// What the benchmarks read about their own process: memory fields of /proc/self/status and
// processor time.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/resource.h>

namespace bench {

// Kilobytes of a /proc/self/status field (VmHWM: peak resident, VmRSS: resident now).
inline int64_t statusKb(const char *field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0)
            return std::atoll(line.c_str() + key.size());
    return -1;
}

inline double seconds(const timeval &t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; }

// Processor time of this process so far, user and system; systemOnly for the kernel's share.
inline double cpuSeconds(bool systemOnly = false)
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return systemOnly ? seconds(u.ru_stime) : seconds(u.ru_utime) + seconds(u.ru_stime);
}

// Processor time, user and system, of the child processes that have ended and been waited for.
inline double childCpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return seconds(u.ru_utime) + seconds(u.ru_stime);
}

} // namespace bench
