#pragma once
// What sessions that died left for one document, wherever they kept its working files. A session
// works beside its document, in a custom folder, in the documents folder, or, when another session
// held the folder it chose, in the private cache folder or a folder of its own there; the lock
// file beside the working files names the document they belong to. Opening a document looks in
// every such folder, so that a dead session's recording of it is recovered before the document is
// used again, not at some later start.
#include <functional>
#include <set>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

#include "recorder/LeftWorkingFiles.h"
#include "recorder/WorkingFiles.h"

namespace DocumentLeftFiles {

// The folders a session may have kept document's working files in, each once and ending in "/":
// the document's own folder, and the folder of the file itself when the document's name is a
// symbolic link into another folder (a session that opened the file there worked beside it), then
// others (the custom folder, the documents folder; empty ones are left out), then cacheFolder and
// the session folders inside it.
std::vector<std::string> Folders(const std::string &document, const std::vector<std::string> &others,
                                 const std::string &cacheFolder);

// True when a lock file's note names document: the same path, or the same file under another one.
bool NamesDocument(const std::string &noted, const std::string &document);

// Recovers what the working files of one folder hold, with that folder's lock taken.
using TRecover = std::function<LeftWorkingFiles::TOutcome(const WorkingFiles::FolderLock &lock)>;

// Looks in each of folders except held (the folder this session holds itself) and hands to recover
// the working files of every one whose lock file is there, is held by no living session, and names
// document (or the file they were being saved as); a folder other users may write, and one where something else than this user's own
// file lies under a working file's name, is left alone, and so is one whose lock file names another document or none. Afterwards,
// files that stay keep their lock file, with what their session said there; otherwise the lock
// file goes, and a session folder with it once it is empty. Returns the outcome of each folder
// recovered, in the order of folders.
std::vector<LeftWorkingFiles::TOutcome> Recover(const std::string &document, const std::vector<std::string> &folders,
                                                const std::string &held, const TRecover &recover);

// The folders of folders that other users may write (WorkingFiles::IsOwnedAlone false) and that
// hold files of this user under working files' names, each once: Recover never looks into them,
// and what lies there is only named to the user.
std::vector<std::string> SharedFoldersWithLeftFiles(const std::vector<std::string> &folders);

// The folders among folders where a session that died left working files under a lock file that
// has a second name (a hard link someone made to it): no session may take them, so they wait
// there as they were left until the user sees to it. Each folder once, in the order of folders.
std::vector<std::string> Untakeable(const std::vector<std::string> &folders);

// A set of folders by device and inode: one folder under two names is one. A session keeps in one
// the folders whose left working files could not be recovered (they stay as they were, with their
// lock file), so that it takes none of them for its own working files.
class FolderSet {
public:
    void Add(const std::string &folder);
    bool Holds(const std::string &folder) const;
    void Clear() { FFolders.clear(); }

private:
    std::set<std::pair<dev_t, ino_t>> FFolders;
};

} // namespace DocumentLeftFiles
