#pragma once
// What a session that ended without closing its document (killed, crashed, the machine switched
// off) left in a working folder: its recording is filed and the working files become a lecture
// file again, so that no recorded audio is thrown away before the folder is used again.
#include <cstdint>
#include <string>

namespace LeftWorkingFiles {

struct TContext {
    // The title's colour codes of a filed recording (its text is the time it ended).
    std::string TitleColour1, TitleColour2;
    int OggQuality = 3;          // goes into a compressed footer made again
    uint32_t PcmFormatWord = 0;  // of a cassette whose directory is gone altogether
    // The document the working files belong to, as their session named it (empty: one never
    // named, which gets defaultName).
    std::string Document;
    std::string DefaultName;
    // Where the lecture file goes when the document's own folder cannot take it.
    std::string DefaultFolder;
};

enum class TOutcome {
    Nothing,   // no audio there: the folder is free
    Saved,     // only what the document holds as saved: the folder is free, nothing was written
    Recovered, // a lecture file holds it now (Target); the working files are gone
    Kept,      // no lecture file could be written: the audio was moved to files of its own
    Left,      // the audio could not be put anywhere else: the folder must not be used
};

struct TResult {
    TOutcome Outcome = TOutcome::Nothing;
    std::string Target; // the lecture file written
    std::string Text;   // what the user is told
};

// Recovers what folder holds. The caller holds the folder's lock; parts that are not this user's
// own regular files are never read. A lecture file written in a folder others may write is
// readable by this user only.
TResult Recover(const std::string &folder, const TContext &context);

} // namespace LeftWorkingFiles
