#pragma once
// The three working files that hold a document's notes beside its audio: the Strings part (four
// CR LF lines: course, lecture day number, subject, lecturer, in the ANSI code page) and the
// Digest and Notes parts (rich text). Plain file work, no window.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

struct TNotePartNames {
    std::string Strings, Digest, Notes;
};

// From the base name "<folder>~$mvkiv.rtf": "<stem>_Strings_<n><ext>" and so on.
TNotePartNames NotePartNames(const std::string &baseName, int index);

// The header fields as stored (texts already in the ANSI code page).
struct TStringsPart {
    std::string Course, Subject, Lecturer;
    std::optional<int32_t> LectureDate; // nothing when the date line is not a decimal number
};

std::string StringsPartBytes(const std::string &course, int32_t lectureDate, const std::string &subject,
                             const std::string &lecturer);
// The fields of a Strings part (lines end in CR LF, LF or CR); nothing for fewer than four lines.
// A part of more lines keeps what it can (StringsPartLines).
std::optional<TStringsPart> ParseStringsPart(const std::string &bytes);

// Reads a whole file; nothing when it does not exist or cannot be read (error, when given, then
// receives the system's reason: ENOENT for a missing file).
std::optional<std::string> ReadPartFile(const std::string &path, int *error = nullptr);

// Writes the part file at path unless it already holds bytes: to a temporary file beside it, forced
// to the disk and renamed over it, so that a failed write keeps the last good copy (the autosave
// runs every 30 seconds while a field is active, mostly with nothing changed). False, with errno
// set, when it could not be written.
bool WriteChangedPart(const std::string &path, const std::string &bytes);

// True when the part files (Strings, Digest, Notes; an empty name or a missing file holds
// nothing) hold something typed: a header field with text, or a note with a character or a
// picture. The date alone is only the day the document was begun. A part that cannot be read as
// what it should be counts as typed.
bool NotesHoldText(const std::array<std::string, 3> &parts);

// The summed sizes of the part files that exist (0 when none does).
int64_t NotesSize(const TNotePartNames &names);
