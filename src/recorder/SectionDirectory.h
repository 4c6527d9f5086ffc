#pragma once
// The section directory of a document: the marker, the format word and one 140-byte entry per
// section. It sits at the end of the PCM working cassette, alone in the Ogg footer file, or at
// the end of the audio part of a lecture file. Everything here works on bytes and streams and
// needs no window.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class TStream;

inline constexpr uint32_t DIRECTORY_MAGIC = 0xFEFEFEFEu;
inline constexpr int32_t DELETED_SECTION = 0xFFFF;
inline constexpr uint32_t TITLE_END_MARK = 0xFCFCFCFCu;
inline constexpr int64_t DIRECTORY_SCAN_LIMIT = 70000;
inline constexpr int64_t DIRECTORY_SCAN_LIMIT_LONG = 74000;
inline constexpr int DIRECTORY_HEADER_SIZE = 8;
inline constexpr int SECTION_ENTRY_SIZE = 140;
inline constexpr int SECTION_TITLE_SIZE = 128;
// The most entries a directory may hold and still be found by the normal scan.
inline constexpr int MAX_FINDABLE_SECTIONS = 499;
// The most entries the program puts in a directory: a new section is refused beyond it.
inline constexpr int MAX_SECTIONS = MAX_FINDABLE_SECTIONS;
// How far back a directory is read when it is not within the first window: the deepest
// directory a document can hold (a marker, a word and an entry for each number 1..0xFFFE), so
// that a directory of more entries than the window holds, as earlier versions wrote, is found.
inline constexpr int64_t DIRECTORY_SCAN_LIMIT_DEEPEST = DIRECTORY_HEADER_SIZE + int64_t(SECTION_ENTRY_SIZE) * (DELETED_SECTION - 1);

// One directory entry as stored (little-endian on disk).
struct TSectionEntry {
    int32_t Number = 0;
    uint32_t Start = 0;
    uint32_t End = 0;
    char Title[SECTION_TITLE_SIZE] = {};
};
static_assert(sizeof(TSectionEntry) == SECTION_ENTRY_SIZE, "a directory entry is 140 bytes");

// Entry bytes <-> entry.
TSectionEntry DecodeSectionEntry(const uint8_t *bytes);
void EncodeSectionEntry(const TSectionEntry &entry, uint8_t *bytes);
// A live entry: number 1..0xFFFE. Irregular: neither live nor DELETED_SECTION.
inline bool IsLiveSection(int32_t number) { return number >= 1 && number < DELETED_SECTION; }
inline bool IsIrregularSection(int32_t number) { return number != DELETED_SECTION && !IsLiveSection(number); }

// ---- format word ----
inline constexpr uint32_t OGG_FORMAT_BASE = 0xF00000u;
// The five sample rates a directory may carry.
bool IsAcceptedSampleRate(uint32_t rate);
uint32_t MakePcmFormatWord(int channels, int bits, uint32_t rate);
uint32_t MakeOggFormatWord(int quality, uint32_t rate);
// True when bits 16..23 mark an Ogg Vorbis directory (240 or more).
inline bool IsOggFormatWord(uint32_t word) { return ((word >> 16) & 0xFF) >= 240; }

struct TFormatInfo {
    uint32_t SampleRate = 0;   // bits 0..15
    int Channels = 1;          // 2 when bits 24..27 are 2, else 1
    int Bits = 8;              // 16, 24 or 32 when so, else 8
    bool Ogg = false;
    int OggQuality = 0;        // bits 16..23 - 240 when 0..10, else the given default
    bool RateAccepted = false; // one of the five accepted rates
};
TFormatInfo DecodeFormatWord(uint32_t word, int defaultOggQuality);

// ---- titles ----
// The 128-byte title of a section: the text, CR, blanks, and 0xFC at bytes 124..127 where they
// are padding. A text longer than 127 bytes is cut.
std::string MakeSectionTitle(const std::string &text);
// "<c1>dd.mm.yyyy|<c2>hh:nn:ss" for a day number (days since 1899-12-30 with the time of day).
std::string DefaultTitleText(const std::string &colour1, const std::string &colour2, double dateTime);
// The title text before its CR (all 128 bytes when there is none).
std::string TitleText(const char *title, size_t size = SECTION_TITLE_SIZE);
// The name the user gave: the text after the last "%" when the text holds exactly three "%".
std::string SectionNameOf(const std::string &titleText);
// The ticker's texts are UTF-8: they join the document's file name (in the file system's
// encoding) and section titles (in the title code page, turned into UTF-8 here).
// The ticker item of a document: its name after the colour code and "|"; a "|" in the name (which
// would split the item) shows as a blank.
std::string DocumentTickerItem(const std::string &colour, const std::string &name);
// The ticker text of a section: the document's ticker item, "(Section: n)|" after colour 3, and
// the title text.
std::string SectionTickerText(const std::string &docText, const std::string &colour3, int32_t number,
                              const std::string &titleText);

// ---- finding the directory ----
// Looks backwards for the directory marker in the bytes [end - limit - 4, end) of a stream, by
// reading that tail once. A marker counts only where a whole number of entries follows it up to
// end, so marker-like bytes inside titles or audio are passed over. With requireAcceptedRate the
// word after the marker must also carry an accepted rate (PCM or Ogg form). Returns the marker's
// offset, or -1; a failed read raises EReadError with the file and the system's reason. The stream
// position is left unspecified.
int64_t FindDirectoryMagic(TStream &stream, int64_t end, int64_t limit = DIRECTORY_SCAN_LIMIT,
                           bool requireAcceptedRate = true);

// ---- the directory as a whole ----
class SectionDirectory {
public:
    uint32_t FormatWord = 0;
    std::vector<TSectionEntry> Entries;

    // Parses a directory from its bytes (marker, word, entries); nullopt when the marker is
    // missing or the length is not 8 + 140 * n.
    static std::optional<SectionDirectory> Parse(const uint8_t *bytes, size_t size);
    // Parses the whole bytes of an Ogg footer file (marker at the start); a torn last entry is
    // left out.
    static std::optional<SectionDirectory> ParseFooter(const uint8_t *bytes, size_t size);
    // Reads the directory that ends at `end` of the stream, found by FindDirectoryMagic within
    // limit, or else as far back as DIRECTORY_SCAN_LIMIT_DEEPEST (a directory of more entries,
    // as earlier versions wrote). On success position receives the marker's offset.
    static std::optional<SectionDirectory> ReadFrom(TStream &stream, int64_t end, int64_t limit,
                                                    int64_t *position = nullptr);
    std::string Bytes() const;

    // The section count: the number of the last live entry in directory order (0 when none).
    int SectionCount() const;
    // Index of the first live entry, -1 when none.
    int FirstLiveIndex() const;
    // Index of the entry with that number, -1 when none.
    int IndexOfNumber(int32_t number) const;
    bool HasIrregularEntry() const;
    // True when every entry other than an irregular one satisfies Start <= End <= limit.
    bool RangesWithin(int64_t limit) const;
};

// ---- the Ogg footer file ----
// Writes (or updates) the Start and End of a section's entry in a footer file. When the file has
// no marker it is recreated with the marker and missingWord. A new entry gets defaultTitle.
// Raises the stream errors on failure.
void WriteFooterFileEntry(const std::string &footerFile, int32_t number, int64_t start, int64_t end,
                          uint32_t missingWord, const std::string &defaultTitle);
// Looks up a section in a footer file; false when the file, the marker or the entry is missing.
bool ReadFooterFileEntry(const std::string &footerFile, int32_t number, int64_t &start, int64_t &end);
