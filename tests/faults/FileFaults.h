#pragma once
// Injected file-system faults for the fault sweep. The test program defines the C library's file
// calls itself (open, openat, write, pwrite, fsync, fdatasync, rename, renameat, truncate,
// ftruncate, unlink, unlinkat, remove and their 64-bit names; and dup, dup2, dup3 and fcntl, whose
// copies of a watched descriptor are watched too), so that every call of the program's
// code and of the libraries it loads passes here first. While armed, each such call on a path
// inside one of the watched folders (or on a descriptor opened there) is counted, and the call of
// the chosen index is made to fail or ends the process:
//   QUORVEL_FAULT_DIRS   watched folders, separated by ':'
//   QUORVEL_FAULT_MODE   count | eio | enospc | kill
//   QUORVEL_FAULT_AT     the index (from 1) of the call to fail or to die at
// Calls on other paths, and every call while not armed, go straight to the C library.
#include <string>
#include <vector>

namespace FileFaults {

// What kind of call an index was: "open", "write", "sync", "rename", "truncate", "remove".
struct Operation {
    const char *kind;
    std::string path; // the file it was made on, as far as it is known
};

// Starts counting with the settings of the environment.
void Arm();
// Stops counting; the calls counted so far stay readable.
void Disarm();
// The calls counted while armed, in order.
std::vector<Operation> Counted();
// True when the chosen call was made to fail.
bool Injected();

} // namespace FileFaults
