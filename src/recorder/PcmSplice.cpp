/*
 * Byte-level steps that make room in an open cassette for inserted audio, fill it and adjust the
 * directory to match. The tail goes up first, then the new audio can be written at the freed
 * place; the way back restores a partly moved tail. Both directions count progress in bytes from
 * the end of the tail, so a stored count is enough to take up either one. The functions keep no
 * state of their own.
 */
#include "recorder/PcmSplice.h"

#include "base/Classes.h"
#include "recorder/ByteOrder.h"
#include "recorder/SectionDirectory.h"

#include <algorithm>

namespace PcmSplice {

void MoveTail(TFileStream &cassette, int64_t p, int64_t tail, int64_t distance, int64_t moved, int64_t chunk,
              const std::function<void(int64_t, int64_t)> &onChunk)
{
    std::vector<uint8_t> buffer(static_cast<size_t>(std::max<int64_t>(1, std::min(chunk, tail))));
    while (moved < tail) {
        const int64_t n = std::min<int64_t>(static_cast<int64_t>(buffer.size()), tail - moved);
        // Working from the end keeps unread bytes from being overwritten. With p 100, tail 10,
        // distance 4 and chunk 4, the reads start at 106, 102 and 100, and the last one is 2
        // bytes.
        const int64_t from = p + tail - moved - n;
        cassette.SetPosition(from);
        cassette.ReadBuffer(buffer.data(), n);
        cassette.SetPosition(from + distance);
        cassette.WriteBuffer(buffer.data(), n);
        moved += n;
        if (onChunk)
            onChunk(moved, n);
    }
}

void MoveTailBack(TFileStream &cassette, int64_t p, int64_t tail, int64_t distance, int64_t moved, int64_t chunk)
{
    std::vector<uint8_t> buffer(static_cast<size_t>(std::max<int64_t>(1, std::min(chunk, std::max<int64_t>(1, moved)))));
    // Coming down, the order is reversed: the lowest moved byte goes first, because a write may
    // cover the source of bytes further up.
    for (int64_t at = tail - moved; at < tail;) {
        const int64_t n = std::min<int64_t>(static_cast<int64_t>(buffer.size()), tail - at);
        cassette.SetPosition(p + at + distance);
        cassette.ReadBuffer(buffer.data(), n);
        cassette.SetPosition(p + at);
        cassette.WriteBuffer(buffer.data(), n);
        at += n;
    }
}

void CopyIn(const char *file, TFileStream &cassette, int64_t at, int64_t count, int64_t chunk)
{
    TFileStream source(file, fmOpenRead | fmShareDenyNone);
    std::vector<uint8_t> buffer(static_cast<size_t>(std::max<int64_t>(1, std::min(chunk, count))));
    cassette.SetPosition(at);
    while (count > 0) {
        const int64_t n = std::min<int64_t>(count, static_cast<int64_t>(buffer.size()));
        source.ReadBuffer(buffer.data(), n);
        cassette.WriteBuffer(buffer.data(), n);
        count -= n;
    }
}

int64_t ShiftDirectory(std::vector<uint8_t> &directory, int32_t current, int64_t p, int64_t inserted)
{
    // The receiving entry is found before anything changes, since it may itself start at p and
    // must then grow instead of moving. With duplicate numbers the last entry wins.
    int64_t receiving = -1;
    for (size_t at = DIRECTORY_HEADER_SIZE; at + SECTION_ENTRY_SIZE <= directory.size(); at += SECTION_ENTRY_SIZE)
        if (static_cast<int32_t>(GetLE32(directory.data() + at)) == current)
            receiving = static_cast<int64_t>(at);
    const auto add = static_cast<uint32_t>(inserted);
    for (size_t at = DIRECTORY_HEADER_SIZE; at + SECTION_ENTRY_SIZE <= directory.size(); at += SECTION_ENTRY_SIZE) {
        uint8_t *e = directory.data() + at;
        if (static_cast<int64_t>(at) == receiving) {
            PutLE32(e + 8, GetLE32(e + 8) + add);
        } else if (GetLE32(e + 4) >= static_cast<uint32_t>(p)) {
            PutLE32(e + 4, GetLE32(e + 4) + add);
            PutLE32(e + 8, GetLE32(e + 8) + add);
        }
    }
    return receiving;
}

} // namespace PcmSplice
