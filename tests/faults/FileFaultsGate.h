#pragma once
// Inside the injected faults (FileFaults.h): the gate every interposed call passes before the C
// library's own call, and the real calls themselves.
#include <cstddef>
#include <dlfcn.h>
#include <string>

namespace FileFaults::Inner {

// The C library's call of that name (or a sanitizer's interceptor of it), past this program's own.
template <typename F> F Real(const char *name)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

// Counts a call of kind on a watched file and decides it. A kill or a power cut ends the process
// inside the constructor. While a counted call runs, a power cut waits for it to end, so that
// what the cut finds on the disk is what every call before it left.
class Gate {
public:
    // A call on an open descriptor.
    Gate(const char *kind, int fd);
    // A call on a name (relative to dirfd, or AT_FDCWD).
    Gate(const char *kind, int dirfd, const char *path);
    ~Gate();
    Gate(const Gate &) = delete;
    Gate &operator=(const Gate &) = delete;

    // The call fails: errno is set, the caller returns its failure.
    bool Fails() const { return verdict == Verdict::Fail; }
    // The call is to move fewer bytes than asked (see Shorter).
    bool Short() const { return verdict == Verdict::Short; }
    bool Watched() const { return watched; }

private:
    enum class Verdict { Pass, Fail, Short };
    void decide(const char *kind, const std::string &path);
    Verdict verdict = Verdict::Pass;
    bool watched = false;
    bool running = false;
};

// The count of bytes a short call moves: half, at least one byte less than asked. 0 when the call
// cannot be shortened (one byte): it then fails with ENOSPC, errno set.
size_t Shorter(size_t count);

// True while this thread works for the faults themselves: its calls pass straight through.
bool Inside();
class InsideScope {
public:
    InsideScope();
    ~InsideScope();
    InsideScope(const InsideScope &) = delete;
    InsideScope &operator=(const InsideScope &) = delete;

private:
    bool was;
};

// A descriptor opened past the interposed open (a stream's): watched when path is; created: the
// open made the file.
void NoteOpened(int fd, const char *path, bool created);
// A descriptor closed past the interposed close (a stream's).
void Forget(int fd);
// The descriptor's file lies in a watched folder (or is the folder).
bool WatchedFd(int fd);
// A power cut is armed: syncs are followed (see PowerCut.h).
bool PowerArmed();
// After a successful sync of fd (a file or a folder; made durable), and after a write on a
// descriptor opened for synchronous writes.
void Synced(int fd);
bool SyncWrites(int fd);

} // namespace FileFaults::Inner
