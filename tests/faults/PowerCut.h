#pragma once
// A power cut over the watched folders, as a storage engine's crash tests model one: what was not
// made durable is gone after the cut.
//  - At Start, each watched folder's entries (name -> file) and each file's content count as
//    durable.
//  - fsync or fdatasync of a file makes its content (and mode) as it is now durable; so does every
//    write on a descriptor opened with O_SYNC or O_DSYNC (the whole file, then). sync_file_range
//    makes nothing durable.
//  - fsync of a folder's descriptor makes its entries as they are now durable: a create, rename,
//    link or remove in the folder counts only once that fsync followed.
//  - syncfs and sync make everything durable.
//  - A file made after Start (a create where nothing was, O_TMPFILE) starts with no durable content,
//    so one never synced is found empty at a name a synced folder gives it.
// At the cut every watched folder is rewritten to its durable image: entries it did not hold are
// removed, and each durable name holds its file's durable content (a file of several durable names
// gets one copy each). Subfolders are kept or removed as entries; what lies inside them is not
// followed. Only the folders' own files are modelled, one file system, the descriptors' view of it.
#include <string>
#include <vector>

namespace PowerCut {

// Takes the folders as they are now for durable.
void Start(const std::vector<std::string> &folders);
void Stop();
bool Started();

// A file was made after Start under this descriptor: its durable content is empty.
void Created(int fd);
// fd (a file or a watched folder) was synced: what it holds now is durable.
void Synced(int fd);
// Everything is durable now.
void SyncedAll();

// Rewrites the watched folders to their durable image. The caller stops the process right after.
void Cut();

} // namespace PowerCut
