/*
 * Reads, writes and removes the ID3v2 tag at the front of a stream or file. Loading decodes the
 * header, checks its size against the stream and splits the data after it into frames. Saving
 * writes as many data bytes as the header's size says, whatever the frames need, so a caller that
 * has added or enlarged frames calls UpdateSize first, or the last ones can be left out. The file
 * operations shift the audio behind the tag in place through ResizeStream.
 */
#include "conversion/Id3v2Tag.h"

#include "base/Classes.h"
#include "base/SysUtils.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

// ---- TID3V2Header ----

void TID3V2Header::Clear()
{
    FOk = false;
    FSize = 0;
    FMajor = 3;
    FRevision = 0;
    FFlags = 0;
}

void TID3V2Header::Load(const uint8_t *buffer)
{
    // Cleared first, so that bytes without the signature leave the default header with Ok() false.
    Clear();
    if (std::memcmp(buffer, "ID3", 3) != 0)
        return;
    FMajor = buffer[3];
    FRevision = buffer[4];
    FFlags = buffer[5];
    bool sizeOk = true;
    FSize = 0;
    // Each byte carries 7 bits, highest group first: 00 00 02 01 gives 2 * 128 + 1 = 257. A byte
    // with its top bit set is added without that bit, but makes the header not valid.
    for (int i = 6; i < 10; ++i) {
        sizeOk = sizeOk && buffer[i] < 0x80;
        FSize = FSize << 7 | (buffer[i] & 0x7F);
    }
    FOk = FMajor != 0xFF && FRevision != 0xFF && sizeOk;
}

void TID3V2Header::LoadFromStream(TStream &stream, int64_t size)
{
    Clear();
    if (size <= 9)
        return;
    uint8_t buffer[ID3V2_HEADER_SIZE];
    stream.ReadBuffer(buffer, sizeof buffer);
    Load(buffer);
}

void TID3V2Header::Save(uint8_t *buffer) const
{
    std::memcpy(buffer, "ID3", 3);
    buffer[3] = FMajor;
    buffer[4] = FRevision;
    buffer[5] = FFlags;
    for (int i = 0; i < 4; ++i)
        buffer[9 - i] = uint8_t((FSize >> (7 * i)) & 0x7F);
}

void TID3V2Header::SaveToStream(TStream &stream) const
{
    uint8_t buffer[ID3V2_HEADER_SIZE];
    Save(buffer);
    stream.WriteBuffer(buffer, sizeof buffer);
}

bool TID3V2Header::GetFlag(int bit) const { return bit >= 0 && bit < 8 && (FFlags >> bit) & 1; }

void TID3V2Header::SetFlag(int bit, bool value)
{
    if (bit < 0 || bit >= 8)
        return;
    if (value)
        FFlags = uint8_t(FFlags | (1u << bit));
    else
        FFlags = uint8_t(FFlags & ~(1u << bit));
}

// ---- TID3v2Tag ----

void TID3v2Tag::Load(const uint8_t *buffer, size_t size)
{
    FFrames.Clear();
    size_t at = 0;
    // A zero byte where an id would start is padding and ends the list. The subtraction cannot
    // wrap, since a frame running past the remaining bytes is refused before at moves.
    while (size - at >= ID3V2_FRAME_HEADER_SIZE && buffer[at] != 0) {
        const std::string id(reinterpret_cast<const char *>(buffer + at), 4);
        std::unique_ptr<TID3Frame> frame = TID3Frame::CreateForId(id);
        if (!frame->Load(buffer + at, size - at))
            break;
        at += frame->GetSize();
        FFrames.Add(std::move(frame));
    }
    // A tag without frames counts as not loaded even when its header is valid.
    FOk = FFrames.GetCount() > 0;
}

void TID3v2Tag::LoadFromStream(TStream &stream, int64_t size)
{
    FOk = false;
    FFrames.Clear();
    FTagHeader.LoadFromStream(stream, size);
    // The tag's data must lie inside the size bytes, after its header.
    if (!FTagHeader.Ok() || FTagHeader.Major() > 4 || int64_t(FTagHeader.Size()) > size - int64_t(ID3V2_HEADER_SIZE))
        return;
    std::vector<uint8_t> data(FTagHeader.Size());
    stream.ReadBuffer(data.data(), static_cast<int64_t>(data.size()));
    Load(data.data(), data.size());
}

void TID3v2Tag::LoadFromFile(const std::string &fileName)
{
    TFileStream stream(fileName, fmOpenRead | fmShareDenyNone);
    LoadFromStream(stream, stream.GetSize());
}

void TID3v2Tag::Save(uint8_t *buffer, size_t size) const
{
    std::memset(buffer, 0, size);
    size_t at = 0;
    for (int i = 0; i < FFrames.GetCount(); ++i) {
        if (!FFrames.GetID3Frame(i)->Save(buffer + at, size - at))
            break;
        at += FFrames.GetID3Frame(i)->GetSize();
    }
}

void TID3v2Tag::SaveToStream(TStream &stream) const
{
    FTagHeader.SaveToStream(stream);
    std::vector<uint8_t> data(FTagHeader.Size());
    Save(data.data(), data.size());
    stream.WriteBuffer(data.data(), static_cast<int64_t>(data.size()));
}

void TID3v2Tag::SaveToFile(const std::string &fileName)
{
    auto stream = std::make_unique<TFileStream>(fileName, FileExists(fileName) ? fmOpenReadWrite | fmShareDenyNone
                                                                               : fmCreate);
    TID3V2Header old;
    old.LoadFromStream(*stream, stream->GetSize());
    // An old tag that claims more than the file holds is not replaced: the whole content is kept
    // and the new tag goes before it.
    const bool oldFits = old.Ok() && int64_t(old.Size()) + int64_t(ID3V2_HEADER_SIZE) <= stream->GetSize();
    // Room for the whole new tag, less what the old one already takes.
    const int64_t newSize = int64_t(FTagHeader.Size()) + int64_t(ID3V2_HEADER_SIZE);
    // An old tag of 2048 + 10 bytes and a new one of 4096 + 10 move the content by 2048, so the
    // audio starts right after the new tag. A smaller new tag gives a negative delta.
    ResizeStream(*stream, oldFits ? newSize - (int64_t(old.Size()) + int64_t(ID3V2_HEADER_SIZE)) : newSize);
    stream->SetPosition(0);
    SaveToStream(*stream);
}

void TID3v2Tag::DeleteFromFile(const std::string &fileName)
{
    TFileStream stream(fileName, fmOpenReadWrite | fmShareExclusive);
    TID3V2Header header;
    header.LoadFromStream(stream, stream.GetSize());
    const int64_t tagSize = int64_t(header.Size()) + int64_t(ID3V2_HEADER_SIZE);
    if (header.Ok() && tagSize <= stream.GetSize())
        ResizeStream(stream, -tagSize);
}

void TID3v2Tag::ResizeStream(TStream &stream, int64_t delta)
{
    const int64_t size = stream.GetSize();
    if (delta == 0 || size == 0)
        return;
    std::vector<uint8_t> buffer(static_cast<size_t>(std::min<int64_t>(std::max(delta, -delta), 1 << 20)));
    const int64_t piece = static_cast<int64_t>(buffer.size());
    if (delta < 0) {
        const int64_t shift = -delta;
        // Front to back, so that each piece is written below the bytes still to be read.
        for (int64_t from = shift; from < size; from += piece) {
            const int64_t n = std::min(piece, size - from);
            stream.SetPosition(from);
            stream.ReadBuffer(buffer.data(), n);
            stream.SetPosition(from - shift);
            stream.WriteBuffer(buffer.data(), n);
        }
        stream.SetSize(std::max<int64_t>(0, size - shift));
    } else {
        // Back to front, so that no byte is overwritten before it is read. With 10 bytes and a
        // delta of 4, bytes 6-9 go to 10-13, then 2-5 to 6-9, then 0-1 to 4-5.
        for (int64_t end = size; end > 0; end -= piece) {
            const int64_t n = std::min(piece, end);
            stream.SetPosition(end - n);
            stream.ReadBuffer(buffer.data(), n);
            stream.SetPosition(end - n + delta);
            stream.WriteBuffer(buffer.data(), n);
        }
    }
}

int64_t TID3v2Tag::GetSize() const { return FOk ? int64_t(FTagHeader.Size()) + int64_t(ID3V2_HEADER_SIZE) : 0; }

// Negative while the frames need more than the header's size.
int64_t TID3v2Tag::GetPaddingSize() const { return int64_t(FTagHeader.Size()) - int64_t(FFrames.GetSize()); }

void TID3v2Tag::SetSize(int64_t value)
{
    FTagHeader.SetSize(value < int64_t(ID3V2_HEADER_SIZE) ? 0 : static_cast<uint32_t>(value - int64_t(ID3V2_HEADER_SIZE)));
}

void TID3v2Tag::UpdateSize()
{
    const size_t total = FFrames.GetSize();
    // The size never shrinks here, so spare padding is kept. Frames of 3000 bytes give 3072;
    // exactly 1024 give 2048.
    if (FTagHeader.Size() < total)
        FTagHeader.SetSize(static_cast<uint32_t>((total / 1024 + 1) * 1024));
}

void TID3v2Tag::SetOk(bool value)
{
    FOk = value;
    if (!value) {
        FTagHeader.Clear();
        FFrames.Clear();
    }
}
