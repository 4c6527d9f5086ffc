/*
 * Finds the audio behind the program's ELF image and reads the header of a WAV file there.
 * FindPayload asks ElfImageEnd where the image stops and tells the kind of audio by the four bytes
 * at that place; ReadWavData then walks the chunks of a WAV payload. Reads go through ReadAt,
 * which seeks to an absolute offset each time, so no function relies on where another left the
 * file position. Numbers are put together by Le, independent of the host's byte order.
 */
#include "StubPayload.h"

#include <algorithm>
#include <cstring>
#include <sys/types.h>

namespace {

constexpr int64_t Mp3HeaderSize = 28;   // "UUUU" and six 32-bit values

bool ReadAt(std::FILE *file, int64_t offset, void *buffer, size_t count)
{
    return fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0 && std::fread(buffer, 1, count, file) == count;
}

// Starts at the last byte, the most significant: 34 12 gives 0x12 first, then 0x1234.
uint64_t Le(const uint8_t *p, int bytes)
{
    uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = v << 8 | p[i];
    return v;
}

// Leaves the position at the end of the file; on failure the -1 falls under FindPayload's minimum
// of 4 bytes.
int64_t FileSize(std::FILE *file)
{
    if (fseeko(file, 0, SEEK_END) != 0)
        return -1;
    return ftello(file);
}

} // namespace

int64_t ElfImageEnd(std::FILE *file)
{
    uint8_t h[64];
    // 52 bytes are the whole 32-bit header and enough to tell the class; a 64-bit file is read
    // again with its full 64 bytes.
    if (!ReadAt(file, 0, h, 52) || std::memcmp(h, "\177ELF", 4) != 0 || h[5] != 1)
        return -1;
    const bool wide = h[4] == 2;
    if (wide && !ReadAt(file, 0, h, 64))
        return -1;
    // Offsets of the table fields in the 32-bit and 64-bit headers.
    const uint64_t phoff = wide ? Le(h + 0x20, 8) : Le(h + 0x1C, 4);
    const uint64_t shoff = wide ? Le(h + 0x28, 8) : Le(h + 0x20, 4);
    const uint64_t phentsize = Le(h + (wide ? 0x36 : 0x2A), 2), phnum = Le(h + (wide ? 0x38 : 0x2C), 2);
    const uint64_t shentsize = Le(h + (wide ? 0x3A : 0x2E), 2), shnum = Le(h + (wide ? 0x3C : 0x30), 2);
    // The tables count as part of the image, since the section table often stands last: 30 entries
    // of 64 bytes at 0x3000 end at 0x3780.
    uint64_t end = std::max<uint64_t>(wide ? 64 : 52, shoff + shnum * shentsize);
    end = std::max(end, phoff + phnum * phentsize);
    // Entries too short for the fields read here (or longer than any known kind) are passed over.
    const uint64_t phneed = wide ? 0x28 : 0x14, shneed = wide ? 0x28 : 0x18;
    // Holds one 64-bit section entry exactly; the loops' upper bound on the entry size keeps
    // ReadAt within it.
    uint8_t e[64];
    for (uint64_t i = 0; i < phnum && phentsize >= phneed && phentsize <= sizeof e; ++i) {
        if (!ReadAt(file, static_cast<int64_t>(phoff + i * phentsize), e, phentsize))
            return -1;
        const uint64_t offset = wide ? Le(e + 0x08, 8) : Le(e + 0x04, 4);
        // The size in the file, not in memory: a segment's zero-filled tail has no bytes to skip.
        const uint64_t filesz = wide ? Le(e + 0x20, 8) : Le(e + 0x10, 4);
        end = std::max(end, offset + filesz);
    }
    for (uint64_t i = 0; i < shnum && shentsize >= shneed && shentsize <= sizeof e; ++i) {
        if (!ReadAt(file, static_cast<int64_t>(shoff + i * shentsize), e, shentsize))
            return -1;
        const uint64_t type = Le(e + 0x04, 4);
        const uint64_t offset = wide ? Le(e + 0x18, 8) : Le(e + 0x10, 4);
        const uint64_t size = wide ? Le(e + 0x20, 8) : Le(e + 0x14, 4);
        if (type != 8)   // sections without file bytes (.bss) take no room
            end = std::max(end, offset + size);
    }
    return static_cast<int64_t>(end);
}

Payload FindPayload(std::FILE *file)
{
    Payload payload;
    const int64_t start = ElfImageEnd(file);
    const int64_t size = FileSize(file);
    uint8_t mark[4];
    // An image end near the largest offset must not wrap around in the sums below.
    if (start < 0 || size < 4 || start > size - 4 || !ReadAt(file, start, mark, 4))
        return payload;
    if (std::memcmp(mark, "RIFF", 4) == 0) {
        payload = {PayloadKind::Wav, start, size - start};
    } else if (std::memcmp(mark, "UUUU", 4) == 0 && size - start >= Mp3HeaderSize) {
        // An image ending at 10000 in a file of 50028 bytes gives offset 10028 and size 40000. The
        // WAV case keeps its mark, which ReadWavData checks again.
        payload = {PayloadKind::Mp3, start + Mp3HeaderSize, size - start - Mp3HeaderSize};
    }
    return payload;
}

WavData ReadWavData(std::FILE *file, int64_t offset, int64_t size)
{
    // Early returns hand this back with Ok false, possibly with format fields already filled in,
    // so callers must test Ok first.
    WavData wav;
    uint8_t head[12];
    if (size < 12 || !ReadAt(file, offset, head, 12) || std::memcmp(head, "RIFF", 4) != 0 ||
        std::memcmp(head + 8, "WAVE", 4) != 0)
        return wav;
    bool haveFormat = false;
    int blockAlign = 0;
    // Positions count from the start of the WAV data; a remainder too short for a chunk header
    // ends the search.
    for (int64_t at = 12; at + 8 <= size;) {
        uint8_t chunk[8];
        if (!ReadAt(file, offset + at, chunk, 8))
            return wav;
        const int64_t chunkSize = static_cast<int64_t>(Le(chunk + 4, 4));
        const int64_t body = at + 8;
        if (std::memcmp(chunk, "fmt ", 4) == 0 && chunkSize >= 16) {
            uint8_t f[16];
            if (!ReadAt(file, offset + body, f, 16))
                return wav;
            const int tag = static_cast<int>(Le(f, 2));
            wav.Channels = static_cast<int>(Le(f + 2, 2));
            wav.SampleRate = static_cast<int>(Le(f + 4, 4));
            blockAlign = static_cast<int>(Le(f + 12, 2));
            wav.Bits = static_cast<int>(Le(f + 14, 2));
            // Only plain PCM passes. The block size must agree with the other fields (2 channels
            // of 16 bits give 4), which also makes it at least 1 for the division below.
            haveFormat = tag == 1 && (wav.Bits == 8 || wav.Bits == 16) && wav.Channels >= 1 && wav.Channels <= 8 &&
                         wav.SampleRate > 0 && blockAlign == wav.Channels * wav.Bits / 8;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!haveFormat)
                return wav;
            wav.DataOffset = offset + body;
            wav.DataSize = std::min(chunkSize, size - body);
            // Drops an incomplete last frame: 1003 bytes with 4-byte frames become 1000.
            wav.DataSize -= wav.DataSize % blockAlign;
            wav.Ok = true;
            return wav;
        }
        // Chunks are padded to an even length: a body at 20 with 5 bytes puts the next chunk at
        // 26.
        at = body + chunkSize + (chunkSize & 1);
    }
    return wav;
}
