// The injected faults themselves: every interposed call on a file of a watched folder is counted
// with its kind and fails when chosen, while the same call elsewhere goes through untouched; a
// short write moves half and the disk is full after it; a power cut keeps exactly what was synced.
#include <QCoreApplication>
#include <QProcess>
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <map>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/uio.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include "ChildProcess.h"
#include "FileFaults.h"
#include "../recorder/DocumentFixtures.h"
#include "fakes/TempDir.h"

namespace fs = std::filesystem;

namespace {

// Arms the faults on one folder for its life.
class Armed {
public:
    // The settings travel through the environment, so they must be set before Arm(). With at = 1
    // the first counted call is the one chosen to fail.
    Armed(const std::string &folder, const char *mode, int at)
    {
        ::setenv("QUORVEL_FAULT_DIRS", folder.c_str(), 1);
        ::setenv("QUORVEL_FAULT_MODE", mode, 1);
        ::setenv("QUORVEL_FAULT_AT", std::to_string(at).c_str(), 1);
        FileFaults::Arm();
    }
    // Disarms before the variables are removed. A test must therefore copy what it needs from
    // Counted(), Injected() and errno while this object still lives.
    ~Armed()
    {
        FileFaults::Disarm();
        for (const char *name : {"QUORVEL_FAULT_DIRS", "QUORVEL_FAULT_MODE", "QUORVEL_FAULT_AT"})
            ::unsetenv(name);
    }
};

// A folder with a file "f" open for reading and writing, a stream on it with bytes waiting, and a
// file of a folder that is never watched to copy from and to.
struct Files {
    // Must run before Armed is made: the opens below touch the folder under test and would
    // otherwise be counted ahead of the call being tried.
    explicit Files(const std::string &root, const std::string &name) : folder(root + "/" + name)
    {
        fs::create_directories(folder);
        fs::create_directories(root + "/elsewhere");
        // Sixteen bytes: the ten digits are what the short-write test compares, and the second
        // line gives it an offset (12) beyond them to write to.
        fixture::write(file, "0123456789\nline\n");
        fixture::write(root + "/elsewhere/source", "abcdefghij");
        fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
        dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        outside = ::open((root + "/elsewhere/source").c_str(), O_RDWR | O_CLOEXEC);
        // The stream gets a duplicate, so closing the stream leaves fd usable. Both share one file
        // offset. "r+" keeps the content, where "w" would empty it.
        stream = ::fdopen(::dup(fd), "r+");
        // These three bytes are what makes fflush, fseek and fclose count as writes: with an empty
        // buffer flushCounted calls straight through without passing the gate.
        std::fwrite("abc", 1, 3, stream); // waits in the stream
    }
    // The fclose case leaves stream null, which guards against a second close. In the tests that
    // arm faults the Armed object is gone by now, so the flush in this fclose is not counted.
    ~Files()
    {
        if (stream)
            std::fclose(stream);
        ::close(fd);
        ::close(dir);
        ::close(outside);
        // The next Files may use the same name, so it must find no leftover such as "g" or "d",
        // which would make link or mkdir fail for a reason of its own.
        fs::remove_all(folder);
    }
    // Must stay declared before file and other: members are initialised in declaration order, and
    // those two are built from it.
    std::string folder;
    std::string file = folder + "/f";
    std::string other = folder + "/g";
    int fd = -1, dir = -1, outside = -1;
    FILE *stream = nullptr;
};

// One row of the table: what labels a failure, and kind is the text that Counted() must report for
// the call.
struct Call {
    const char *what;
    const char *kind;
    // On failure it must leave errno as the tried call set it, because the test reads errno
    // straight after.
    std::function<bool(Files &)> call; // true when the call did its work
};

// Zero is success too: a read at the end of a file or a copy with nothing left to move answers 0,
// and only a negative result means an error.
bool ok(ssize_t result) { return result >= 0; }

// A row may make just one counted call when its first one fails, since the test demands a count of
// exactly 1. The open rows keep to this through &&: a failed open skips the close.
const std::vector<Call> &Calls()
{
    // Some kinds follow the effect and not the name: fseek and fclose are writes because they
    // flush "abc", and link counts as a rename. fprintf is counted once although it passes through
    // two interposed functions: vfprintf formats "42" and hands it to fputs, which holds the gate.
    static const std::vector<Call> calls = {
        {"open", "open", [](Files &f) { const int fd = ::open(f.file.c_str(), O_RDONLY); return fd >= 0 && ::close(fd) == 0; }},
        {"openat", "open", [](Files &f) { const int fd = ::openat(f.dir, "f", O_RDONLY); return fd >= 0 && ::close(fd) == 0; }},
        {"opendir", "open", [](Files &f) { DIR *d = ::opendir(f.folder.c_str()); return d && ::closedir(d) == 0; }},
        {"fopen", "open", [](Files &f) { FILE *s = std::fopen(f.file.c_str(), "rb"); return s && std::fclose(s) == 0; }},
        {"read", "read", [](Files &f) { char b[4]; return ok(::read(f.fd, b, 4)); }},
        {"pread", "read", [](Files &f) { char b[4]; return ok(::pread(f.fd, b, 4, 2)); }},
        {"readv", "read", [](Files &f) { char b[4]; iovec v{b, 4}; return ok(::readv(f.fd, &v, 1)); }},
        {"preadv", "read", [](Files &f) { char b[4]; iovec v{b, 4}; return ok(::preadv(f.fd, &v, 1, 0)); }},
        {"copy_file_range from", "read", [](Files &f) { return ok(::copy_file_range(f.fd, nullptr, f.outside, nullptr, 4, 0)); }},
        {"fread", "read", [](Files &f) { char b[4]; return std::fread(b, 1, 4, f.stream) == 4; }},
        {"fgets", "read", [](Files &f) { char b[8]; return std::fgets(b, 8, f.stream) != nullptr; }},
        {"fgetc", "read", [](Files &f) { return std::fgetc(f.stream) != EOF; }},
        {"write", "write", [](Files &f) { return ok(::write(f.fd, "xy", 2)); }},
        {"pwrite", "write", [](Files &f) { return ok(::pwrite(f.fd, "xy", 2, 4)); }},
        {"writev", "write", [](Files &f) { iovec v{const_cast<char *>("xy"), 2}; return ok(::writev(f.fd, &v, 1)); }},
        {"pwritev", "write", [](Files &f) { iovec v{const_cast<char *>("xy"), 2}; return ok(::pwritev(f.fd, &v, 1, 0)); }},
        {"copy_file_range to", "write", [](Files &f) { return ok(::copy_file_range(f.outside, nullptr, f.fd, nullptr, 4, 0)); }},
        {"sendfile", "write", [](Files &f) { return ok(::sendfile(f.fd, f.outside, nullptr, 4)); }},
        {"fwrite", "write", [](Files &f) { return std::fwrite("xy", 1, 2, f.stream) == 2; }},
        {"fputs", "write", [](Files &f) { return std::fputs("xy", f.stream) != EOF; }},
        {"fputc", "write", [](Files &f) { return std::fputc('x', f.stream) != EOF; }},
        {"fprintf", "write", [](Files &f) { return std::fprintf(f.stream, "%d", 42) == 2; }},
        {"fflush", "write", [](Files &f) { return std::fflush(f.stream) == 0; }},
        {"fseek", "write", [](Files &f) { return std::fseek(f.stream, 0, SEEK_SET) == 0; }},
        {"fclose", "write", [](Files &f) { FILE *s = std::exchange(f.stream, nullptr); return std::fclose(s) == 0; }},
        {"fsync", "sync", [](Files &f) { return ::fsync(f.fd) == 0; }},
        {"fdatasync", "sync", [](Files &f) { return ::fdatasync(f.fd) == 0; }},
        {"fsync of the folder", "sync", [](Files &f) { return ::fsync(f.dir) == 0; }},
        {"sync_file_range", "sync", [](Files &f) { return ::sync_file_range(f.fd, 0, 0, SYNC_FILE_RANGE_WRITE) == 0; }},
        {"syncfs", "sync", [](Files &f) { return ::syncfs(f.fd) == 0; }},
        {"rename", "rename", [](Files &f) { return ::rename(f.file.c_str(), f.other.c_str()) == 0; }},
        {"renameat", "rename", [](Files &f) { return ::renameat(f.dir, "f", f.dir, "g") == 0; }},
        {"link", "rename", [](Files &f) { return ::link(f.file.c_str(), f.other.c_str()) == 0; }},
        {"truncate", "truncate", [](Files &f) { return ::truncate(f.file.c_str(), 2) == 0; }},
        {"ftruncate", "truncate", [](Files &f) { return ::ftruncate(f.fd, 2) == 0; }},
        {"unlink", "remove", [](Files &f) { return ::unlink(f.file.c_str()) == 0; }},
        {"unlinkat", "remove", [](Files &f) { return ::unlinkat(f.dir, "f", 0) == 0; }},
        {"remove", "remove", [](Files &f) { return std::remove(f.file.c_str()) == 0; }},
        {"posix_fallocate", "alloc",
         [](Files &f) {
             // posix_fallocate does not set errno, yet the test compares errno with EIO, so the
             // result is copied there.
             const int error = ::posix_fallocate(f.fd, 0, 4096);
             errno = error; // it returns its error
             return error == 0;
         }},
        {"fallocate", "alloc", [](Files &f) { return ::fallocate(f.fd, 0, 0, 4096) == 0; }},
        {"chmod", "chmod", [](Files &f) { return ::chmod(f.file.c_str(), 0600) == 0; }},
        {"fchmod", "chmod", [](Files &f) { return ::fchmod(f.fd, 0600) == 0; }},
        {"fchmodat", "chmod", [](Files &f) { return ::fchmodat(f.dir, "f", 0600, 0) == 0; }},
        {"fchown", "chown", [](Files &f) { return ::fchown(f.fd, ::geteuid(), static_cast<gid_t>(-1)) == 0; }},
        {"fchownat", "chown", [](Files &f) { return ::fchownat(f.dir, "f", ::geteuid(), static_cast<gid_t>(-1), 0) == 0; }},
        {"mkdir", "mkdir", [](Files &f) { return ::mkdir((f.folder + "/d").c_str(), 0700) == 0; }},
        {"mkdirat", "mkdir", [](Files &f) { return ::mkdirat(f.dir, "d", 0700) == 0; }},
        {"statvfs", "statfs", [](Files &f) { struct statvfs s; return ::statvfs(f.folder.c_str(), &s) == 0; }},
        {"fstatvfs", "statfs", [](Files &f) { struct statvfs s; return ::fstatvfs(f.fd, &s) == 0; }},
        {"statfs", "statfs", [](Files &f) { struct statfs s; return ::statfs(f.file.c_str(), &s) == 0; }},
        {"fstatfs", "statfs", [](Files &f) { struct statfs s; return ::fstatfs(f.dir, &s) == 0; }},
    };
    return calls;
}

} // namespace

// Runs every row twice with the same fault armed on "watched": once on files in that folder, where
// the call must fail, and once on files in "other", where it must work. The second round also
// proves that the row itself is sound, so a failure in the first comes from the fault.
TEST(FileFaults, EveryCallOnAWatchedFileIsCountedAndFailedAndNoneElsewhere)
{
    TempDir root;
    for (const Call &c : Calls()) {
        SCOPED_TRACE(c.what);
        for (const bool watched : {true, false}) {
            // Declared outside the armed block, so that its setup and its clean-up both run
            // without faults.
            Files files(root.path(), watched ? "watched" : "other");
            bool done = false;
            int error = 0;
            std::vector<FileFaults::Operation> counted;
            {
                Armed armed(root.path() + "/watched", "eio", 1);
                // Clears an error left by the setup, which could otherwise pass for the call's
                // own.
                errno = 0;
                done = c.call(files);
                // Taken before Counted(), which may change errno.
                error = errno;
                counted = FileFaults::Counted();
            }
            if (!watched) {
                EXPECT_TRUE(done) << "elsewhere the call goes through";
                EXPECT_TRUE(counted.empty()) << "elsewhere nothing is counted";
                continue;
            }
            EXPECT_FALSE(done) << "the call fails";
            EXPECT_EQ(error, EIO);
            // An assertion and not an expectation, because the next line reads counted[0].
            ASSERT_EQ(counted.size(), 1u) << "one call counted";
            EXPECT_STREQ(counted[0].kind, c.kind);
        }
    }
}

// Each case makes one short write and then a one-byte write that must find the disk full. Ten
// bytes are halved to five, so "ABCDE" lands over "01234" and the file starts "ABCDE56789". One
// byte cannot be halved: Shorter gives 0 and the call fails at once.
TEST(FileFaults, AShortWriteMovesHalfAndTheDiskIsFullAfterIt)
{
    struct Case {
        const char *what;
        std::function<ssize_t(Files &)> write; // writes "ABCDEFGHIJ" (or the stream's "abc") at the start
        ssize_t returned;                     // what the short write answers
        const char *after;                    // the file's start afterwards
    };
    const Case cases[] = {
        {"write", [](Files &f) { return ::write(f.fd, "ABCDEFGHIJ", 10); }, 5, "ABCDE56789"},
        {"pwrite", [](Files &f) { return ::pwrite(f.fd, "ABCDEFGHIJ", 10, 0); }, 5, "ABCDE56789"},
        {"writev",
         [](Files &f) {
             // The five bytes moved end inside the second buffer: all of "ABC" and then "DE". This
             // checks that the cut is made on the total and not on single buffers.
             iovec v[2] = {{const_cast<char *>("ABC"), 3}, {const_cast<char *>("DEFGHIJ"), 7}};
             return ::writev(f.fd, v, 2);
         },
         5, "ABCDE56789"},
        {"one byte", [](Files &f) { return ::write(f.fd, "A", 1); }, -1, "0123456789"},
        // The stream takes half into its buffer; the rest never reaches the full disk.
        {"fwrite", [](Files &f) { return ssize_t(std::fwrite("ABCDEFGHIJ", 1, 10, f.stream)); }, 5, "0123456789"},
        // The stream's three waiting bytes "abc": one reaches the disk.
        {"fflush", [](Files &f) { return std::fflush(f.stream) == 0 ? ssize_t(0) : ssize_t(-1); }, -1, "a123456789"},
    };
    TempDir root;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Files files(root.path(), "watched");
        ssize_t first = 0, next = 0;
        int nextError = 0;
        {
            Armed armed(files.folder, "short", 1);
            first = c.write(files);
            // Offset 12 lies past the ten bytes compared below, and pwrite ignores the shared file
            // offset that the first write may have moved.
            next = ::pwrite(files.fd, "Z", 1, 12);
            nextError = errno;
            EXPECT_TRUE(FileFaults::Injected());
        }
        EXPECT_EQ(first, c.returned);
        EXPECT_EQ(next, -1) << "the disk is full after the short write";
        EXPECT_EQ(nextError, ENOSPC);
        // Read while files still lives: its destructor closes the stream, which would flush the
        // bytes of the fwrite case ("abcABCDE") into the file and change the result.
        EXPECT_EQ(fixture::read(files.file).substr(0, 10), c.after);
    }
}

// In "enospc" mode a free-space question still succeeds but reports no room, and a read is let
// through even when it is the chosen call.
TEST(FileFaults, AFullDiskAnswersNothingFreeAndRefusesNoRead)
{
    TempDir root;
    Files files(root.path(), "watched");
    struct statvfs s {};
    char b[4];
    {
        Armed armed(files.folder, "enospc", 1);
        ASSERT_EQ(::statvfs(files.folder.c_str(), &s), 0);
    }
    EXPECT_EQ(s.f_bavail, 0u);
    {
        // Armed afresh so that the read is counted call number 1, the one the fault is set for.
        // Injected() staying false shows that it was passed over.
        Armed armed(files.folder, "enospc", 1);
        EXPECT_EQ(::read(files.fd, b, 4), 4);
        EXPECT_FALSE(FileFaults::Injected());
    }
}

// ---- power cut ----

namespace {

// Writes without any sync, so after a power cut nothing of it may remain unless the steps sync it.
// An abort also ends the child by a signal; the progress file checked by the parent tells it from
// the intended death.
void put(const std::string &path, const std::string &content)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0 || ::write(fd, content.data(), content.size()) != static_cast<ssize_t>(content.size()))
        std::abort();
    ::close(fd);
}

// Works for a file and for a folder, since fsync accepts a read-only descriptor and a folder
// cannot be opened for writing. Syncing a file keeps its content; syncing the folder keeps its
// names.
void syncPath(const std::string &path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0)
        std::abort();
    ::close(fd);
}

struct PowerCase {
    const char *what;
    const char *mode;
    std::function<void(const std::string &)> steps; // in the folder that holds "a" and "b"
    // Compared as a whole, so a leftover such as "t" or "n" fails the case just as a wrong content
    // does.
    std::map<std::string, std::string> after;      // the folder's files and contents after the cut
};

const std::map<std::string, std::string> kBefore = {{"a", "old a"}, {"b", "old b"}};

// Takes the map by value, so kBefore stays as it is. A null content removes the name, while ""
// adds an empty file: with(kBefore, "n", "") has three entries.
std::map<std::string, std::string> with(std::map<std::string, std::string> files, const std::string &name,
                                        const char *content)
{
    if (content)
        files[name] = content;
    else
        files.erase(name);
    return files;
}

// Parent and child run the same program and build the same table, so an index is enough to name a
// case. The last case kills without a power cut: the system lives on, and the unsynced write is
// still there.
const std::vector<PowerCase> &PowerCases()
{
    static const std::vector<PowerCase> cases = {
        {"an unsynced write", "power", [](const std::string &w) { put(w + "/a", "new"); }, kBefore},
        {"a synced write", "power",
         [](const std::string &w) {
             put(w + "/a", "new");
             syncPath(w + "/a");
         },
         with(kBefore, "a", "new")},
        {"a write whose range was only started", "power",
         [](const std::string &w) {
             // SYNC_FILE_RANGE_WRITE starts the writing without waiting for it, so it makes
             // nothing durable. The cut must undo the O_TRUNC as well, bringing back "old a".
             const int fd = ::open((w + "/a").c_str(), O_WRONLY | O_TRUNC);
             if (::write(fd, "new", 3) != 3 || ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE) != 0)
                 std::abort();
             ::close(fd);
         },
         kBefore},
        {"a synchronous write", "power",
         [](const std::string &w) {
             // With O_SYNC the write is durable when it returns, so no fsync follows.
             const int fd = ::open((w + "/a").c_str(), O_WRONLY | O_TRUNC | O_SYNC);
             if (::write(fd, "new", 3) != 3)
                 std::abort();
             ::close(fd);
         },
         with(kBefore, "a", "new")},
        {"a synced file in an unsynced folder", "power",
         [](const std::string &w) {
             // The content is durable but the name is not, so the file is gone after the cut.
             put(w + "/n", "n");
             syncPath(w + "/n");
         },
         kBefore},
        {"an unsynced file in a synced folder", "power",
         [](const std::string &w) {
             // The reverse: the name survives and the content does not, which leaves an empty
             // file.
             put(w + "/n", "n");
             syncPath(w);
         },
         with(kBefore, "n", "")},
        {"a synced file in a synced folder", "power",
         [](const std::string &w) {
             put(w + "/n", "n");
             syncPath(w + "/n");
             syncPath(w);
         },
         with(kBefore, "n", "n")},
        {"an unsynced rename", "power", [](const std::string &w) { ::rename((w + "/a").c_str(), (w + "/c").c_str()); },
         kBefore},
        {"a synced rename", "power",
         [](const std::string &w) {
             ::rename((w + "/a").c_str(), (w + "/c").c_str());
             // One sync of the folder settles both halves of the rename: "a" is gone and "c" is
             // there.
             syncPath(w);
         },
         with(with(kBefore, "a", nullptr), "c", "old a")},
        {"a synced file renamed over another, the folder unsynced", "power",
         [](const std::string &w) {
             // Without a sync of the folder the rename is undone, and "t" disappears too because
             // its name was never made durable.
             put(w + "/t", "new");
             syncPath(w + "/t");
             ::rename((w + "/t").c_str(), (w + "/a").c_str());
         },
         kBefore},
        {"a synced file renamed over another, the folder synced", "power",
         [](const std::string &w) {
             // Both syncs matter: the first keeps the content, the second the new name. Leaving
             // out the second gives the case above.
             put(w + "/t", "new");
             syncPath(w + "/t");
             ::rename((w + "/t").c_str(), (w + "/a").c_str());
             syncPath(w);
         },
         with(kBefore, "a", "new")},
        {"an unsynced remove", "power", [](const std::string &w) { ::unlink((w + "/b").c_str()); }, kBefore},
        {"a synced remove", "power",
         [](const std::string &w) {
             ::unlink((w + "/b").c_str());
             syncPath(w);
         },
         with(kBefore, "b", nullptr)},
        {"an unsynced write, killed", "kill", [](const std::string &w) { put(w + "/a", "new"); },
         with(kBefore, "a", "new")},
    };
    return cases;
}

// The calls of the steps come first; the cut comes at the first of the free-space questions after.
constexpr int kCutAt = 40;

// Runs in the child process. The steps make fewer than 40 counted calls, and each statvfs adds
// one, so the loop is sure to reach the 40th: after 6 calls by the steps, the 34th question is the
// cut. The steps are thus complete when it comes.
void CutsThePower()
{
    const PowerCase &c = PowerCases().at(static_cast<size_t>(qEnvironmentVariableIntValue("QUORVEL_POWER_CASE")));
    const std::string folder = qEnvironmentVariable("QUORVEL_FAULT_DIRS").toStdString();
    FileFaults::Arm();
    c.steps(folder);
    ASSERT_LT(FileFaults::Counted().size(), static_cast<size_t>(kCutAt)) << "the steps end before the cut";
    for (int i = 0; i < kCutAt; ++i) {
        struct statvfs s;
        ::statvfs(folder.c_str(), &s);
    }
    ADD_FAILURE() << "the process lives on after the cut";
}
// Runs at program start for its effect alone. The name must match the one the test passes to
// ChildProcessArgument.
[[maybe_unused]] const bool cutRegistered = RegisterChildProcess("CutsThePower", CutsThePower);

// Looks at one level and reads each entry as a file, which suits cases that make no subfolders.
std::map<std::string, std::string> filesOf(const std::string &folder)
{
    std::map<std::string, std::string> files;
    for (const auto &entry : fs::directory_iterator(folder))
        files[entry.path().filename().string()] = fixture::read(entry.path().string());
    return files;
}

} // namespace

// Each case needs a child because the cut ends the process that meets it. The parent prepares the
// folder, lets the child die and then inspects what is left.
TEST(FileFaults, APowerCutKeepsWhatWasSyncedAndDropsTheRest)
{
    for (size_t i = 0; i < PowerCases().size(); ++i) {
        const PowerCase &c = PowerCases()[i];
        SCOPED_TRACE(c.what);
        TempDir root;
        const std::string folder = root.file("w");
        fs::create_directories(folder);
        // Lies beside the watched folder, so the progress file is not among the files compared.
        fs::create_directories(root.file("out"));
        for (const auto &[name, content] : kBefore)
            fixture::write(folder + "/" + name, content);
        // The settings go to the child's environment alone, so the parent's own calls stay free of
        // faults.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QUORVEL_FAULT_ROOT", QString::fromStdString(root.path()));
        env.insert("QUORVEL_FAULT_DIRS", QString::fromStdString(folder));
        env.insert("QUORVEL_FAULT_MODE", c.mode);
        env.insert("QUORVEL_FAULT_AT", QString::number(kCutAt));
        env.insert("QUORVEL_POWER_CASE", QString::number(i));
        QProcess child;
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), {ChildProcessArgument("CutsThePower")});
        ASSERT_TRUE(child.waitForFinished(60000));
        // CrashExit means death by a signal. A child that outlives the loop exits normally, and
        // its merged output then explains the failure.
        EXPECT_EQ(child.exitStatus(), QProcess::CrashExit) << child.readAll().toStdString();
        // A power cut leaves two lines, a plain kill just the last one.
        EXPECT_EQ(fixture::read(root.file("out/progress")),
                  std::string(c.mode) == "power" ? "power-cut\nharness-kill\n" : "harness-kill\n")
            << "the harness says the death is its own";
        EXPECT_EQ(filesOf(folder), c.after);
    }
}
