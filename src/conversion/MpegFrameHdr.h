#pragma once
// One 4-byte MPEG audio frame header (MPEG 1, MPEG 2 and the MPEG 2.5 extension, layers I-III),
// decoded field by field, with the frame's bit rate, sample rate and length in bytes.
#include <cstddef>
#include <cstdint>
#include <string>

class TMpegFrameHdr {
public:
    // Copies the first 4 bytes of buffer and decodes them; false when count is below 4 or the
    // header is not a valid one.
    bool Load(const uint8_t *buffer, size_t count);
    // The first index i in 0 .. count - 4 where a valid header starts (0xFF, then a byte of at least
    // 0xE0); -1 when there is none. The header found stays loaded.
    int Locate(const uint8_t *buffer, size_t count);

    bool GetSync() const { return FData[0] == 0xFF && FData[1] > 0xDF; }
    // 1 = MPEG 1, 2 = MPEG 2, 3 = MPEG 2.5, 0 = reserved.
    int GetVersion() const;
    // 1-3; 0 = reserved.
    int GetLayer() const { return (4 - ((FData[1] >> 1) & 3)) % 4; }
    bool GetCRCExists() const { return (FData[1] & 1) == 0; }
    int GetBitRateIndex() const { return FData[2] >> 4; }
    int GetSamplingRateIndex() const { return (FData[2] >> 2) & 3; }
    // kbit/s; 0 for free format, -1 when invalid.
    int GetKBitRate() const { return FKBitRate; }
    int GetBitRate() const { return FKBitRate * 1000; }
    // Hz; -1 when invalid.
    int GetSamplingRate() const { return FSamplingRate; }
    bool GetPadding() const { return (FData[2] >> 1) & 1; }
    int GetPaddingLen() const;
    bool GetPrivate() const { return FData[2] & 1; }
    // 0 stereo, 1 joint stereo, 2 dual channel, 3 mono.
    int GetChannelMode() const { return FData[3] >> 6; }
    int GetChannelModeExt() const { return (FData[3] >> 4) & 3; }
    bool GetCopyright() const { return (FData[3] >> 3) & 1; }
    bool GetOriginal() const { return (FData[3] >> 2) & 1; }
    int GetEmphasis() const { return FData[3] & 3; }
    // The frame's length in bytes, header included; 4 when the bit rate or sample rate is unknown.
    int GetFrameLen() const { return FFrameLen; }
    // Samples per channel that one frame carries: 384 (layer I), 1152 (layer II and MPEG 1
    // layer III) or 576 (MPEG 2 and 2.5 layer III).
    int GetSamplesPerFrame() const;
    bool GetOk() const { return FOk; }
    const uint8_t *Data() const { return FData; }

    std::string GetVersionStr() const;
    std::string GetLayerStr() const;
    std::string GetChannelModeStr() const;
    std::string GetEmphasisStr() const;
    std::string GetChannelModeExtStr() const;

private:
    void Decode();
    bool IsValid() const;
    int ComputeFrameLen() const;

    uint8_t FData[4] = {};
    bool FOk = false;
    int FVersion = 0;
    int FKBitRate = -1;
    int FSamplingRate = -1;
    int FFrameLen = 4;
};
