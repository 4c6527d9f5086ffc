#pragma once
// How many processors this process may really use, for sizing a pool of worker threads: the
// processors of the calling thread's affinity mask (what taskset or a container's cpuset leave
// it), fewer when its control group's processor-time quota allows less. The machine's processor
// count alone overstates both.
#include <string>

namespace Processors {

// The processors the calling thread may use; at least one.
int Usable();

// Whole processors that the quotas of a control group and of the groups above it allow (the
// smallest, a fraction counting as a whole processor); 0 when none is set. root: where the
// control groups are mounted ("/sys/fs/cgroup"); membership: the text of /proc/self/cgroup.
// Reads cpu.max of the unified hierarchy and cpu.cfs_quota_us / cpu.cfs_period_us of the
// older one.
int QuotaLimit(const std::string &root, const std::string &membership);

} // namespace Processors
