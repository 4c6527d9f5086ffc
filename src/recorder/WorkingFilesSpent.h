#pragma once
// Working files whose work is filed elsewhere (a recovered lecture file, files kept under names
// of their own, the saved document) are removed under a mark: before the first of them goes, a
// small file beside them says that they are spent, what became of them and which files they are
// (by inode). A removal cut off part-way (killed, the power lost, a remove refused) leaves the
// mark with the rest, and the next look at the folder finishes the removal and tells again what
// the mark says, instead of filing what is left as new work. Folders end in "/".
#include <map>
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
// failure names the first file that stayed (or the folder, when its files could not be told) and
// why, and marked says whether the mark stays with them, for the next look at the folder to finish
// their removal: false when no mark could be left (a folder whose files cannot be told, a mark
// the disk refused), and the files that stayed are then looked at again as any left files are.
//
// While the removal runs the mark holds the files by their names: a power cut may bring a removed
// file back as a new file under its old name, and that is still a spent one. Once the removal
// stops short, the mark holds the files that stayed by their identity (inode) instead, so that
// files a later command makes under the same names are never taken for spent ones.
bool RemoveSpent(const std::string &folder, const TSpentNote &note, std::string *failure = nullptr,
                 bool *marked = nullptr);

// Marks, ahead of a change that puts new working files in place of the folder's present ones,
// both spent: those there now and, by name, the files placed names (a working file's name in
// folder -> the path of the file that will be renamed there). The mark is durable when this
// returns true; failure then says nothing. Until ForgetSpent, a change cut off part-way (killed,
// the power lost) leaves only files the next look at the folder removes: it must be one whose
// every file is kept elsewhere (a lecture file being opened, a document given up).
bool MarkSpentForPlacing(const std::string &folder, const std::map<std::string, std::string> &placed,
                         std::string *failure = nullptr);

// The note of the mark in folder when every working file there is one it marked: a removal cut
// off part-way, for RemoveSpent to finish. nullopt when there is no mark; a mark that cannot be
// read, or that names other files than those there, is removed (it says nothing of them).
std::optional<TSpentNote> FindSpent(const std::string &folder);
// Removes the mark of folder, whose note no longer holds (the file it names is gone, or the
// change it covered is complete), and makes that last. A mark that cannot be removed is emptied,
// which says nothing of any file. False (failure naming the mark and why) when neither could be
// done.
bool ForgetSpent(const std::string &folder, std::string *failure = nullptr);

} // namespace WorkingFiles
