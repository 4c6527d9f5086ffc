#pragma once
// Small helpers the file benchmarks share: wall time of a piece of work, the peak resident set
// of the process, running a reference tool through the shell, the processor time and file bytes
// of a piece of work, and the median of repeated runs.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace bench {

inline double peakRssMB()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

inline double secondsOf(const std::function<void()> &work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

inline void run(const std::string &command)
{
    if (std::system(command.c_str()) != 0)
        std::fprintf(stderr, "failed: %s\n", command.c_str());
}

// What a piece of work cost this process and the child processes it waited for: wall time,
// processor time in user and kernel mode, and bytes from /proc/self/io (read and written through
// system calls; fetched from and sent towards the storage device).
struct Cost {
    double Wall = 0, User = 0, System = 0;
    double ReadCalls = 0, WriteCalls = 0, ReadDisk = 0, WriteDisk = 0; // bytes

    static Cost now()
    {
        Cost c;
        c.Wall = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
        for (const int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
            rusage u {};
            getrusage(who, &u);
            c.User += static_cast<double>(u.ru_utime.tv_sec) + static_cast<double>(u.ru_utime.tv_usec) / 1e6;
            c.System += static_cast<double>(u.ru_stime.tv_sec) + static_cast<double>(u.ru_stime.tv_usec) / 1e6;
        }
        // The counters of /proc/self/io take in those of the children waited for.
        std::ifstream io("/proc/self/io");
        std::string key;
        double value = 0;
        while (io >> key >> value) {
            if (key == "rchar:")
                c.ReadCalls = value;
            else if (key == "wchar:")
                c.WriteCalls = value;
            else if (key == "read_bytes:")
                c.ReadDisk = value;
            else if (key == "write_bytes:")
                c.WriteDisk = value;
        }
        return c;
    }
    Cost operator-(const Cost &b) const
    {
        return {Wall - b.Wall,           User - b.User,           System - b.System,       ReadCalls - b.ReadCalls,
                WriteCalls - b.WriteCalls, ReadDisk - b.ReadDisk, WriteDisk - b.WriteDisk};
    }
};

inline Cost costOf(const std::function<void()> &work)
{
    const Cost start = Cost::now();
    work();
    return Cost::now() - start;
}

inline double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The median of one field over repeated costs.
inline double median(const std::vector<Cost> &costs, double Cost::*field)
{
    std::vector<double> values;
    for (const Cost &c : costs)
        values.push_back(c.*field);
    return median(values);
}

} // namespace bench
