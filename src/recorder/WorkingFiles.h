#pragma once
// The working files of the open document: their names in the working folder, the choice of the
// working folder, carrying the files over to a new folder, and removing them. Folders end in "/".
#include <array>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "platform/HeldFolder.h"

namespace WorkingFiles {

// The start of every name the program gives a file in the working folder: the working files
// below, the staging files of an open ("~$mvopen…"), the rearrange's and the footer's
// replacements ("~$mvrearr…", "~$mvftr.xf"), merged, split, cut and imported audio ("~$mvkiv…"),
// the write probe and the lock file.
inline constexpr const char *NamePrefix = "~$mv";

inline constexpr const char *CassetteName = "~$mvkiv.cas";
inline constexpr const char *FooterName = "~$mvkiv.xf";
inline constexpr const char *RtfBaseName = "~$mvkiv.rtf";
inline constexpr const char *InsertName = "~$mvkiv.ins";
inline constexpr const char *ProbeName = "~$mvkiv.tst";
inline constexpr const char *JournalName = "~$mvkiv.jnl";
// The audio editor's undo files (the bytes of the last cut, or the section file before it) and
// the journal of a cut or undo under way.
inline constexpr const char *EditUndoPcmName = "~$mvkiv.unp";
inline constexpr const char *EditUndoOggName = "~$mvkiv.uno";
inline constexpr const char *EditJournalName = "~$mvkiv.cjn";
// The journal of a cassette directory being written in place (what it replaces).
inline constexpr const char *DirectoryJournalName = "~$mvkiv.djn";
// The lock file of a folder's working files, held by the session that uses them.
inline constexpr const char *LockName = "~$mvkiv.lck";

std::string Cassette(const std::string &folder);
std::string Footer(const std::string &folder);
std::string RtfBase(const std::string &folder);
std::string Insert(const std::string &folder);
// The journal of a running recording, beside the cassette.
std::string Journal(const std::string &folder);
// folder + "~$mvkiv_" + n + ".cas"
std::string SectionFile(const std::string &folder, int n);
// The Strings, Digest and Notes part files made from a notes base name ("...~$mvkiv.rtf"):
// its name without extension + "_Strings" / "_Digest" / "_Notes" + "_" + n + its extension.
std::array<std::string, 3> NotesPartFiles(const std::string &rtfBase, int n = 0);
// Numbers of the section files "~$mvkiv_<n>.cas" present in the folder, ascending. A folder that
// cannot be read gives none; error (when given) gets the errno then, else 0.
std::vector<int> SectionFileNumbers(const std::string &folder, int *error = nullptr);
// The names a section file takes while the sections of a compressed document change in one step
// (WorkingFileMoves): "~$mvren_<n>.cas" for the file that becomes section n, "~$mvdel_<n>.cas" for
// the file of a deleted section n. No section file's name.
std::string RenumberedSectionName(int n);
std::string DeletedSectionName(int n);

// True when path is a regular file of this user itself (no symbolic link, no pipe, nobody
// else's file): the only kind of working file the program reads, recovers or writes.
bool IsOwnFile(const std::string &path);
// True when something that is not such a file lies under a name of the program's working files
// in the folder (a name beginning with NamePrefix: a link, a pipe or another user's file planted
// there): the folder cannot take this session's working files.
bool HoldsForeignFiles(const std::string &folder);
// True when the folder is this user's and nobody else may write in it: not writable by others,
// nor by its group unless that is this user's private group (named as the user, no other member),
// nor by another user or group its access-control list names. Judged on the folder held when it
// is held. The only kind of folder that keeps working files.
bool IsOwnedAlone(const std::string &folder);
// Holds the folder (OwnFiles::HeldFolder) when it is one IsOwnedAlone accepts, judged on the
// descriptor held: what is then written there by its path goes into that folder, wherever the
// path leads later. False (nothing held) otherwise.
bool HoldOwnedAlone(OwnFiles::HeldFolder &held, const std::string &folder);
// The names of this user's own regular files under the program's working-file names in folder
// (NamePrefix, a save's partial file aside), sorted: what a session that died there may have left.
// Only looked at, never opened: used for a folder others may write, where nothing is recovered.
std::vector<std::string> LeftFileNames(const std::string &folder);

// The working files of a folder belong to one session at a time: it holds an advisory lock
// (flock) on the lock file beside them while its document is open. The lock ends with the
// session's process however that ends, so a lock file left by a killed process stops nobody;
// only a lock that a living process holds does. The folder itself is held by descriptor with the
// lock (HoldOwnedAlone): every operation on a name in it goes to the folder taken.
class FolderLock {
public:
    FolderLock() = default;
    ~FolderLock();
    FolderLock(FolderLock &&other) noexcept;
    FolderLock &operator=(FolderLock &&other) noexcept;
    FolderLock(const FolderLock &) = delete;
    FolderLock &operator=(const FolderLock &) = delete;
    // Takes the lock of folder's working files (releasing any held before). False when another
    // session holds it, or when the lock file cannot be made this user's own there.
    bool Take(const std::string &folder);
    // Ends the hold: the lock file goes while it is still held, then the lock.
    void Release();
    // Ends the hold of a folder whose working files stay as they were: the lock file stays, with
    // what the session that left them said there.
    void Leave();
    bool Holds() const { return FFd >= 0; }
    // The folder whose working files are held; empty when none.
    const std::string &Folder() const { return FFolder; }

    // The holder says in the lock file which document its working files belong to (empty: one
    // never named), so that whoever takes them after the holder died knows without asking the
    // settings every session shares. savingAs, when not empty, is a second file the working files
    // are being saved as: what they hold counts as saved when that file holds it. The note is
    // replaced in one step (a new lock file written, forced to disk and locked under a free name,
    // then renamed over the old one), so a crash or a failure leaves the old note or the new one,
    // whole. Written only when it changes; false when it could not be written (the reason in
    // NoteError): the old note then stays, and the next call writes it again.
    bool SetDocument(const std::string &document, const std::string &savingAs = std::string());
    // The errno of the last note that could not be written; 0 when the note says what was asked.
    int NoteError() const { return FNoteError; }
    // What the session that held the lock before this one said there, read when the lock was
    // taken: whether it named its document, and which.
    bool LeftNamedDocument() const { return FLeftNamed; }
    const std::string &LeftDocument() const { return FLeftDocument; }
    // The file that session was saving its working files as (empty: none).
    const std::string &LeftSavingAs() const { return FLeftSavingAs; }
    // The errno of a read of that note that failed (0: it was read): which document the working
    // files belong to is then not known.
    int LeftNoteError() const { return FLeftNoteError; }

private:
    OwnFiles::HeldFolder FHeld;
    int FFd = -1;
    std::string FFolder;
    bool FLeftNamed = false;
    std::string FLeftDocument;
    std::string FLeftSavingAs;
    int FLeftNoteError = 0;
    bool FNamed = false;
    std::string FDocument;
    std::string FSavingAs;
    int FNoteError = 0;
};
// Removes what runs that were killed left under free names (OwnFiles::FreeName) in the folder
// whose lock is held: only this user's own regular files, only under such names. Nothing while
// the lock is not held. Returns how many went.
int RemoveLeftTemporaries(const FolderLock &lock);
// The lock file's text that names a document (and the file it is being saved as, if any), and
// its reading (nullopt: a lock file that names none, as those of earlier versions, or one whose
// writing stopped half-way; savingAs gets the second file, empty when the note names none).
std::string LockNote(const std::string &document, const std::string &savingAs = std::string());
std::optional<std::string> ParseLockNote(const std::string &text, std::string *savingAs = nullptr);

// Working files carry no hidden attribute on this system; their names keep them apart.
void HideFile(const std::string &path);

// What a command says when a working file it reads cannot be read: the file and the reason, which
// is error's text when the call that failed left one (errno), else what (the exception's text).
std::string ReadFailureText(const std::string &path, int error, const std::string &what);
// The same for a working file that cannot be written.
std::string WriteFailureText(const std::string &path, int error, const std::string &what);
// The same for the failure e: the system's reason it carries, else errno's, else its text.
std::string ReadFailureText(const std::string &path, const std::exception &e);
std::string WriteFailureText(const std::string &path, const std::exception &e);
// The text that names a working cassette or footer file that reads but holds no section
// directory: a command on the document's sections cannot know where any section is.
std::string NoDirectoryText(const std::string &path);

// Moves a file; when a plain rename cannot cross file systems, copies it, forces it to disk,
// checks the size and only then removes the original. False when the file is not at `to`
// (the original then stays where it was).
bool MoveFileVerified(const std::string &from, const std::string &to);

// The files of a folder that carry a part of the open document, existing or not: every section
// file found there, the cassette, the footer, the notes parts and base name, the insert file, the
// journal, the audio editor's undo files and what a cut or a footer's replacement leaves.
// error (when given) gets the errno of a folder that cannot be read (a listing of it failed), whose
// section files, under their own names or those a change gives them meanwhile, may then be
// missing from the list; else 0.
std::vector<std::string> DocumentFiles(const std::string &folder, int *error = nullptr);
// Deletes the working files of a folder: every section file found there, the cassette, the
// notes base name, the insert file, the footer and the three notes part files. Failures are
// ignored; every file is tried.
void DeleteAll(const std::string &folder);
// Removes an insert file whose audio is in the cassette now; one that cannot be removed is
// emptied, so that no start after a crash takes its audio for a recording of its own. False when
// it still holds audio.
bool DropSpentInsert(const std::string &path);
// Deletes only the audio working files: section files, cassette and footer.
void DeleteAudio(const std::string &folder);

// Carries the working files of oldFolder over to newFolder. Nothing is removed from the old
// folder until every file is in place in the new one: when any move fails, the files already
// moved are brought back and the result is false.
bool CarryOver(const std::string &oldFolder, const std::string &newFolder);

// The working folder choice.
enum TFolderMode { fmCurrentFolder = 0, fmSystemFolder = 1, fmCustomFolder = 2 };
struct TFolderChoice {
    bool Change = false;          // false: keep the present working folder and its files
    std::string Folder;           // the chosen folder, ending in "/"
    TFolderMode Mode = fmCurrentFolder; // the mode after any fallback
};
// value: the candidate document folder; custom: the custom folder setting; currentFolder: the
// folder of the last document; systemTemp: the system temporary folder. A read-only location
// counts as unusable.
TFolderChoice ChooseFolder(TFolderMode mode, const std::string &value, const std::string &custom,
                           const std::string &currentFolder, const std::string &systemTemp);
// The folder of the "system temporary folder" choice, ending in "/": "Quorvel" in the user's
// cache folder ($XDG_CACHE_HOME, else ~/.cache), private to the user; when that one is not
// private, a new private folder of this run in the system's temporary folder. Empty when no
// private folder can be made at all.
std::string SystemTempFolder();
// A new private folder for the working files of this session alone, inside the folder of the
// "system temporary folder" choice; empty when none can be made. Used when another session holds
// the working files of every folder this one could use.
std::string SessionFolder();
// Removes a folder SessionFolder made, once it is empty.
void RemoveSessionFolder(const std::string &folder);
// The folders SessionFolder made inside parent (ending in "/"), this user's own only.
std::vector<std::string> SessionFolders(const std::string &parent);
// personal + "My Lectures/", created when missing; fallback when it cannot be made.
std::string DefaultDocumentFolder(const std::string &personal, const std::string &fallback);

} // namespace WorkingFiles
