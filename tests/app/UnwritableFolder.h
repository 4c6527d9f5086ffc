#pragma once
// A folder that refuses new files, or a file that cannot be replaced, for the tests of writes that
// must fail.
#include <cerrno>
#include <fcntl.h>
#include <linux/fs.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

// Makes a folder refuse new files, even to root: the immutable attribute where the file system
// and the process allow it, otherwise no write permission. Undone when it goes. Given a file, the
// attribute alone: the file cannot be replaced or removed.
class UnwritableFolder {
public:
    explicit UnwritableFolder(const std::string &folder) : FFolder(folder)
    {
        FImmutable = setImmutable(true);
        if (!FImmutable)
            ::chmod(folder.c_str(), 0500);
    }
    ~UnwritableFolder()
    {
        if (FImmutable)
            setImmutable(false);
        else
            ::chmod(FFolder.c_str(), 0700);
    }
    UnwritableFolder(const UnwritableFolder &) = delete;
    UnwritableFolder &operator=(const UnwritableFolder &) = delete;
    bool Unwritable() const { return FImmutable || ::access(FFolder.c_str(), W_OK) != 0; }
    // What making a file there fails with.
    int Error() const { return FImmutable ? EPERM : EACCES; }

private:
    bool setImmutable(bool on) const
    {
        const int fd = ::open(FFolder.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        int flags = 0;
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        ::close(fd);
        return done;
    }
    std::string FFolder;
    bool FImmutable = false;
};
