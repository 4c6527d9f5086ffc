#pragma once
// A real, small file system that runs full: a tmpfs of the given size mounted on a temporary
// folder for the life of the object, private to the user as the temporary folder is (a tmpfs is
// open to all by default). Mounting needs the right to do so; Mounted() tells.
#include <string>
#include <sys/mount.h>

#include "TempDir.h"

class SmallDisk {
public:
    explicit SmallDisk(const char *size = "64k")
    {
        FMounted = ::mount("tmpfs", FMountPoint.path().c_str(), "tmpfs", 0, (std::string("mode=0700,size=") + size).c_str()) == 0;
    }
    ~SmallDisk()
    {
        if (FMounted)
            ::umount2(FMountPoint.path().c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    bool Mounted() const { return FMounted; }
    std::string path() const { return FMountPoint.path(); }
    std::string file(const std::string &name) const { return FMountPoint.file(name); }

private:
    TempDir FMountPoint;
    bool FMounted = false;
};
