#pragma once
// Folders held open by descriptor for the one door of the program's own files (OwnFiles).
#include <dirent.h>
#include <memory>
#include <string>
#include <sys/stat.h>

namespace OwnFiles {

// A folder held open by descriptor, for as long as a session works in it. While it is held, every
// call of this unit (and Stat, OpenFolder, FolderFd) on a name in the folder of the path it was
// taken by goes relative to that descriptor: the folder is never found again by its path, so a
// path that now leads elsewhere (the folder renamed away and a link or another folder put under
// its name) changes nothing these calls do. Files the user names elsewhere go by their paths.
class HeldFolder {
public:
    HeldFolder() = default;
    ~HeldFolder();
    HeldFolder(HeldFolder &&other) noexcept;
    HeldFolder &operator=(HeldFolder &&other) noexcept;
    HeldFolder(const HeldFolder &) = delete;
    HeldFolder &operator=(const HeldFolder &) = delete;
    // Opens the folder at path (links on the way followed: it is the folder chosen now) and holds
    // it, releasing any held before. False (errno set) when it is no folder that can be opened.
    bool Take(const std::string &path);
    // Ends the hold: the path leads to wherever it leads again.
    void Release();
    bool Holds() const { return static_cast<bool>(FEntry); }
    // The descriptor of the folder (owned by the hold); -1 when none is held.
    int Fd() const;
    // The path it was taken by, without a closing "/"; empty when none is held.
    const std::string &Path() const;
    // True when the path it was taken by still leads to the folder held (same device and inode).
    bool LeadsHere() const;

    struct Entry;

private:
    std::shared_ptr<Entry> FEntry;
};

// stat(2) (follow) or lstat(2) of path, relative to the held folder when its folder is held (a
// held folder's own path: that folder).
int Stat(const std::string &path, struct stat *st, bool follow = true);
// A new descriptor (close on exec) on the folder at path: the held folder when it is held, else
// the folder the path leads to now. -1 with errno on failure.
int FolderFd(const std::string &folder);
// Lists the folder at path as opendir(3) does, the held folder when it is held.
DIR *OpenFolder(const std::string &folder);

} // namespace OwnFiles
