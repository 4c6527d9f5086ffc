#pragma once
// Working files whose work is filed elsewhere (a recovered lecture file, files kept under names
// of their own, the saved document) are removed under a mark: before the first of them goes, a
// small file beside them says that they are spent, what became of them and which files they are
// (by inode). A removal cut off part-way (killed, the power lost, a remove refused) leaves the
// mark with the rest, and the next look at the folder finishes the removal and tells again what
// the mark says, instead of filing what is left as new work. Folders end in "/".
#include <optional>
#include <string>

namespace WorkingFiles {

inline constexpr const char *SpentName = "~$mvkiv.spt";

struct TSpentNote {
    int Outcome = 0;    // the caller's own code of what became of the files
    std::string Target; // the file that holds their work now (empty: none)
    std::string Text;   // what the user is told of it
};

// Marks the working files of folder spent (the mark made durable first, where the disk lets it),
// removes them, makes their removal last, then removes the mark. True when none stays; otherwise
// the mark stays with them, and failure names the first that stayed and why.
bool RemoveSpent(const std::string &folder, const TSpentNote &note, std::string *failure = nullptr);

// The note of the mark in folder when every working file there is one it marked: a removal cut
// off part-way, for RemoveSpent to finish. nullopt when there is no mark; a mark that cannot be
// read, or that names other files than those there, is removed (it says nothing of them).
std::optional<TSpentNote> FindSpent(const std::string &folder);
// Removes the mark of folder, whose note no longer holds (the file it names is gone).
void ForgetSpent(const std::string &folder);

} // namespace WorkingFiles
