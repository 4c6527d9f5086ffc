#pragma once
// Joins the working files of a document into a lecture file and splits a lecture file back into
// working files.
//
// Writing never touches the target until the new file is complete: the bytes go to a temporary
// file beside it, which is forced to disk and then renamed into place. Reading checks the
// trailer, the part offsets, the section directory and every section range first, extracts into
// staging files, and only then replaces the previous document's working files. An audio part
// without a usable directory is no reason to refuse the file: it then opens as corrupt, with
// its notes.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "recorder/LectureFile.h"

class IProgress;

// What the writer joins.
struct TContainerSource {
    bool Ogg = false;
    std::string Cassette;                  // PCM: the working cassette
    // Ogg: section files 1..count, in number order. Each must be there and readable, or the
    // write fails; an empty name is a section without a file, written empty.
    std::vector<std::string> SectionFiles;
    // Ogg: the footer file, which must be there and readable, or the write fails; an empty name
    // is none (every section then gets NewEntryTitle).
    std::string Footer;
    uint32_t FormatWord = 0;               // the document's format word (text-only saves)
    std::string NewEntryTitle;             // title text for a section the footer lacks
    std::array<std::string, 3> TextParts;  // Strings, Digest and Notes working files (missing: empty)
};

enum TWriteResult { wrCopied = 0, wrMoved = 1, wrNoRoom = 2, wrFailed = 3, wrReadOnly = 4 };
enum TReadResult { rrDone = 0, rrNoRoom = 1, rrFailed = 2 };

// Room rule: (estimate / 2^20 + 1) <= whole free megabytes.
bool HasRoomFor(int64_t bytes, int64_t freeBytes);
// The free space HasRoomFor asks for bytes: whole megabytes, one more than they take.
int64_t RoomNeededFor(int64_t bytes);

class LectureContainer {
public:
    // Bytes the writer will put into a lecture file of this source and mode.
    static int64_t EstimateSize(const TContainerSource &source, TSaveMode mode);

    // Writes the lecture file. Results: wrCopied; wrMoved when the disk had no room for a copy
    // and the working audio went into the lecture file instead (the PCM cassette renamed into
    // it, or each Ogg section file removed once appended; the working audio is then gone);
    // wrNoRoom when an Ogg section file is larger than the free space, or when a PCM cassette
    // that does not fit lies on another disk than the target (nothing written);
    // wrFailed on any file error (a section file that is not there among them), the previous
    // target and the working audio being left as they were; wrReadOnly when the target is
    // there and this user may not write it (nothing written). The new file keeps the mode,
    // owner and group of the file it replaces where the system allows. On Ogg saves the footer
    // file's entries are rewritten with the absolute offsets of the streams in the saved file.
    static int Write(const TContainerSource &source, const std::string &target, TSaveMode mode,
                     IProgress *progress, std::string *error = nullptr);

    // What a read found.
    struct TReadInfo {
        bool Ogg = false;
        uint32_t FormatWord = 0;
        int SectionsExtracted = 0;
        bool Locked = false; // the directory holds irregular entry numbers
        // False when the audio part holds no directory the scan accepts (missing, a refused
        // rate, or deeper than the scan limit): the parts are extracted all the same and the
        // document then loads as corrupt, keeping its notes.
        bool DirectoryFound = true;
    };
    // Splits a lecture file into the working files of workingFolder (cassette or section files
    // and footer) and into the three text part files. Results: rrDone; rrNoRoom when the working
    // folder cannot take the file (nothing touched); rrFailed when the file is not a regular
    // file, has no sound trailer, a range would read outside it, or a copy fails (nothing
    // touched).
    static int Read(const std::string &path, const std::string &workingFolder,
                    const std::array<std::string, 3> &textParts, IProgress *progress, TReadInfo *info,
                    std::string *error = nullptr);

    // True when path is not there or this user may write it; for the superuser, when any write
    // permission bit is set.
    static bool MayReplace(const std::string &path);

    // Checks a lecture file without extracting it; the same tests Read makes first.
    static bool Validate(const std::string &path, TReadInfo *info, std::string *error = nullptr);

    // True for a regular file. Anything else (a FIFO, a device, a socket) is never opened: an
    // open could block for ever or read without end.
    static bool IsRegularFile(const std::string &path);
    // True when path names something that cannot be opened as a file although it is there, or
    // that the system cannot look up at all: a folder, a device, a loop of symbolic links, a
    // name longer than the system takes, a folder on the way that may not be searched. False
    // for a regular file and for a name where nothing is.
    static bool IsUnopenable(const std::string &path);
};
