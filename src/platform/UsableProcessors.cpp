#include "platform/UsableProcessors.h"

#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

namespace Processors {

namespace {

// The processors of the calling thread's affinity mask; 0 when it cannot be read.
int AffinityCount()
{
    // The mask is as large as the kernel's processor limit: grow the set until it fits.
    for (int size = 1024; size <= 1 << 20; size *= 2) {
        cpu_set_t *set = CPU_ALLOC(static_cast<size_t>(size));
        if (!set)
            return 0;
        const size_t bytes = CPU_ALLOC_SIZE(static_cast<size_t>(size));
        CPU_ZERO_S(bytes, set);
        const bool read = sched_getaffinity(0, bytes, set) == 0;
        const int count = read ? CPU_COUNT_S(bytes, set) : 0;
        CPU_FREE(set);
        if (read)
            return count;
        if (errno != EINVAL)
            return 0;
    }
    return 0;
}

bool ReadWords(const std::string &file, std::vector<std::string> &words)
{
    std::ifstream in(file);
    if (!in)
        return false;
    words.clear();
    for (std::string word; in >> word;)
        words.push_back(word);
    return !words.empty();
}

bool ToNumber(const std::string &text, int64_t &value)
{
    try {
        size_t used = 0;
        value = std::stoll(text, &used);
        return used == text.size();
    } catch (...) {
        return false;
    }
}

// Whole processors for quota microseconds per period; 0 for no quota.
int Whole(int64_t quota, int64_t period)
{
    if (quota <= 0 || period <= 0)
        return 0;
    return static_cast<int>(std::max<int64_t>(1, (quota + period - 1) / period));
}

// The quota of one group folder; 0 when it has none.
int GroupQuota(const std::string &folder, bool unified)
{
    std::vector<std::string> words;
    int64_t quota = 0, period = 0;
    if (unified) {
        // "max 100000" (none) or "150000 100000".
        if (!ReadWords(folder + "/cpu.max", words) || words.size() < 2 || !ToNumber(words[0], quota) ||
            !ToNumber(words[1], period))
            return 0;
        return Whole(quota, period);
    }
    if (!ReadWords(folder + "/cpu.cfs_quota_us", words) || !ToNumber(words[0], quota) ||
        !ReadWords(folder + "/cpu.cfs_period_us", words) || !ToNumber(words[0], period))
        return 0;
    return Whole(quota, period);
}

// The smallest quota from the group's folder up to the mount point. Folders that are not there
// are passed over: inside a container the mount point is often the container's own group while
// the membership still names the path the host sees.
int HierarchyQuota(const std::string &mount, std::string group, bool unified)
{
    int limit = 0;
    while (true) {
        const int here = GroupQuota(mount + group, unified);
        if (here > 0)
            limit = limit > 0 ? std::min(limit, here) : here;
        if (group.empty() || group == "/")
            break;
        const size_t slash = group.find_last_of('/');
        group = slash == std::string::npos ? std::string() : group.substr(0, slash);
    }
    return limit;
}

} // namespace

int QuotaLimit(const std::string &root, const std::string &membership)
{
    int limit = 0;
    std::istringstream lines(membership);
    for (std::string line; std::getline(lines, line);) {
        // "hierarchy-id:controllers:path"; the unified hierarchy has no controllers listed.
        const size_t first = line.find(':');
        const size_t second = first == std::string::npos ? first : line.find(':', first + 1);
        if (second == std::string::npos)
            continue;
        const std::string controllers = line.substr(first + 1, second - first - 1);
        std::string group = line.substr(second + 1);
        while (!group.empty() && group.back() == '/')
            group.pop_back();
        int here = 0;
        if (controllers.empty()) {
            here = HierarchyQuota(root, group, true);
        } else {
            std::istringstream names(controllers);
            for (std::string name; std::getline(names, name, ',');)
                if (name == "cpu")
                    here = HierarchyQuota(root + "/" + controllers, group, false);
        }
        if (here > 0)
            limit = limit > 0 ? std::min(limit, here) : here;
    }
    return limit;
}

int Usable()
{
    int count = AffinityCount();
    if (count <= 0)
        count = static_cast<int>(std::thread::hardware_concurrency());
    std::ifstream in("/proc/self/cgroup");
    std::stringstream membership;
    membership << in.rdbuf();
    const int quota = QuotaLimit("/sys/fs/cgroup", membership.str());
    if (quota > 0)
        count = count > 0 ? std::min(count, quota) : quota;
    return std::max(1, count);
}

} // namespace Processors
