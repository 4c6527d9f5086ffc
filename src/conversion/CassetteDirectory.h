#pragma once
// The cassette directories as the converter reads and writes them. An MDC directory (version 0)
// has 32-bit entries; an MCC directory (versions 1 and 2) has 64-bit entries, and version 2 keeps
// the sample rate in its own word after the format word. Both run from the marker to the end of
// the file. Section titles are 128 bytes of 8-bit text.
#include "base/SysUtils.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class TStream;
struct TConverterReport;

namespace Cassette {
inline constexpr uint32_t DIRECTORY_MAGIC = 0xFEFEFEFEu;
// How far before the end of a file the converter looks for the marker.
inline constexpr int64_t DIRECTORY_SCAN_LIMIT_LONG = 74000;
inline constexpr uint32_t DELETED_SECTION = 0xFFFF;
inline constexpr size_t TITLE_SIZE = 128;
inline constexpr size_t ENTRY_SIZE_32 = 4 + 4 + 4 + TITLE_SIZE;   // 140
inline constexpr size_t ENTRY_SIZE_64 = 4 + 8 + 8 + TITLE_SIZE;   // 148
// Colour 0x800000 of the three fields of a title the converter writes.
inline constexpr const char *TITLE_COLOUR = "8388608%";
} // namespace Cassette

struct TCassetteEntry {
    uint32_t Number = 0;
    int64_t Start = 0;
    int64_t End = 0;
    std::string Title;   // 128 bytes as stored

    // Numbered 1 .. 0xFFFE.
    bool Valid() const { return Number != 0 && Number < Cassette::DELETED_SECTION; }
};

struct TCassetteDirectory {
    int64_t MarkerPos = -1;        // offset of the marker: where the audio ends
    int64_t FileEnd = 0;           // size of the file when it was read
    std::vector<uint8_t> Bytes;    // marker to end of file, as stored
    uint32_t FormatWord = 0;
    int Version = 0;               // bits 28-31 of the format word
    int Channels = 1;              // 2 when bits 24-27 say 2, else 1
    int Bits = 8;                  // 16 when bits 16-23 say 16, else 8
    uint32_t SampleRate = 0;       // bits 0-15, or the word after it in version 2

    std::vector<TCassetteEntry> Entries;

    // The number of valid entries (what a new section's number follows).
    int ValidCount() const;
    // Decodes a directory from its bytes (marker first); nullopt without a marker or format word.
    // A torn entry at the end is left out.
    static std::optional<TCassetteDirectory> Parse(const uint8_t *bytes, size_t size);
    // Finds and reads the directory at the end of a stream.
    static std::optional<TCassetteDirectory> Read(TStream &stream);
};

// Looks for the marker from size - 4 back, one byte at a time, down to size - 74001, reading the
// tail once; returns the offset of the last marker in the file's tail, or -1.
int64_t FindCassetteMarker(TStream &stream, int64_t size);

// Opens an existing cassette target of an import and reads its directory. On failure fills
// failure: open failure "197", no marker "198" (the file is corrupt).
std::optional<TCassetteDirectory> ReadImportTarget(const std::string &fileName, TConverterReport &failure);

// The 128-byte title of an imported section, made at the given local time:
// "8388608%dd.mm.yyyy|8388608%hh:nn:ss|8388608%" + name + CR, padded with blanks, where padding
// at positions 125-128 is 0xFC instead. A name too long for the field is cut so that the CR stays.
std::string MakeConverterTitle(const std::string &ansiName, TDateTime now);

// The name of an imported section: the source's ID3v1 title when it is to be used and not empty,
// else the source's file name without folder and extension, in the title code page and cleaned as a
// typed name is.
std::string ImportedSectionName(bool titleFromTag, const std::string &tagTitle, const std::string &sourceFile);
