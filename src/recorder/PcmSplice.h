#pragma once
// The steps of splicing new audio into an uncompressed cassette, shared by the stop of an insert
// recording and by the recovery of one that a crash interrupted: the tail after the insertion
// point moves up in place, once, in large chunks from the end, and the directory entries follow.
// Every step can be taken up again after a crash from the count of bytes already moved.
#include <cstdint>
#include <functional>
#include <vector>

class TFileStream;

namespace PcmSplice {

inline constexpr int64_t Chunk = 4 << 20;

// Moves the tail [p, p + tail) of the cassette up by distance bytes, starting after the moved
// bytes (counted from the end) that an earlier run already moved. After each chunk onChunk gets
// the bytes moved so far. The cassette must already be long enough.
void MoveTail(TFileStream &cassette, int64_t p, int64_t tail, int64_t distance, int64_t moved, int64_t chunk,
              const std::function<void(int64_t moved, int64_t chunk)> &onChunk);
// Undoes MoveTail after moved bytes: the moved part comes back down to where it was.
void MoveTailBack(TFileStream &cassette, int64_t p, int64_t tail, int64_t distance, int64_t moved, int64_t chunk);
// Copies count bytes of a file to the cassette at position at.
void CopyIn(const char *file, TFileStream &cassette, int64_t at, int64_t count, int64_t chunk);

// The directory (marker onwards) after inserted bytes went in at p of section current: that
// entry grows, every other entry starting at or after p moves up. Returns the receiving entry's
// offset in the directory, or -1 when the section has no entry.
int64_t ShiftDirectory(std::vector<uint8_t> &directory, int32_t current, int64_t p, int64_t inserted);

} // namespace PcmSplice
