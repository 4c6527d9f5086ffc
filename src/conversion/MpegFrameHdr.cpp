/*
 * Reads the bit fields of a 4-byte MPEG audio header and derives bit rate, sample rate, frame
 * length and validity from them. Load copies the bytes and lets Decode fill the cached values,
 * while Locate slides through a buffer and tries Load at each possible sync position. The
 * remaining getters either work on the raw bytes or turn a field into display text through the
 * tables.
 */
#include "conversion/MpegFrameHdr.h"

#include <cstring>

namespace {

// kbit/s by bit-rate index 0-14 (index 15 is invalid).
constexpr int BitRatesMpeg1[3][15] = {
    {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},   // layer I
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},      // layer II
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},       // layer III
};
// MPEG 2 and 2.5 share this table. The layer II row is repeated for layer III so that layer - 1
// picks a row in both tables without a special case.
constexpr int BitRatesMpeg2[3][15] = {
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},     // layer I
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},          // layers II and III
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
};
// Hz by version (1 = MPEG 1, 2 = MPEG 2, 3 = MPEG 2.5) and sample-rate index 0-2.
constexpr int SampleRates[4][3] = {
    {0, 0, 0},
    {44100, 48000, 32000},
    {22050, 24000, 16000},
    {11025, 12000, 8000},
};

const char *const VersionStrs[] = {"?!!", "1.0", "2.0", "2.5"};
const char *const LayerStrs[] = {"?!!", "I", "II", "III"};
const char *const ChannelModeStrs[] = {"Stereo", "Joint Stereo", "Dual", "Mono"};
const char *const EmphasisStrs[] = {"None", "50/15 ms", "?!!", "CCIT J.17"};
const char *const BandStrs[] = {"Bands 4-31", "Bands 8-31", "Bands 12-31", "Bands 16-31"};
// The index is the two-bit mode extension of layer III: bit 0 stands for intensity stereo, bit 1
// for MS stereo.
const char *const StereoStrs[] = {"", "Intensity", "MS", "MS/Intensity"};

} // namespace

bool TMpegFrameHdr::Load(const uint8_t *buffer, size_t count)
{
    if (count < 4)
        return false;
    std::memcpy(FData, buffer, 4);
    Decode();
    return FOk;
}

int TMpegFrameHdr::Locate(const uint8_t *buffer, size_t count)
{
    if (count < 4)
        return -1;
    // The two-byte test spares most positions a full decode. Rejected candidates still overwrite
    // the loaded header, so after -1 the object may hold the last one tried.
    for (size_t i = 0; i + 4 <= count; ++i)
        if (buffer[i] == 0xFF && buffer[i + 1] >= 0xE0 && Load(buffer + i, count - i))
            return static_cast<int>(i);
    return -1;
}

int TMpegFrameHdr::GetVersion() const
{
    // The two version bits do not count upwards: 0 is MPEG 2.5, 1 is reserved, 2 is MPEG 2 and 3
    // is MPEG 1.
    switch ((FData[1] >> 3) & 3) {
    case 0: return 3;
    case 2: return 2;
    case 3: return 1;
    default: return 0;
    }
}

int TMpegFrameHdr::GetPaddingLen() const
{
    if (!GetPadding())
        return 0;
    return GetLayer() == 1 ? 4 : 1;
}

int TMpegFrameHdr::GetSamplesPerFrame() const
{
    const int layer = GetLayer();
    if (layer == 1)
        return 384;
    if (layer == 3 && GetVersion() != 1)
        return 576;
    return 1152;
}

void TMpegFrameHdr::Decode()
{
    FVersion = GetVersion();
    const int layer = GetLayer();
    const int rateIndex = GetBitRateIndex();
    // These cases must be caught before the lookup: layer 0 would select row -1, and index 15 lies
    // past the last column.
    if (FVersion == 0 || layer == 0 || rateIndex == 15)
        FKBitRate = -1;
    else
        FKBitRate = (FVersion == 1 ? BitRatesMpeg1 : BitRatesMpeg2)[layer - 1][rateIndex];
    const int srIndex = GetSamplingRateIndex();
    FSamplingRate = (FVersion == 0 || srIndex == 3) ? -1 : SampleRates[FVersion][srIndex];
    // The length needs the version and both rates decoded above, and IsValid reads them too, so
    // this order matters.
    FFrameLen = ComputeFrameLen();
    FOk = IsValid();
}

bool TMpegFrameHdr::IsValid() const
{
    if (!GetSync() || FVersion == 0 || GetLayer() == 0 || FKBitRate == -1 || FSamplingRate == -1)
        return false;
    if (GetLayer() == 2) {
        const bool mono = GetChannelMode() == 3;
        switch (FKBitRate) {
        case 32: case 48: case 56: case 80: return mono;
        case 224: case 256: case 320: case 384: return !mono;
        default: break;
        }
    }
    return true;
}

// Layer I frames are counted in 4-byte slots of 384 / 32 = 12 per bit of rate and second; layer II
// frames always carry 1152 samples; layer III frames 1152 in MPEG 1 and 576 in MPEG 2 and 2.5.
int TMpegFrameHdr::ComputeFrameLen() const
{
    // Free format (0) and invalid rates (-1) allow no calculation. The result is then the size of
    // the header itself, which also keeps -1 out of the divisions below.
    if (FSamplingRate <= 0 || FKBitRate <= 0)
        return 4;
    const int64_t bitRate = int64_t(FKBitRate) * 1000;
    const int layer = GetLayer();
    // The division is cut to whole slots before the multiplication by 4: 384 kbit/s at 44100 Hz
    // gives 104 slots, so 416 bytes, or 420 with padding.
    if (layer == 1)
        return static_cast<int>(bitRate * 12 / FSamplingRate) * 4 + GetPaddingLen();
    // The factor is samples per frame divided by 8 bits: 1152 / 8 = 144 and 576 / 8 = 72. MPEG 1
    // layer III at 128 kbit/s and 44100 Hz gives 417 bytes, or 418 with padding.
    const int k = (layer == 3 && FVersion != 1) ? 72 : 144;
    return static_cast<int>(bitRate * k / FSamplingRate) + GetPaddingLen();
}

std::string TMpegFrameHdr::GetVersionStr() const { return VersionStrs[FVersion & 3]; }
std::string TMpegFrameHdr::GetLayerStr() const { return LayerStrs[GetLayer()]; }
std::string TMpegFrameHdr::GetChannelModeStr() const { return ChannelModeStrs[GetChannelMode()]; }
std::string TMpegFrameHdr::GetEmphasisStr() const { return EmphasisStrs[GetEmphasis()]; }

std::string TMpegFrameHdr::GetChannelModeExtStr() const
{
    // The extension bits carry a meaning in joint stereo only, so other modes yield an empty text.
    if (GetChannelMode() != 1)
        return "";
    const int layer = GetLayer();
    if (layer == 1 || layer == 2)
        return BandStrs[GetChannelModeExt()];
    if (layer == 3)
        return StereoStrs[GetChannelModeExt()];
    return "";
}
