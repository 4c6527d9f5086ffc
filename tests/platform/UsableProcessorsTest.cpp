// The processors a worker pool may count on: the thread's affinity mask and the control group's
// processor-time quota, whichever allows fewer.
#include "platform/UsableProcessors.h"

#include "fakes/TempDir.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <sched.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

// Runs a test body with the calling thread bound to the first count processors of its mask, and
// gives the old mask back afterwards.
class BoundThread {
public:
    // FBound first tells whether the old mask was read and holds at least count processors, then
    // whether the narrower mask took hold. If either fails, the thread keeps its old mask and the
    // destructor has nothing to give back.
    explicit BoundThread(int count)
    {
        CPU_ZERO(&FOld);
        FBound = sched_getaffinity(0, sizeof FOld, &FOld) == 0 && CPU_COUNT(&FOld) >= count;
        if (!FBound)
            return;
        cpu_set_t narrow;
        CPU_ZERO(&narrow);
        // Takes the lowest processors set in the old mask, whose numbers need not start at 0: from
        // {2, 3, 5} and a count of 2 comes {2, 3}.
        for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < count; ++cpu)
            if (CPU_ISSET(cpu, &FOld)) {
                CPU_SET(cpu, &narrow);
                ++taken;
            }
        FBound = sched_setaffinity(0, sizeof narrow, &narrow) == 0;
    }
    ~BoundThread()
    {
        if (FBound)
            sched_setaffinity(0, sizeof FOld, &FOld);
    }
    bool Bound() const { return FBound; }

private:
    cpu_set_t FOld;
    bool FBound = false;
};

// The quota the test itself runs under, 0 when there is none. A container may allow less time than
// the bound mask does, and the expected value has to follow it.
int SystemQuota()
{
    std::ifstream in("/proc/self/cgroup");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return Processors::QuotaLimit("/sys/fs/cgroup", text);
}

TEST(UsableProcessors, AreThoseOfTheThreadsAffinityMask)
{
    for (const int count : {1, 2}) {
        BoundThread bound(count);
        if (!bound.Bound())
            continue;
        const int quota = SystemQuota();
        // With two processors bound, a quota of 1 gives 1, while a quota of 4 or none gives 2.
        EXPECT_EQ(Processors::Usable(), quota > 0 ? std::min(quota, count) : count) << count << " bound";
    }
}

struct QuotaCase {
    const char *name;
    std::vector<std::pair<std::string, std::string>> files; // path under the root, content
    // Text in the form of /proc/self/cgroup: number, controllers and path, split by colons.
    std::string membership;
    int expected;
};

TEST(UsableProcessors, QuotaOfTheControlGroupAndItsParents)
{
    // Quota divided by period, rounded up: 150000 / 100000 is 1.5 and gives 2, 20000 / 100000 is
    // 0.2 and gives 1. For /a/b/c the 2 of the outer group wins over the group's own 4. An
    // expected 0 stands for no limit.
    const QuotaCase cases[] = {
        {"no quota", {{"cpu.max", "max 100000\n"}}, "0::/\n", 0},
        {"a quota rounds up to whole processors", {{"box/cpu.max", "150000 100000\n"}}, "0::/box\n", 2},
        {"less than one processor is one", {{"box/cpu.max", "20000 100000\n"}}, "0::/box\n", 1},
        {"a parent's quota holds for its children",
         {{"a/cpu.max", "200000 100000\n"}, {"a/b/cpu.max", "max 100000\n"}, {"a/b/c/cpu.max", "400000 100000\n"}},
         "0::/a/b/c\n", 2},
        {"a group the container does not show: the mount point's own",
         {{"cpu.max", "300000 100000\n"}}, "0::/host/side/path\n", 3},
        {"the older hierarchy", {{"cpu,cpuacct/g/cpu.cfs_quota_us", "300000\n"}, {"cpu,cpuacct/g/cpu.cfs_period_us", "100000\n"}},
         "4:memory:/g\n3:cpu,cpuacct:/g\n", 3},
        {"the older hierarchy without quota", {{"cpu/cpu.cfs_quota_us", "-1\n"}, {"cpu/cpu.cfs_period_us", "100000\n"}},
         "1:cpu:/\n", 0},
        {"both hierarchies: the smaller",
         {{"cpu/cpu.cfs_quota_us", "500000\n"}, {"cpu/cpu.cfs_period_us", "100000\n"}, {"cpu.max", "400000 100000\n"}},
         "1:cpu:/\n0::/\n", 4},
        {"unreadable values count as none", {{"cpu.max", "lots 100000\n"}}, "0::/\n", 0},
    };
    for (const QuotaCase &c : cases) {
        // A new root for each case keeps the quota files of one case from being found by the next.
        TempDir root;
        for (const auto &[path, content] : c.files) {
            const std::string file = root.file(path);
            QDir().mkpath(QString::fromStdString(file.substr(0, file.find_last_of('/'))));
            std::ofstream(file) << content;
        }
        EXPECT_EQ(Processors::QuotaLimit(root.path(), c.membership), c.expected) << c.name;
    }
}

} // namespace
