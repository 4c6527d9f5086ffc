#pragma once
// Injected file-system faults for the fault sweep. The test program defines the C library's file
// calls itself, so that every call of the program's code and of the libraries it loads passes
// here first. Counted, each with its kind:
//   open      open, openat, creat (and their 64-bit and checking names), fopen, opendir
//   read      read, readv, pread, preadv; copy_file_range, sendfile, splice from a watched file to
//             another; fread, fgets, fgetc, getc, getline, getdelim on a stream over a watched file
//   write     write, writev, pwrite, pwritev; copy_file_range, sendfile, splice to a watched file;
//             fwrite, fputs, fputc, putc, fprintf, and fflush or fclose of a stream with bytes
//             waiting to be written
//   sync      fsync, fdatasync, sync_file_range, syncfs
//   rename    rename, renameat, renameat2, link, linkat (a new name for a file)
//   truncate  truncate, ftruncate
//   remove    unlink, unlinkat, remove, rmdir
//   alloc     fallocate, posix_fallocate
//   chmod     chmod, fchmod, fchmodat;  chown: chown, lchown, fchown, fchownat
//   mkdir     mkdir, mkdirat
//   statfs    statvfs, fstatvfs, statfs, fstatfs (the free space of a watched folder)
// dup, dup2, dup3 and fcntl copies of a watched descriptor are watched too; fdopen's stream is
// that of its descriptor. While armed, each such call on a path inside one of the watched folders
// (or the folder itself, or a descriptor opened there) is counted, and the call of the chosen
// index is made to fail, to move fewer bytes, or ends the process:
//   QUORVEL_FAULT_DIRS   watched folders, separated by ':'
//   QUORVEL_FAULT_MODE   count | eio | enospc | short | kill | power
//     eio     the call fails with EIO; a free-space question fails too
//     enospc  the call fails with ENOSPC (a read is not failed: a full disk still reads); a
//             free-space question is answered "nothing free"
//     short   a write moves half the bytes asked (at least one less; a one-byte write fails with
//             ENOSPC), and every later write on that file fails with ENOSPC: a disk that just
//             filled up. Other calls are not failed.
//     kill    the process is killed at the call
//     power   the watched folders are cut back to what was durable (PowerCut.h), then the
//             process is killed at the call
//   QUORVEL_FAULT_AT     the index (from 1) of the call to fail or to die at
// The harness's own kill appends "harness-kill" to $QUORVEL_FAULT_ROOT/out/progress first (after
// "power-cut" for a power cut), so that a death by any other cause reads as the crash it is.
// Calls on other paths, and every call while not armed, go straight to the C library.
#include <string>
#include <vector>

namespace FileFaults {

// What kind of call an index was ("open", "read", "write", ... as above).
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
// True when the chosen call was made to fail (or short, or the process to end).
bool Injected();
// True when mode ("eio", "short", ...) does something to a call of kind at its index.
bool Applies(const std::string &mode, const std::string &kind);
// Ends the process as the harness does on purpose: the line(s) in the progress file, then SIGKILL.
[[noreturn]] void HarnessKill(const char *before = nullptr);

} // namespace FileFaults
