#pragma once
// Partial files: a file being written beside its target under a name of the program's own, which
// takes the target's place once complete. A writer holds a lock on its partial file for as long
// as it writes; a partial file nobody holds a lock on was left by a run that was killed while
// writing, and is removed the next time something is saved into its folder.
#include <string>

namespace PartialFiles {

// True for the names the program gives its partial files: "~$~<16 hexadecimal digits>.<name>.kiv.tmp"
// (a lecture file being saved; SaveName), ".<name>.<number>.part" and ".~<name>.part" (an
// exported or converted file). A name people give their files ("~$my-notes.kiv.tmp") is none.
bool IsPartialName(const std::string &name);

// A free name beside target for the partial file of its save, of the shape above.
std::string SaveName(const std::string &target);

// Held by the writer of a partial file while it writes. The file is created when missing (it
// keeps its contents otherwise, so a writer may open it again by name afterwards); the lock is
// not held when something not this user's own file lies under the name (OwnFiles::Take). The
// writer takes a free name first (OwnFiles::FreeName).
class Lock {
public:
    explicit Lock(const std::string &path);
    ~Lock();
    Lock(const Lock &) = delete;
    Lock &operator=(const Lock &) = delete;
    bool Held() const { return FFd >= 0; }

private:
    int FFd = -1;
};

// Removes, in folder, every partial file of the program's own naming that no writer holds;
// returns how many were removed. Other files, and files of other users, are never touched.
int RemoveStale(const std::string &folder);

} // namespace PartialFiles
