#pragma once
// Chunk-level reading and writing of RIFF files over any QIODevice (a file or a memory buffer).
//
// Reading: Descend enters a chunk at the current position, or searches from there for a chunk of
// a given id (or a RIFF/LIST chunk of a given form type) without leaving the parent chunk; the
// position is then at the chunk's data (after the form type of a RIFF/LIST chunk). Ascend leaves
// a chunk: the position moves past its data and its pad byte. A chunk whose declared extent runs
// past its parent or past the end of the file is never followed: a search stops there, Ascend
// refuses to move past the end of the file, and DataAvailable tells how much of the data is
// really present.
//
// Writing: CreateChunk writes a chunk head at the current position (with its form type for RIFF
// and LIST); Ascend on a created chunk writes its size (the bytes from its data start to the
// current position) and a pad byte when the size is odd. Positions are 64-bit; a chunk or a write
// that would make a size above 0xFFFFFFFF is refused, never wrapped.
#include <cstdint>

class QIODevice;

inline constexpr uint32_t FourCC(char c0, char c1, char c2, char c3)
{
    return static_cast<uint32_t>(static_cast<uint8_t>(c0)) | (static_cast<uint32_t>(static_cast<uint8_t>(c1)) << 8) |
           (static_cast<uint32_t>(static_cast<uint8_t>(c2)) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(c3)) << 24);
}

inline constexpr uint32_t RiffId = FourCC('R', 'I', 'F', 'F');
inline constexpr uint32_t ListId = FourCC('L', 'I', 'S', 'T');

struct RiffChunk {
    uint32_t Id = 0;
    uint32_t Size = 0;       // the size field: data bytes (for RIFF/LIST including the form type)
    uint32_t FormType = 0;   // RIFF/LIST only
    int64_t DataOffset = 0;  // file offset of the data (for RIFF/LIST: of the form type)
    bool Created = false;    // made by CreateChunk: Ascend writes its size
};

enum class RiffStatus { Ok, ChunkNotFound, CannotRead, CannotWrite, CannotSeek, TooLarge };

class RiffFile {
public:
    enum class Find { Here, Chunk, Riff, List };
    static constexpr int64_t MaxChunkSize = 0xFFFFFFFFLL;

    explicit RiffFile(QIODevice &device); // not owned; opened by the caller

    // Find::Here enters the chunk at the current position; Find::Chunk searches for chunk.Id,
    // Find::Riff / Find::List for a RIFF / LIST chunk whose form type is chunk.FormType. The search
    // starts at the current position and stays inside parent (when given) and the file.
    RiffStatus Descend(RiffChunk &chunk, const RiffChunk *parent, Find how);
    RiffStatus Ascend(RiffChunk &chunk);
    // chunk.Id (and, with form, chunk.FormType) set by the caller.
    RiffStatus CreateChunk(RiffChunk &chunk, bool form = false);

    // The data bytes of a chunk that the file really holds: its size, cut at the end of the file.
    int64_t DataAvailable(const RiffChunk &chunk) const;

    // Byte access at the current position; -1 on an error (a write past the size limit included).
    int64_t Read(void *data, int64_t size);
    int64_t Write(const void *data, int64_t size);
    // origin 0 from the start, 1 from the current position, 2 from the end; the new position or -1.
    int64_t Seek(int64_t offset, int origin);
    int64_t Position() const;
    int64_t FileSize() const;
    bool Flush();

private:
    bool ReadHead(int64_t at, uint32_t &id, uint32_t &size);

    QIODevice &FDevice;
    int64_t FLimitBase = -1; // data start of the outermost created chunk: sizes are counted from it
};
