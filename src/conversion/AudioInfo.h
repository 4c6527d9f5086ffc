#pragma once
// What the converter needs to know about an MP3 file: where the first MPEG audio frame is and its
// header, the Xing (or LAME "Info") header after it, play time, bit rate, frame count, audio
// bytes, and the ID3v2 and ID3v1 tags. Reading never reports a malformed file: without a frame
// header the header stays invalid and the duration and frame count stay -1.
#include "conversion/Id3v1Tag.h"
#include "conversion/Id3v2Tag.h"
#include "conversion/MpegFrameHdr.h"

#include <cstdint>
#include <string>

class TStream;

class TAudioInfo {
public:
    TAudioInfo() { ClearInfo(); }

    void ClearInfo();
    // Reads the file (shared for reading); an empty or blank name leaves the cleared state. An
    // open failure raises the file stream's exception.
    void LoadFromFile(const std::string &fileName);
    // Reads size bytes from the stream's position on (fewer when the stream ends sooner).
    void LoadFromStream(TStream &stream, int64_t size);

    TMpegFrameHdr &FrameHdr() { return FFrameHdr; }
    const TMpegFrameHdr &FrameHdr() const { return FFrameHdr; }
    TID3v1Tag &ID3v1() { return FID3v1; }
    TID3v2Tag &ID3v2() { return FID3v2; }
    const TID3v1Tag &ID3v1() const { return FID3v1; }
    const TID3v2Tag &ID3v2() const { return FID3v2; }

    int32_t FirstFrame() const { return FFirstFrame; }
    bool VBR() const { return FVBR; }
    uint32_t XingFound() const { return FXingFound; }
    uint32_t XingFlags() const { return FXingFlags; }
    uint32_t XingFrames() const { return FXingFrames; }
    uint32_t XingBytes() const { return FXingBytes; }
    uint32_t XingQuality() const { return FXingQuality; }
    const uint8_t *XingTOC() const { return FXingTOC; }
    int32_t Duration() const { return FDuration; }       // ms
    int32_t BitRate() const { return FBitRate; }         // bit/s
    int32_t FrameCount() const { return FFrameCount; }
    int32_t AudioBytes() const { return FAudioBytes; }
    int32_t SearchLimit() const { return FSearchLimit; }
    void SetSearchLimit(int32_t value) { FSearchLimit = value; }
    int32_t FileSize() const { return FFileSize; }
    int32_t FileDate() const { return FFileDate; }
    uint32_t FileAttr() const { return FFileAttr; }

private:
    int64_t TagSkip(TStream &stream, int64_t start, int64_t size);
    void FindFirstFrame(TStream &stream, int64_t start, int64_t skip, int64_t size);
    void ReadXingHeader(TStream &stream, int64_t start, int64_t size);

    TMpegFrameHdr FFrameHdr;
    int32_t FFirstFrame = -1;
    bool FVBR = false;
    uint32_t FXingFound = 0;
    uint32_t FXingFlags = 0, FXingFrames = 0, FXingBytes = 0, FXingQuality = 0;
    uint8_t FXingTOC[100] = {};
    TID3v1Tag FID3v1;
    TID3v2Tag FID3v2;
    int32_t FDuration = -1;
    int32_t FBitRate = 0;
    int32_t FFrameCount = -1;
    int32_t FAudioBytes = -1;
    int32_t FSearchLimit = 10240;
    int32_t FFileSize = -1;
    int32_t FFileDate = -1;
    uint32_t FFileAttr = 0;
};
