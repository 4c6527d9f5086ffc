#pragma once
// Whether a recording still has its minimum of free disk space, without asking the file system
// for every buffer. The free space measured last, less what was stored since, is a lower bound
// as long as nothing else fills the disk; the disk is asked again once refreshBytes were stored
// since the last look (so other programs' writes are seen within that much audio), and whenever
// the estimate falls short: only a fresh figure stops a recording.
#include <cstdint>
#include <functional>

class FreeSpaceWatch {
public:
    // Free bytes of the disk, or a negative number when they cannot be told.
    using Query = std::function<int64_t()>;
    explicit FreeSpaceWatch(Query query) : FQuery(std::move(query)) {}

    // Forgets the last figure: the next check asks the disk.
    void Reset() { FLooked = false; }
    // True when the free space less held is at least minBytes, or cannot be told. stored: the
    // bytes stored so far by the recording (it only grows between two Resets).
    bool Enough(int64_t stored, int64_t held, int64_t minBytes, int64_t refreshBytes);
    // The free bytes at the last look, negative when not known or not looked at yet.
    int64_t LastFree() const { return FLooked ? FFree : -1; }
    // What the last look needed free: held and the minimum.
    int64_t LastNeeded() const { return FNeeded; }
    // How often the disk was asked.
    int64_t Queries() const { return FQueries; }

private:
    Query FQuery;
    bool FLooked = false;
    int64_t FFree = -1;
    int64_t FStoredAt = 0;
    int64_t FNeeded = 0;
    int64_t FQueries = 0;
};
