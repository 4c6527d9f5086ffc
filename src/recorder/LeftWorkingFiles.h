#pragma once
// What a session that ended without closing its document (killed, crashed, the machine switched
// off) left in a working folder: its recording is filed and the working files become a lecture
// file again, so that no recorded audio is thrown away before the folder is used again.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace LeftWorkingFiles {

struct TContext {
    // The title's colour codes of a filed recording (its text is the time it ended).
    std::string TitleColour1, TitleColour2;
    int OggQuality = 3;          // goes into a compressed footer made again
    uint32_t PcmFormatWord = 0;  // of a cassette whose directory is gone altogether
    // The document the working files belong to, as their session named it (empty: one never
    // named, which gets defaultName).
    std::string Document;
    // A file the session was saving the working files as when it ended (empty: none): when it
    // holds all they hold, they are saved, and nothing is recovered.
    std::string SavingAs;
    // The errno of a read of the lock file's note that failed (0: none; Document and SavingAs
    // then say nothing): which document the files belong to is not known now, so they stay as
    // they are, for a later start that can read it.
    int NoteError = 0;
    std::string DefaultName;
    // Where the lecture file goes when the document's own folder cannot take it.
    std::string DefaultFolder;
    // True when the notes parts (Strings, Digest, Notes; empty: none of this user's own there)
    // hold something typed. Asked only for a document with no saved file to compare them with;
    // unset, any part that is not empty counts.
    std::function<bool(const std::array<std::string, 3> &parts)> NotesHoldText;
};

enum class TOutcome {
    Nothing,   // nothing unsaved there: what was left is gone, the folder is free
    Saved,     // only what the document holds as saved: the working files are gone, nothing was written
    Recovered, // a lecture file holds it now (Target); the working files are gone
    Kept,      // no lecture file could be written: the audio and notes were moved to files of their own
    Left,      // the files could not be put in order or anywhere else: they stay, and the folder must not be used
};

struct TResult {
    TOutcome Outcome = TOutcome::Nothing;
    std::string Target; // the lecture file written
    std::string Text;   // what the user is told
};

// Recovers what folder holds: audio recorded and notes typed since the document was last saved
// (for a compressed document, section names too). The kind of the files comes from what their
// session left (its journal, its document), and audio files of the other kind are kept apart.
// No working file is removed before its audio is in a lecture file that reads back whole, or
// kept under a name of its own. The caller holds the folder's lock; parts that are not this
// user's own regular files are never read. A lecture file written is readable by no more users
// than the document, and by this user only in a folder others may write.
// In a folder other users may write (WorkingFiles::IsOwnedAlone false), nothing is recovered:
// what lies there under working files' names may be anyone's, so it is never read, emptied,
// moved or removed. The result is Left, with the text of SharedFolderText when files lie there.
TResult Recover(const std::string &folder, const TContext &context);

// What the user is told of the files names (WorkingFiles::LeftFileNames) in folder, a folder
// other users may write; empty when there are none.
std::string SharedFolderText(const std::string &folder, const std::vector<std::string> &names);

} // namespace LeftWorkingFiles
