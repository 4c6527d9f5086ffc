#pragma once
// ID3v2 frames in the ID3v2.3 layout: a 4-character id, a big-endian 32-bit data size, 2 bytes of
// flags, then the data. Text frames ("T..." other than "TXXX") and comment frames ("COMM") are
// decoded; every other frame is kept as raw bytes.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

inline constexpr size_t ID3V2_FRAME_HEADER_SIZE = 10;

class TID3Frame {
public:
    virtual ~TID3Frame() = default;
    // Reads one frame (header and data) from the start of buffer. False, with nothing read, when
    // the header does not fit or its data size is 0 or runs past size.
    virtual bool Load(const uint8_t *buffer, size_t size);
    // Writes the frame; false, with nothing written, when it does not fit in size.
    virtual bool Save(uint8_t *buffer, size_t size) const;

    const std::string &GetId() const { return FId; }
    // Up to 4 characters, zero-filled when shorter.
    void SetId(const std::string &id);
    // Header and data.
    size_t GetSize() const { return size_t(FSize) + ID3V2_FRAME_HEADER_SIZE; }
    uint32_t DataSize() const { return FSize; }
    uint16_t Flags() const { return FFlags; }

    // The frame class for an id: text, comment or unknown.
    static std::unique_ptr<TID3Frame> CreateForId(const std::string &id);

protected:
    virtual void LoadData(const uint8_t *data, size_t size) = 0;
    // The data bytes as this frame encodes them; Save writes exactly DataSize() bytes of them,
    // zero-filled or cut where a loaded size differs.
    virtual std::vector<uint8_t> DataBytes() const = 0;

    std::string FId = std::string(4, '\0');
    uint32_t FSize = 0;
    uint16_t FFlags = 0;
};

class TUnknownFrame : public TID3Frame {
public:
    const std::vector<uint8_t> &RawData() const { return FRawData; }

protected:
    void LoadData(const uint8_t *data, size_t size) override;
    std::vector<uint8_t> DataBytes() const override;

private:
    std::vector<uint8_t> FRawData;
};

class TTextFrame : public TID3Frame {
public:
    uint8_t Encoding() const { return FEncoding; }
    const std::string &Text() const { return FText; }
    void SetText(const std::string &text);
    // The text in UTF-16 with its byte-order mark (encoding 1), for text outside ISO-8859-1.
    void SetUnicodeText(const std::u16string &text);

protected:
    void LoadData(const uint8_t *data, size_t size) override;
    std::vector<uint8_t> DataBytes() const override;

private:
    uint8_t FEncoding = 0;
    std::string FText;
};

class TCommFrame : public TID3Frame {
public:
    uint8_t Encoding() const { return FEncoding; }
    const std::string &Language() const { return FLanguage; }
    const std::string &Content() const { return FContent; }
    const std::string &Text() const { return FText; }
    void SetContent(const std::string &content);
    void SetText(const std::string &text);

protected:
    void LoadData(const uint8_t *data, size_t size) override;
    std::vector<uint8_t> DataBytes() const override;

private:
    void UpdateSize() { FSize = static_cast<uint32_t>(FContent.size() + FText.size() + 5); }

    uint8_t FEncoding = 0;
    std::string FLanguage = std::string(3, '\0');
    std::string FContent;
    std::string FText;
};

// An owned list of frames.
class TID3FrameList {
public:
    void Add(std::unique_ptr<TID3Frame> frame);
    void Clear() { FList.clear(); }
    void Delete(int index);
    // Removes every frame with that id.
    void Delete(const std::string &id);
    int GetCount() const { return static_cast<int>(FList.size()); }
    TID3Frame *GetID3Frame(int index) const;
    // The frames' sizes, headers included.
    size_t GetSize() const;

private:
    std::vector<std::unique_ptr<TID3Frame>> FList;
};
