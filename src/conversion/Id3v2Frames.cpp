/*
 * Reads and writes the frames of an ID3v2 tag, each a ten-byte header (id, size, flags) followed
 * by data. CreateForId picks the class for an id; Load then checks the header and passes the data
 * to that class's LoadData, and Save writes the header and takes the data from DataBytes. FSize
 * ties the two together: it is what the header states and how many data bytes Save writes, so a
 * setter that changes the data must update it. The list owns its frames.
 */
#include "conversion/Id3v2Frames.h"

#include <algorithm>
#include <cstring>

namespace {

// Sizes are plain big-endian numbers with eight bits in each byte: 00 00 02 01 is 513.
uint32_t GetBE32(const uint8_t *p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

void PutBE32(uint8_t *p, uint32_t v)
{
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

} // namespace

// ---- TID3Frame ----

bool TID3Frame::Load(const uint8_t *buffer, size_t size)
{
    if (size < ID3V2_FRAME_HEADER_SIZE)
        return false;
    // The size counts the data without the ten header bytes. In a buffer of 30 bytes it may be 1
    // to 20; subtracting from size, already known to be at least 10, cannot wrap, while adding to
    // a huge dataSize could. The lower bound lets LoadData read its first byte.
    const uint32_t dataSize = GetBE32(buffer + 4);
    // A size that claims more than the tag holds, or an empty frame, ends the frames.
    if (dataSize < 1 || dataSize > size - ID3V2_FRAME_HEADER_SIZE)
        return false;
    FId.assign(reinterpret_cast<const char *>(buffer), 4);
    FSize = dataSize;
    FFlags = static_cast<uint16_t>(buffer[8] << 8 | buffer[9]);
    LoadData(buffer + ID3V2_FRAME_HEADER_SIZE, dataSize);
    return true;
}

bool TID3Frame::Save(uint8_t *buffer, size_t size) const
{
    // GetSize has to cover the header and FSize data bytes, as that many are written below.
    if (GetSize() > size)
        return false;
    std::memcpy(buffer, FId.data(), 4);
    PutBE32(buffer + 4, FSize);
    buffer[8] = uint8_t(FFlags >> 8);
    buffer[9] = uint8_t(FFlags);
    const std::vector<uint8_t> data = DataBytes();
    uint8_t *out = buffer + ID3V2_FRAME_HEADER_SIZE;
    // The data can be shorter or longer than FSize: zeros fill a gap, and the copy stops at FSize.
    // A comment frame loaded without a separator gets one from DataBytes, and this limit drops the
    // extra byte again.
    std::memset(out, 0, FSize);
    std::memcpy(out, data.data(), std::min<size_t>(FSize, data.size()));
    return true;
}

void TID3Frame::SetId(const std::string &id)
{
    FId = id.substr(0, 4);
    // The header has room for exactly four bytes, so a shorter id is filled with zeros; Save
    // copies four without checking.
    FId.resize(4, '\0');
}

std::unique_ptr<TID3Frame> TID3Frame::CreateForId(const std::string &id)
{
    std::unique_ptr<TID3Frame> frame;
    // TXXX holds a description besides its value, so it is kept as raw bytes like the ids not
    // known here, and is saved as it was read.
    if (!id.empty() && id[0] == 'T' && id != "TXXX")
        frame = std::make_unique<TTextFrame>();
    else if (id == "COMM")
        frame = std::make_unique<TCommFrame>();
    else
        frame = std::make_unique<TUnknownFrame>();
    frame->SetId(id);
    return frame;
}

// ---- TUnknownFrame ----

void TUnknownFrame::LoadData(const uint8_t *data, size_t size) { FRawData.assign(data, data + size); }

std::vector<uint8_t> TUnknownFrame::DataBytes() const { return FRawData; }

// ---- TTextFrame ----

void TTextFrame::LoadData(const uint8_t *data, size_t size)
{
    // The first byte tells the encoding; the text is kept as stored, without conversion.
    FEncoding = data[0];
    FText.assign(reinterpret_cast<const char *>(data + 1), size - 1);
}

std::vector<uint8_t> TTextFrame::DataBytes() const
{
    std::vector<uint8_t> data;
    data.reserve(1 + FText.size());
    data.push_back(FEncoding);
    data.insert(data.end(), FText.begin(), FText.end());
    return data;
}

void TTextFrame::SetText(const std::string &text)
{
    FText = text;
    // One byte more than the text, for the encoding byte.
    FSize = static_cast<uint32_t>(text.size() + 1);
}

void TTextFrame::SetUnicodeText(const std::u16string &text)
{
    // The byte order mark FF FE announces that the low byte comes first, so "A" is added as 41 00.
    // "AB" makes six bytes of text and an FSize of 7.
    std::string bytes = "\xFF\xFE";
    for (const char16_t c : text) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    SetText(bytes);
    // SetText leaves the encoding alone, so it is set here; 1 stands for UTF-16 with a byte order
    // mark.
    FEncoding = 1;
}

// ---- TCommFrame ----

void TCommFrame::LoadData(const uint8_t *data, size_t size)
{
    FEncoding = data[0];
    size_t at = 1;
    // A frame can end inside the language code; the missing bytes are filled with zeros so that
    // the language has three.
    const size_t languageSize = std::min<size_t>(3, size - at);
    FLanguage.assign(reinterpret_cast<const char *>(data + at), languageSize);
    FLanguage.resize(3, '\0');
    at += languageSize;
    const uint8_t *end = data + size;
    // The first zero separates the description from the comment: after the language, "a", 0, "bc"
    // gives the content "a" and the text "bc". Without a zero all of it is content and the text is
    // empty.
    const uint8_t *zero = std::find(data + at, end, uint8_t(0));
    FContent.assign(reinterpret_cast<const char *>(data + at), static_cast<size_t>(zero - (data + at)));
    const uint8_t *text = zero == end ? end : zero + 1;
    FText.assign(reinterpret_cast<const char *>(text), static_cast<size_t>(end - text));
}

std::vector<uint8_t> TCommFrame::DataBytes() const
{
    std::vector<uint8_t> data;
    data.reserve(1 + FLanguage.size() + FContent.size() + 1 + FText.size());
    data.push_back(FEncoding);
    data.insert(data.end(), FLanguage.begin(), FLanguage.end());
    data.insert(data.end(), FContent.begin(), FContent.end());
    data.push_back(0);
    data.insert(data.end(), FText.begin(), FText.end());
    return data;
}

void TCommFrame::SetContent(const std::string &content)
{
    FContent = content;
    UpdateSize();
}

void TCommFrame::SetText(const std::string &text)
{
    FText = text;
    UpdateSize();
}

// ---- TID3FrameList ----

void TID3FrameList::Add(std::unique_ptr<TID3Frame> frame) { FList.push_back(std::move(frame)); }

void TID3FrameList::Delete(int index)
{
    if (index >= 0 && index < GetCount())
        FList.erase(FList.begin() + index);
}

void TID3FrameList::Delete(const std::string &id)
{
    // Removes every frame with this id, not just the first.
    std::erase_if(FList, [&](const std::unique_ptr<TID3Frame> &f) { return f->GetId() == id; });
}

TID3Frame *TID3FrameList::GetID3Frame(int index) const
{
    // The list keeps ownership, so the pointer is valid only until that frame is deleted.
    return index >= 0 && index < GetCount() ? FList[static_cast<size_t>(index)].get() : nullptr;
}

size_t TID3FrameList::GetSize() const
{
    // Adds up the frames alone, with nothing for a tag header or padding.
    size_t total = 0;
    for (const auto &f : FList)
        total += f->GetSize();
    return total;
}
