#pragma once
// The lecture file (".kiv"): audio part, Strings, Digest and Notes parts, then a 16-byte trailer
// with the three part offsets. There is no header; the trailer is found by a backward scan.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

class TStream;

inline constexpr uint32_t TRAILER_MAGIC = 0xFAFAFAFAu;
inline constexpr int64_t TRAILER_SCAN_LIMIT = 2000;
inline constexpr int TRAILER_SIZE = 16;
// Offsets are signed 32-bit: a lecture file holds at most this many bytes.
inline constexpr int64_t MAX_LECTURE_FILE_SIZE = 0x7FFFFFFF;

enum TSaveMode { smFull = 0, smAudioOnly = 1, smTextOnly = 2 };

struct TLectureFileTrailer {
    uint32_t Magic = TRAILER_MAGIC;
    uint32_t StringsOffset = 0;
    uint32_t DigestOffset = 0;
    uint32_t NotesOffset = 0;
};

void EncodeTrailer(const TLectureFileTrailer &trailer, uint8_t *bytes);

// Where the parts of a stored lecture file lie.
struct TLectureLayout {
    int64_t FileSize = 0;
    int64_t TrailerStart = 0;
    TLectureFileTrailer Trailer;
    int64_t AudioSize() const { return Trailer.StringsOffset; }
    // True when 0 <= Strings <= Digest <= Notes <= trailer start.
    bool OffsetsInOrder() const;
};

// Scans the last bytes of the stream (positions size - 4 down to size - 2001) for the trailer,
// reading that tail once. The first magic from the end with room for its offsets, and offsets in
// order, is the trailer; other matches are passed over. nullopt when the file has no trailer.
std::optional<TLectureLayout> FindTrailer(TStream &stream);

// Kind of a stored document from its first eight bytes: Ogg Vorbis when they begin "OggS", or
// with the directory marker followed by a word whose bits 16..23 are 240 or more.
bool IsOggDocumentHead(const uint8_t *bytes, int64_t count);

// The four header fields of the Strings part.
struct TLectureStrings {
    std::string Course;
    int64_t LectureDate = 0; // whole day number
    std::string Subject;
    std::string Lecturer;
};
// Text of the Strings part: four CR LF lines.
std::string FormatStringsPart(const TLectureStrings &strings);
// The lines of the Strings part as course, day, subject and lecturer; nothing for fewer than four
// lines. A part with more (a field that held a line break, as earlier versions wrote it) keeps
// what it can: the day is the first line after the course that is a decimal number (the
// second line when none is), the lines before it are the course, the last line the lecturer,
// and the lines between the subject, extra lines joined by blanks.
std::optional<std::array<std::string, 4>> StringsPartLines(const std::string &text);
// Reads the Strings part (through StringsPartLines). Without its lines course, subject and
// lecturer are empty and the date is today; a date line that is not a decimal number gives today.
TLectureStrings ParseStringsPart(const std::string &text, int64_t today);

// The text that tells why path cannot be opened as a lecture file: "Cannot open specified file: "
// and the path, then on a line of its own the reason (a folder, a FIFO or a device, no permission,
// a path too long, a loop of links, or a file that is no lecture file).
std::string CannotOpenLectureText(const std::string &path);
