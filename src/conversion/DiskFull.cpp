#include "conversion/DiskFull.h"

#include "base/SysUtils.h"
#include "platform/Files.h"

namespace {
// A write that failed with less than this left was refused for want of room: writers write in
// pieces up to this size, and a full disk keeps a few blocks for its own use.
constexpr int64_t FullBelow = 1 << 20;
} // namespace

bool DiskIsFull(const std::string &path, int64_t needed)
{
    const int64_t free = Files::FreeSpace(path);
    return free >= 0 && (free < FullBelow || free < needed);
}

std::string DiskFullNote(const std::string &path, int64_t needed)
{
    if (!DiskIsFull(path, needed))
        return {};
    std::string folder = ExtractFilePath(path);
    if (folder.empty())
        folder = path;
    return "The disk is full: no space is left in " + folder + ".";
}

std::string WithDiskFullNote(const std::string &text, const std::string &path, int64_t needed)
{
    const std::string note = DiskFullNote(path, needed);
    if (note.empty() || text.find(note) != std::string::npos)
        return text;
    return text.empty() ? note : text + "\r\n" + note;
}
