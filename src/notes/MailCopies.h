#pragma once
// The private copies handed to the mail client (partial forms of a lecture, attachments under
// short names). The client may read an attachment long after the hand-over has returned, so a
// copy stays for as long as the program that made it runs; each run keeps its copies in a
// subfolder of its own, named by process id and start time, beside a lock file the run holds
// until it ends. What a run that has ended left behind is removed at the next start.
#include <string>

namespace MailCopies {

// "mail" in the user's private cache folder ($XDG_CACHE_HOME/Quorvel/mail, normally
// ~/.cache/Quorvel/mail): on disk, never in the memory-backed runtime folder.
std::string DefaultFolder();

// This run's own subfolder of folder (private), made together with its lock on first use; the
// lock is held until the process ends. Empty when it cannot be made.
std::string SessionFolder(const std::string &folder);

// Removes from folder the subfolders of runs that have ended (their lock is free or gone);
// those of running programs, this one's included, stay. Returns how many were removed.
int RemoveStale(const std::string &folder);

} // namespace MailCopies
