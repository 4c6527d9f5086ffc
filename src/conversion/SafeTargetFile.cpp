#include "conversion/SafeTargetFile.h"

#include "base/Classes.h"
#include "base/SysUtils.h"
#include "platform/Files.h"
#include "platform/OwnFiles.h"
#include "platform/PartialFiles.h"

#include <QRandomGenerator>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

bool TSafeTargetFile::Open()
{
    Discard();
    FCommitted = false;
    if (!Files::MayReplace(FTarget))
        return false;
    const std::string folder = ExtractFilePath(FTarget);
    // Partial files that writes killed earlier left in this folder go; this one is locked while
    // it is written, so that no later clean-up takes it.
    PartialFiles::RemoveStale(folder.empty() ? std::string("./") : folder);
    const std::string base = (folder.empty() ? std::string("./") : folder) + "." + ExtractFileName(FTarget) + ".";
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = base + std::to_string(QRandomGenerator::global()->generate()) + ".part";
        const int fd = OwnFiles::CreateNew(name, 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return false;
        }
        ::flock(fd, LOCK_EX | LOCK_NB);
        if (!FFile.open(fd, QIODevice::ReadWrite | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
            ::close(fd);
            OwnFiles::Remove(name);
            return false;
        }
        FTempName = name;
        return true;
    }
    return false;
}

bool TSafeTargetFile::Commit(mode_t mode)
{
    if (FTempName.empty() || !FFile.isOpen())
        return false;
    // The first call that fails gives the reason left in errno.
    int error = 0;
    const auto step = [&error](bool done) {
        if (!done && error == 0)
            error = errno != 0 ? errno : EIO;
        return done;
    };
    errno = 0;
    bool ok = step(FFile.flush());
    const int fd = FFile.handle();
    struct stat old {};
    const bool replacing = ::stat(FTarget.c_str(), &old) == 0;
    if (mode == 0 && replacing)
        mode = old.st_mode & 07777;
    if (mode != 0)
        ok = ok && step(::fchmod(fd, mode) == 0);
    // The file is on the disk before it takes the target's name: a crash then leaves the old
    // file or the whole new one under that name, never an empty or partial one.
    ok = ok && step(OwnFiles::Sync(fd) == 0 || errno == EINVAL);
    FFile.close();
    ok = ok && step(OwnFiles::Rename(FTempName, FTarget));
    if (!ok) {
        errno = error;
        return false;
    }
    // The new name lasts once the folder is on the disk.
    OwnFiles::SyncFolder(ExtractFilePath(FTarget));
    FCommitted = true;
    FTempName.clear();
    return true;
}

void TSafeTargetFile::Discard()
{
    if (FFile.isOpen())
        FFile.close();
    if (!FTempName.empty() && !FCommitted)
        OwnFiles::Remove(FTempName);
    FTempName.clear();
}

bool CommitPartialFile(const std::string &part, const std::string &target)
{
    const int fd = OpenFileByMode(part, fmOpenRead);
    if (fd < 0)
        return false;
    const bool synced = OwnFiles::Sync(fd) == 0 || errno == EINVAL;
    const int error = errno;
    ::close(fd);
    if (!synced) {
        errno = error;
        return false;
    }
    if (!OwnFiles::Rename(part, target))
        return false;
    OwnFiles::SyncFolder(ExtractFilePath(target));
    return true;
}
