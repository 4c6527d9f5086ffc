#pragma once
// File-system questions the program asks: free space, read-only locations (the counterpart of a
// CD-ROM drive), and the process priority while recording. Tests replace the backend with a fake
// disk that reports chosen free space.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class FilesBackend {
public:
    virtual ~FilesBackend() = default;
    // Bytes free for this user in the file system that holds path (or its nearest existing
    // parent); -1 when it cannot be told.
    virtual int64_t FreeSpace(const std::string &path) = 0;
    // True when files cannot be written at path (a read-only mount or folder).
    virtual bool IsReadOnlyLocation(const std::string &path) = 0;
    // Best effort: raise or restore the scheduling priority of the process.
    virtual void SetHighPriority(bool high) = 0;
};

namespace Files {
std::shared_ptr<FilesBackend> SetBackend(std::shared_ptr<FilesBackend> backend); // nullptr = real one
int64_t FreeSpace(const std::string &path);
bool IsReadOnlyLocation(const std::string &path);
void SetHighPriority(bool high);
// True when the file at path may be replaced: it does not exist, or this user may write it. For
// the superuser, who may write any file, a file nobody may write was made read-only on purpose
// and is left alone.
bool MayReplace(const std::string &path);
// Writes data to a temporary file beside path, flushes it and renames it over path, so that a
// failure leaves the previous file as it was. Returns false (errno set) on failure.
bool WriteFileAtomically(const std::string &path, const std::string &data);

// What tells one version of a file from the next: a file replaced or written again differs in
// its device, inode, size, modification time or status change time (to the nanosecond). The
// change time is kept by the system alone: a write whose modification time was put back (touch
// -r, cp -p, rsync -t) still moves it.
struct Stamp {
    uint64_t Device = 0, Inode = 0;
    int64_t Size = 0, Seconds = 0, Nanoseconds = 0;
    int64_t ChangeSeconds = 0, ChangeNanoseconds = 0;
    bool operator==(const Stamp &) const = default;
};
// The stamp of the file at path (links followed); none when there is no such file.
std::optional<Stamp> StampOf(const std::string &path);
} // namespace Files
