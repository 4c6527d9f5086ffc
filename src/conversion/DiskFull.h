#pragma once
// The line a failed write adds to its message: why it failed (the disk ran full, the file system
// is read-only, no permission to write there) and in which folder, so that the user learns what
// to do, not only that a write failed.
#include <cstdint>
#include <string>

// True when the file system holding path (a file or a folder) has no room left, or less than
// needed bytes (what the failed output was to take, when known: a writer that removed its partial
// output has given its room back).
bool DiskIsFull(const std::string &path, int64_t needed = 0);
// True when a disk with freeBytes free (known, not negative) has no room left for a write.
bool NoRoomLeft(int64_t freeBytes);
// "The disk is full: no space is left in <folder>." with the system's text for a full disk, for
// the folder of path; empty when the disk still has room or the folder cannot be written at all
// (the write then failed for another reason).
std::string DiskFullNote(const std::string &path, int64_t needed = 0);
// "The disk is full: no space is left in <folder>." with the system's text for a full disk, for
// the folder of path, whatever the disk answers now: for a disk found full a moment ago.
std::string DiskFullText(const std::string &path);
// Why an operation that needs needed bytes in the folder of path (a file, or a folder ending in
// "/") is not begun when its disk answered freeBytes free: the folder, both figures and the
// system's text for a disk without room ("No space left on device").
std::string NoRoomText(const std::string &path, int64_t freeBytes, int64_t needed);
// text, followed on a new line by the reason a write into path failed (see WriteFailureNote).
std::string WithDiskFullNote(const std::string &text, const std::string &path, int64_t needed = 0);

// Why a write into path (a file, or a folder ending in "/") failed, named with its folder: the
// disk is full, the file system is read-only, this user may not write there, or the system's text
// for another error. error is the errno of the failed call, 0 when it is not known: the folder is
// then tried with a file of its own, and without a refusal there a disk short of needed bytes is
// taken as the reason. Empty when no reason can be told.
std::string WriteFailureNote(const std::string &path, int error = 0, int64_t needed = 0);
// text, followed on a new line by WriteFailureNote, unless text already holds it.
std::string WithWriteFailureNote(const std::string &text, const std::string &path, int error = 0,
                                 int64_t needed = 0);
