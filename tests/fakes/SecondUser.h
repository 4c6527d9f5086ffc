#pragma once
// A second user on the same machine, for tests of folders several users share: what it does runs
// in a child process that is that user when the test runs as root (as itself otherwise, which is
// enough where the file system only sees what was done, not who did it). And an access-control
// list that lets a named user write a folder, as `setfacl -m u:<uid>:rwx` sets it.
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <functional>
#include <grp.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace secondUser {

constexpr uid_t Uid = 65534;

inline bool IsRoot() { return ::geteuid() == 0; }

// Runs action in a child process as the second user (when root); true when it returned true.
inline bool Run(const std::function<bool()> &action)
{
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0) {
        if (IsRoot() && (::setgroups(0, nullptr) != 0 || ::setresgid(Uid, Uid, Uid) != 0 || ::setresuid(Uid, Uid, Uid) != 0))
            ::_exit(2);
        ::_exit(action() ? 0 : 1);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Gives the folder the access-control list of its mode bits plus an entry letting the user (or,
// group true, the group) uid read, write and search it; the mask lets all of that through. 0 or
// the errno (ENOTSUP: a file system without access-control lists).
inline int GrantWrite(const std::string &folder, uint32_t uid, bool group = false, uint16_t mask = 7)
{
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0)
        return errno;
    const auto bits = [&](int shift) { return static_cast<uint16_t>((st.st_mode >> shift) & 7); };
    struct Entry {
        uint16_t tag, perm;
        uint32_t id;
    };
    // Entries in the order the kernel wants them: owner, named users, group, named groups, mask, others.
    const Entry named{static_cast<uint16_t>(group ? 0x08 : 0x02), 7, uid};
    const Entry groupObj{0x04, bits(3), ~0u};
    const Entry entries[] = {{0x01, bits(6), ~0u}, group ? groupObj : named, group ? named : groupObj, {0x10, mask, ~0u},
                             {0x20, bits(0), ~0u}};
    unsigned char data[4 + sizeof entries];
    const uint32_t version = 2;
    std::memcpy(data, &version, 4); // the test machines are little-endian, as the attribute is
    std::memcpy(data + 4, entries, sizeof entries);
    return ::setxattr(folder.c_str(), "system.posix_acl_access", data, sizeof data, 0) == 0 ? 0 : errno;
}

} // namespace secondUser
