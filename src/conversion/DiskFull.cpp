#include "conversion/DiskFull.h"

#include "base/SysUtils.h"
#include "platform/Files.h"
#include "platform/OwnFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {
// A write that failed with less than this left was refused for want of room: writers write in
// pieces up to this size, and a full disk keeps a few blocks for its own use.
constexpr int64_t FullBelow = 1 << 20;

std::string FolderOf(const std::string &path)
{
    const std::string folder = ExtractFilePath(path);
    return folder.empty() ? path : folder;
}

// The system's own text follows, as for any other failed write.
std::string FullText(const std::string &folder, int error = ENOSPC)
{
    return "The disk is full: no space is left in " + folder + ". The system says: " + std::strerror(error) + ".";
}

// The errno of creating a file of our own in folder, 0 when that works (the file goes again).
int CreateError(const std::string &folder)
{
    return OwnFiles::CreateError(folder, ".~$write-check-" + std::to_string(::getpid()));
}

// A size as a person reads it: bytes below a kilobyte, else kilobytes or megabytes.
std::string SizeText(int64_t bytes)
{
    if (bytes < 1024)
        return std::to_string(std::max<int64_t>(bytes, 0)) + " bytes";
    if (bytes < 1024 * 1024)
        return std::to_string(bytes / 1024) + " KB";
    const int64_t tenths = bytes * 10 / (1024 * 1024);
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " MB";
}

} // namespace

bool NoRoomLeft(int64_t freeBytes) { return freeBytes >= 0 && freeBytes < FullBelow; }

bool DiskIsFull(const std::string &path, int64_t needed)
{
    const int64_t free = Files::FreeSpace(path);
    return NoRoomLeft(free) || (free >= 0 && free < needed);
}

std::string DiskFullNote(const std::string &path, int64_t needed)
{
    if (!DiskIsFull(path, needed) || CreateError(FolderOf(path)) != 0)
        return {};
    return FullText(FolderOf(path));
}

std::string DiskFullText(const std::string &path) { return FullText(FolderOf(path)); }

std::string NoRoomText(const std::string &path, int64_t freeBytes, int64_t needed)
{
    const std::string folder = FolderOf(path);
    if (freeBytes <= 0)
        return FullText(folder);
    return "There is not enough free space in " + folder + ": " + SizeText(freeBytes) + " free, " + SizeText(needed) +
           " needed. The system says: " + std::strerror(ENOSPC) + ".";
}

std::string WithDiskFullNote(const std::string &text, const std::string &path, int64_t needed)
{
    return WithWriteFailureNote(text, path, 0, needed);
}

std::string WriteFailureNote(const std::string &path, int error, int64_t needed)
{
    const std::string folder = FolderOf(path);
    if (error == 0)
        error = CreateError(folder);
    switch (error) {
    case 0: return DiskIsFull(path, needed) ? FullText(folder) : std::string();
    case ENOSPC:
    case EDQUOT: return FullText(folder, error);
    case EROFS: return "The disk of " + folder + " is read-only: nothing can be written there.";
    case EACCES:
    case EPERM: return "There is no permission to write in " + folder + ".";
    case ENOENT: return "The folder " + folder + " does not exist.";
    default: return "Writing in " + folder + " failed: " + std::strerror(error) + ".";
    }
}

std::string WithWriteFailureNote(const std::string &text, const std::string &path, int error, int64_t needed)
{
    const std::string note = WriteFailureNote(path, error, needed);
    if (note.empty() || text.find(note) != std::string::npos)
        return text;
    return text.empty() ? note : text + "\r\n" + note;
}
