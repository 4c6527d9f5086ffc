#pragma once
// The ID3v2 tag at the start of an MP3 file: a 10-byte header ("ID3", version, flags, a 28-bit
// size in four 7-bit groups) and a list of frames. The extended header and unsynchronisation are
// not interpreted.
#include "conversion/Id3v2Frames.h"

#include <cstddef>
#include <cstdint>
#include <string>

class TStream;

inline constexpr size_t ID3V2_HEADER_SIZE = 10;

class TID3V2Header {
public:
    void Clear();
    // Decodes 10 bytes; Ok() tells whether they were a valid header.
    void Load(const uint8_t *buffer);
    // Reads 10 bytes when size is above 9; otherwise the header is not valid.
    void LoadFromStream(TStream &stream, int64_t size);
    void Save(uint8_t *buffer) const;
    void SaveToStream(TStream &stream) const;
    bool GetFlag(int bit) const;
    void SetFlag(int bit, bool value);
    void SetOk(bool value) { FOk = value; }

    bool Ok() const { return FOk; }
    // Tag size without the 10-byte header.
    uint32_t Size() const { return FSize; }
    void SetSize(uint32_t value) { FSize = value & 0x0FFFFFFF; }
    uint8_t Major() const { return FMajor; }
    uint8_t Revision() const { return FRevision; }
    uint8_t Flags() const { return FFlags; }
    // An ID3v2.4 footer (flag bit 4) repeats the header after the tag.
    bool HasFooter() const { return FMajor >= 4 && GetFlag(4); }

private:
    bool FOk = false;
    uint32_t FSize = 0;
    uint8_t FMajor = 3;
    uint8_t FRevision = 0;
    uint8_t FFlags = 0;
};

class TID3v2Tag {
public:
    // Reads frames from the tag's data (size bytes after the header).
    void Load(const uint8_t *buffer, size_t size);
    // Reads the header and, when it is valid, of a known version and inside size, the frames.
    void LoadFromStream(TStream &stream, int64_t size);
    void LoadFromFile(const std::string &fileName);
    // Writes the frames into a zeroed buffer while each fits; the rest is padding.
    void Save(uint8_t *buffer, size_t size) const;
    // The header, then Size() bytes made by Save.
    void SaveToStream(TStream &stream) const;
    // Puts the tag at the start of the file (created when missing), replacing a tag there.
    void SaveToFile(const std::string &fileName);
    // Removes a valid tag that fits in the file.
    void DeleteFromFile(const std::string &fileName);
    // Moves the stream's content by delta bytes: a positive delta leaves room at the start, a
    // negative one removes the first -delta bytes.
    static void ResizeStream(TStream &stream, int64_t delta);

    // Header and tag data when frames were loaded, otherwise 0.
    int64_t GetSize() const;
    int64_t GetPaddingSize() const;
    // Value is the whole tag size (header included).
    void SetSize(int64_t value);
    // Grows the tag size to a multiple of 1024 above the frames when they no longer fit.
    void UpdateSize();
    void SetOk(bool value);

    bool Ok() const { return FOk; }
    TID3V2Header &Header() { return FTagHeader; }
    const TID3V2Header &Header() const { return FTagHeader; }
    TID3FrameList &Frames() { return FFrames; }
    const TID3FrameList &Frames() const { return FFrames; }

private:
    TID3V2Header FTagHeader;
    TID3FrameList FFrames;
    bool FOk = false;
};
