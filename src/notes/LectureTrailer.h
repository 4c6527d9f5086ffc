#pragma once
// Reading the text parts of a lecture file on disk: where its trailer says the Strings, Digest
// and Notes parts lie, and the bytes of one part. The trailer and the section directory are found
// by the recorder's readers; this adds what review and printing need on top: the offsets as the
// composition walks them, the name of the section that goes with them, and limits that keep a
// damaged or crafted file from asking for more than a notes part can hold.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class TStream;
class TStringList;

// The most bytes one text part may hold for review and printing (a notes part of this size is
// far beyond anything typed; larger claims come from damaged or crafted files).
inline constexpr int64_t MAX_LECTURE_PART_SIZE = 64 * 1024 * 1024;

enum class TTrailerRead {
    trFound,      // the trailer was found and its offsets lie within the file
    trNoTrailer,  // no trailer marker at the end: not a lecture file, nothing to compose
    trDamaged,    // a trailer marker whose offsets lie outside the file or out of order
    trTooLarge,   // a text part larger than MAX_LECTURE_PART_SIZE
    trUnreadable, // the file could not be opened or read
};

// The message a reader result gives the user; empty for trFound and trNoTrailer.
std::string TrailerReadMessage(TTrailerRead result);

// The parts of a lecture file, read from its trailer.
struct TLectureTrailer {
    // Strings, Digest and Notes offsets, then the trailer position (the end of the Notes part).
    std::vector<int64_t> Offsets;
    // One section name per group of three offsets: the name the user gave section 1, or empty.
    std::vector<std::string> Names;
};

// Finds the trailer of the stream. trFound fills trailer; every other result leaves it empty.
TTrailerRead ReadLectureTrailer(TStream &stream, TLectureTrailer &trailer);
// The same for a file, with the offsets as decimal texts and the names as lists (cleared first).
TTrailerRead ReadLectureTrailer(const std::string &fileName, TStringList &names, TStringList &offsets);

// The bytes [start, end) of the stream, cut at the end of the stream; empty when end is not above
// start. Nothing when the range holds more than MAX_LECTURE_PART_SIZE bytes or cannot be read.
std::optional<std::string> ExtractLecturePart(TStream &stream, int64_t start, int64_t end);
// The same for a file and decimal offsets (as ReadLectureTrailer gives them); nothing also when an
// offset is no decimal number or the file cannot be opened.
std::optional<std::string> ExtractLecturePart(const std::string &fileName, const std::string &start,
                                              const std::string &end);
