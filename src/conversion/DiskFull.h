#pragma once
// The line a failed write adds to its message when the disk it wrote to has run full, so that the
// user learns why it failed and which folder needs room, not only that a write failed.
#include <cstdint>
#include <string>

// True when the file system holding path (a file or a folder) has no room left, or less than
// needed bytes (what the failed output was to take, when known: a writer that removed its partial
// output has given its room back).
bool DiskIsFull(const std::string &path, int64_t needed = 0);
// "The disk is full: no space is left in <folder>." for the folder of path; empty when the disk
// still has room (the write then failed for another reason).
std::string DiskFullNote(const std::string &path, int64_t needed = 0);
// text, followed on a new line by the note for path when its disk is full.
std::string WithDiskFullNote(const std::string &text, const std::string &path, int64_t needed = 0);
