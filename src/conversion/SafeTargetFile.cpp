#include "conversion/SafeTargetFile.h"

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
    bool ok = FFile.flush();
    const int fd = FFile.handle();
    struct stat old {};
    const bool replacing = ::stat(FTarget.c_str(), &old) == 0;
    if (mode == 0 && replacing)
        mode = old.st_mode & 07777;
    if (mode != 0)
        ok = ok && ::fchmod(fd, mode) == 0;
    // A file that takes the place of another is on the disk before the old one goes, so that a
    // crash cannot leave the user with neither.
    if (replacing)
        ok = ok && OwnFiles::Sync(fd) == 0;
    FFile.close();
    ok = ok && OwnFiles::Rename(FTempName, FTarget);
    if (!ok)
        return false;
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
