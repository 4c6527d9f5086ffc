#include "platform/FolderAccess.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <grp.h>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace FolderAccess {

bool IsPrivateGroup(gid_t gid)
{
    const passwd *user = ::getpwuid(::geteuid());
    if (!user || user->pw_gid != gid)
        return false;
    const std::string name = user->pw_name;
    const group *own = ::getgrgid(gid);
    if (!own || name != own->gr_name)
        return false;
    for (char **member = own->gr_mem; *member; ++member)
        if (name != *member)
            return false;
    return true;
}

namespace {

// The kernel's form of an access-control list in the extended attribute "system.posix_acl_access":
// a 32-bit version (2), then entries of a 16-bit tag, 16-bit permissions and a 32-bit id, all
// little-endian.
constexpr uint32_t kAclVersion = 2;
constexpr uint16_t kUserObj = 0x01, kUser = 0x02, kGroupObj = 0x04, kGroup = 0x08, kMask = 0x10, kOther = 0x20;
constexpr size_t kHeaderSize = 4, kEntrySize = 8;

struct TAclEntry {
    uint16_t Tag;
    uint16_t Perm; // 4 read, 2 write, 1 search
    uint32_t Id;
};

uint32_t le(const unsigned char *p, size_t n)
{
    uint32_t value = 0;
    for (size_t i = n; i-- > 0;)
        value = (value << 8) | p[i];
    return value;
}

// The entries of fd's access-control list: empty when it has none beyond its mode bits; nothing
// (false) when a list is there that cannot be read.
bool readAcl(int fd, std::vector<TAclEntry> &entries)
{
    entries.clear();
    std::vector<unsigned char> data(kHeaderSize + 32 * kEntrySize);
    for (;;) {
        const ssize_t got = ::fgetxattr(fd, "system.posix_acl_access", data.data(), data.size());
        if (got >= 0) {
            data.resize(static_cast<size_t>(got));
            break;
        }
        if (errno == ENODATA || errno == ENOTSUP)
            return true;
        if (errno != ERANGE || data.size() > (1u << 20))
            return false;
        data.resize(data.size() * 4);
    }
    if (data.size() < kHeaderSize || (data.size() - kHeaderSize) % kEntrySize != 0 || le(data.data(), 4) != kAclVersion)
        return false;
    for (size_t at = kHeaderSize; at < data.size(); at += kEntrySize)
        entries.push_back({static_cast<uint16_t>(le(&data[at], 2)), static_cast<uint16_t>(le(&data[at + 2], 2)), le(&data[at + 4], 4)});
    return true;
}

// True when the access-control list of fd (a folder with st's owner and group) lets a user other
// than this one, or a group other than this user's private group, do what `rights` names.
bool aclGrantsOthers(int fd, const struct stat &st, uint16_t rights)
{
    std::vector<TAclEntry> entries;
    if (!readAcl(fd, entries))
        return true; // a list that cannot be read may grant anything
    uint16_t mask = 7;
    for (const TAclEntry &e : entries)
        if (e.Tag == kMask)
            mask = e.Perm;
    for (const TAclEntry &e : entries) {
        switch (e.Tag) {
        case kUser:
            if (e.Id != ::geteuid() && (e.Perm & mask & rights) != 0)
                return true;
            break;
        case kGroup:
            if ((e.Perm & mask & rights) != 0 && !IsPrivateGroup(e.Id))
                return true;
            break;
        case kGroupObj:
            if ((e.Perm & mask & rights) != 0 && !IsPrivateGroup(st.st_gid))
                return true;
            break;
        case kOther:
            if ((e.Perm & rights) != 0)
                return true;
            break;
        case kUserObj:
        case kMask:
            break;
        default:
            return true; // an entry of a kind not known here
        }
    }
    return false;
}

bool ownFolder(int fd, struct stat &st)
{
    return fd >= 0 && ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
}

} // namespace

bool OwnedAlone(int fd)
{
    struct stat st {};
    if (!ownFolder(fd, st) || (st.st_mode & S_IWOTH) != 0)
        return false;
    if ((st.st_mode & S_IWGRP) != 0 && !IsPrivateGroup(st.st_gid))
        return false;
    return !aclGrantsOthers(fd, st, 2);
}

bool Private(int fd)
{
    struct stat st {};
    return ownFolder(fd, st) && (st.st_mode & 077) == 0 && !aclGrantsOthers(fd, st, 7);
}

} // namespace FolderAccess
