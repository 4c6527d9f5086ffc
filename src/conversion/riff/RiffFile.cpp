/*
 * Walks and writes the chunk structure of a RIFF stream through the position of one borrowed
 * QIODevice, which the methods share as their state. A reader descends into a form chunk and then
 * into its children, and ascends from one child before searching for the next. A writer creates a
 * chunk, writes its data and ascends to have the size filled in, innermost chunk first. Size
 * fields are little-endian and 32 bits wide, while offsets are reckoned in 64 bits.
 */
#include "conversion/riff/RiffFile.h"

#include <QFileDevice>
#include <QIODevice>

namespace {

uint32_t Le32(const uint8_t *p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

void PutLe32(uint8_t *p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>((v >> (8 * i)) & 0xFF);
}

// An odd size takes one pad byte: 5 gives 6, 4 stays 4. The sum is made in 64 bits because
// 0xFFFFFFFF plus 1 would wrap to 0.
int64_t Padded(uint32_t size) { return static_cast<int64_t>(size) + (size & 1); }

} // namespace

RiffFile::RiffFile(QIODevice &device) : FDevice(device) {}

int64_t RiffFile::Position() const { return FDevice.pos(); }

int64_t RiffFile::FileSize() const { return FDevice.size(); }

int64_t RiffFile::DataAvailable(const RiffChunk &chunk) const
{
    const int64_t present = FileSize() - chunk.DataOffset;
    return present < 0 ? 0 : std::min<int64_t>(chunk.Size, present);
}

bool RiffFile::ReadHead(int64_t at, uint32_t &id, uint32_t &size)
{
    uint8_t head[8];
    if (!FDevice.seek(at) || FDevice.read(reinterpret_cast<char *>(head), 8) != 8)
        return false;
    id = Le32(head);
    size = Le32(head + 4);
    return true;
}

// Steps from head to head and fills chunk only on a match, so the caller's search keys survive
// when nothing is found.
RiffStatus RiffFile::Descend(RiffChunk &chunk, const RiffChunk *parent, Find how)
{
    int64_t end = FileSize();
    // A parent may declare more than the file holds, so the nearer of the two ends bounds the
    // search.
    if (parent)
        end = std::min(end, parent->DataOffset + static_cast<int64_t>(parent->Size));
    int64_t at = Position();
    while (at + 8 <= end) {
        uint32_t id = 0, size = 0;
        if (!ReadHead(at, id, size))
            return RiffStatus::CannotRead;
        uint32_t form = 0;
        const bool isForm = id == RiffId || id == ListId;
        if (isForm) {
            uint8_t type[4];
            if (size < 4 || at + 12 > end || FDevice.read(reinterpret_cast<char *>(type), 4) != 4)
                return RiffStatus::ChunkNotFound;
            form = Le32(type);
        }
        const bool match = how == Find::Here || (how == Find::Chunk && id == chunk.Id) ||
                           (how == Find::Riff && id == RiffId && form == chunk.FormType) ||
                           (how == Find::List && id == ListId && form == chunk.FormType);
        if (match) {
            chunk.Id = id;
            chunk.Size = size;
            chunk.FormType = form;
            chunk.DataOffset = at + 8;
            chunk.Created = false;
            // The size field counts the form type, so DataOffset points at it, but the position
            // goes past it: a RIFF chunk at 0 gets DataOffset 8 and position 12, where its first
            // child starts.
            return FDevice.seek(at + (isForm ? 12 : 8)) ? RiffStatus::Ok : RiffStatus::CannotSeek;
        }
        // Skip the chunk; one that claims more than its parent holds ends the search.
        const int64_t next = at + 8 + Padded(size);
        if (next > end)
            break;
        at = next;
    }
    // The position is left at the chunk that ended the search, or behind the last one.
    FDevice.seek(std::min(at, FileSize()));
    return RiffStatus::ChunkNotFound;
}

RiffStatus RiffFile::Ascend(RiffChunk &chunk)
{
    if (chunk.Created) {
        // The current position is taken as the end of the data. With data from 44 up to 49 the
        // size is 5: the pad byte goes to 49, the size into the field at 40, and the position ends
        // at 50.
        const int64_t size = Position() - chunk.DataOffset;
        if (size < 0)
            return RiffStatus::CannotSeek;
        if (size > MaxChunkSize)
            return RiffStatus::TooLarge;
        const auto size32 = static_cast<uint32_t>(size);
        const int64_t end = chunk.DataOffset + size;
        if (size32 & 1) {
            const char pad = 0;
            if (!FDevice.seek(end) || FDevice.write(&pad, 1) != 1)
                return RiffStatus::CannotWrite;
        }
        uint8_t field[4];
        PutLe32(field, size32);
        if (!FDevice.seek(chunk.DataOffset - 4) || FDevice.write(reinterpret_cast<char *>(field), 4) != 4)
            return RiffStatus::CannotWrite;
        chunk.Size = size32;
        chunk.Created = false;
        return FDevice.seek(end + (size32 & 1)) ? RiffStatus::Ok : RiffStatus::CannotSeek;
    }
    // An odd chunk of 5 bytes at 44 in a file of 49 gives end 50, which is still accepted; the
    // seek then stops at 49.
    const int64_t end = chunk.DataOffset + Padded(chunk.Size);
    // A chunk may miss its pad byte at the very end of a file; anything further is not there.
    if (end > FileSize() + (chunk.Size & 1))
        return RiffStatus::CannotSeek;
    return FDevice.seek(std::min(end, FileSize())) ? RiffStatus::Ok : RiffStatus::CannotSeek;
}

RiffStatus RiffFile::CreateChunk(RiffChunk &chunk, bool form)
{
    const int64_t at = Position();
    uint8_t head[12];
    PutLe32(head, chunk.Id);
    PutLe32(head + 4, form ? 4 : 0);
    PutLe32(head + 8, chunk.FormType);
    const int length = form ? 12 : 8;
    // The outermost chunk encloses the others, so keeping its extent within the limit keeps theirs
    // within it too. The first chunk has no base yet and is not checked.
    if (FLimitBase >= 0 && at + length - FLimitBase > MaxChunkSize)
        return RiffStatus::TooLarge;
    if (FDevice.write(reinterpret_cast<char *>(head), length) != length)
        return RiffStatus::CannotWrite;
    chunk.Size = form ? 4 : 0;
    chunk.DataOffset = at + 8;
    chunk.Created = true;
    if (FLimitBase < 0 || chunk.DataOffset < FLimitBase)
        FLimitBase = chunk.DataOffset;
    return RiffStatus::Ok;
}

int64_t RiffFile::Read(void *data, int64_t size)
{
    return size <= 0 ? 0 : FDevice.read(static_cast<char *>(data), size);
}

int64_t RiffFile::Write(const void *data, int64_t size)
{
    if (size <= 0)
        return 0;
    if (FLimitBase >= 0 && Position() + size - FLimitBase > MaxChunkSize)
        return -1;
    // A partial write counts as an error, whereas Read passes a short count on to its caller.
    return FDevice.write(static_cast<const char *>(data), size) == size ? size : -1;
}

int64_t RiffFile::Seek(int64_t offset, int origin)
{
    const int64_t base = origin == 0 ? 0 : origin == 1 ? Position() : FileSize();
    const int64_t target = base + offset;
    if (target < 0 || !FDevice.seek(target))
        return -1;
    return target;
}

bool RiffFile::Flush()
{
    if (auto *file = qobject_cast<QFileDevice *>(&FDevice))
        return file->flush();
    return true;
}
