#pragma once
// Brings the working cassette of a program run that ended unexpectedly (killed, crashed, power
// lost) back into a document: the recording that was running when it ended becomes a section,
// from the journal that the recording kept beside the cassette (an insert goes into its section
// where it was made; one whose journal never reached the disk goes after the last section); audio
// without any directory becomes one section. Nothing of the audio is removed.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct TRecoveryResult {
    bool HoldsAudio = false;     // the cassette now holds at least one live section
    bool RecordingFiled = false; // a recording that was running became a section
    bool Inserted = false;       // it was an insert, and went into its section where it was made
    // It was an insert cut off before where it goes was on the disk: it is a new section after
    // the last one.
    bool FiledAtEnd = false;
    int32_t SectionNumber = 0;   // that section's number
    int32_t SectionCount = 0;
    uint32_t FormatWord = 0;
    // The files could not be put in order (a write failed, the disk is full): nothing of them is
    // filed, and they must stay where they are until a later attempt succeeds.
    bool Failed = false;
    std::string Error; // why, when it failed
    // Files of the folder that hold bytes recovery could make no section of (a stream the Ogg
    // library cannot read): they stay where they are, under their names.
    std::vector<std::string> Unfiled;
    // Files that hold audio beyond the most sections a document may hold (MAX_SECTIONS): they
    // stay where they are, under their names, to be kept under names of their own.
    std::vector<std::string> OverLimit;
    // The journal of the recording did not fit the files (why): nothing it says was done, the
    // files were recovered as if there were none, and the journal lies under JournalKept.
    std::string JournalRefused;
    std::string JournalKept;
};

namespace RecordingRecovery {

// Puts the working cassette of folder in order. title: the 128-byte title a filed recording
// gets; fallbackWord: the format word of a cassette whose directory is gone altogether. The
// journal is removed once its recording is filed; one that does not fit the files (or is no
// journal at all) is moved, untouched, to a free name after keepJournalAs (empty: a name of its
// own in folder), and the files are recovered as if there were none.
TRecoveryResult Recover(const std::string &folder, const std::string &title, uint32_t fallbackWord,
                        const std::string &keepJournalAs = std::string());

// Moves a journal that does not fit the working files to a free name after keepAs, untouched;
// returns that name. Raises EWriteError when it cannot be moved.
std::string SetJournalAside(const std::string &journalFile, const std::string &keepAs);

// True when the cassette's bytes are exactly the audio part of the lecture file (the document
// was saved after its last change, so the leftover holds nothing new).
bool SavedIn(const std::string &cassette, const std::string &lectureFile);

// Puts the working files of a compressed document in folder in order: the recording that was
// running is cut after its last complete page and filed (a new section's file as a new entry, an
// insert spliced into its section where it was made), section files the footer does not know
// become sections after the last, and a footer that is gone is made again. fallbackQuality
// goes into a footer made again. Nothing that holds audio is removed. The footer's sections are
// those whose files exist, numbered 1, 2, ... in its order. A journal that does not fit the files
// is set aside as Recover does.
TRecoveryResult RecoverOgg(const std::string &folder, const std::string &title, int fallbackQuality,
                           const std::string &keepJournalAs = std::string());

// True when the section files of folder hold exactly the streams of the lecture file, section
// by section, and the footer gives them the titles the lecture file gives them (the document was
// saved after its last change).
bool SavedInOgg(const std::string &folder, const std::string &lectureFile);

// Bytes of an Ogg file up to the end of its last complete page (pages whose checksums hold);
// -1 when it cannot be read.
int64_t CompleteOggPagesEnd(const std::string &file);
// Cuts an Ogg file whose writing stopped short after its last complete page and ends its stream
// on the last page where a packet ends; true when what is left holds audio. A disk that will not
// take the end page leaves the stream unended, up to its last whole page.
bool KeepCompleteOggPages(const std::string &file);

// True when the notes part files (Strings, Digest, Notes; one that is missing counts as empty)
// hold exactly the notes of the lecture file.
bool NotesSavedIn(const std::array<std::string, 3> &parts, const std::string &lectureFile);

// A free name for the recovered document: the name itself when nothing is there under it (not
// even a link that leads nowhere), else the name with " (recovered)" before its extension,
// " (recovered 2)", " (recovered 3)", ... when that is taken too.
std::string RecoveredFileName(const std::string &name);

} // namespace RecordingRecovery
