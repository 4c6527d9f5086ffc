#pragma once
// TMvOggVorbis: a non-visual component over libvorbis, vorbisenc, vorbisfile and libogg. One object
// does one job at a time: it encodes PCM into an Ogg Vorbis stream (streaming, written straight
// into the target file at EncOffset), decodes an Ogg Vorbis file to PCM and answers position
// queries, or splits and joins Ogg Vorbis files without re-encoding. Everything runs on the
// caller's thread, except the syncs that force a recording's pages to the disk (PageEverySamples);
// events fire synchronously from inside the operations.
//
// Rate and channel conversion on the way in or out goes through PcmConverter, which keeps its
// state between buffers and is flushed at the end of a job, so no sample is lost or invented.
#include "base/Classes.h"
#include "base/Exceptions.h"
#include "base/StringList.h"
#include "platform/BackgroundSync.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class PcmConverter;
enum class TOggCutOut;

// Raised when a file opens but is not Ogg Vorbis.
class EInvalidFile : public Exception {
    using Exception::Exception;
};

enum TCutType { cutRawBytes = 0, cutPCMSamples = 1, cutPCMBytes = 2 };

using TOggSizeEvent = std::function<void(void *sender, int64_t size)>;
using TOggErrorEvent = std::function<void(void *sender, const std::string &errMsg)>;
using TOggBufferEvent = std::function<void(void *sender, void *buffer, int bufLen)>;

class TMvOggVorbis : public QObject {
public:
    explicit TMvOggVorbis(QObject *owner = nullptr);
    ~TMvOggVorbis() override;
    TMvOggVorbis(const TMvOggVorbis &) = delete;
    TMvOggVorbis &operator=(const TMvOggVorbis &) = delete;

    // ---- Properties ----
    const TStringList &Comments() const { return FComments; }
    void SetComments(const TStringList &list) { FComments = list; }
    std::string FileName;
    float Compression = 0.5f;
    int32_t Serial = 0;
    int32_t Channels = 2;
    int32_t Bits() const { return FBits; }
    void SetBits(int32_t n);
    int32_t SampleRate = 44100;
    int32_t EncodeToChannels() const { return FEncodeToChannels; }
    void SetChannels(int32_t n);
    int32_t EncodeToSampleRate = 44100;
    int32_t MaxBitrate = -1;
    int32_t NominalBitrate = 160000;
    int32_t MinBitrate = -1;
    bool UseBitrate = false;
    bool ConvertPCMOnDecode = true;
    bool ConvertPCMOnEncode = false;
    bool Valid() const { return FValid; }
    int64_t PCMSourceStartPos = 0;
    int64_t PCMSourceEndPos = 0;
    int64_t PCMDestinationPosition = 0;
    int64_t PCMCurrentPosition() const { return FPCMCurrentPosition; }
    int64_t Size() const { return FSize; }
    int64_t Progress() const { return FProgress; }
    int64_t EncOffset() const { return FEncOffset; }
    void SetEncOffset(int64_t offset);
    int32_t GetTime();
    bool GetDecoding() const { return FDecodeLevel > 0; }
    bool Encoding() const { return FEncoding; }
    bool Splitting() const { return FSplitting; }
    bool Merging() const { return FMerging; }
    bool EndOfStream() const { return FEndOfStream; }
    // The file being decoded is damaged in places and is read around them; the bytes left out.
    bool DecodingAroundDamage() const { return FDamageLeftOut > 0; }
    int64_t DamageLeftOut() const { return FDamageLeftOut; }
    TFileStream *EncodeFileStream() const { return FEncodeFileStream.get(); }
    // Kept for the callers that set it; names are UTF-8 paths either way.
    bool WideOrUnicode = false;

    // ---- Events ----
    TOggSizeEvent OnEncodeBegin;
    TOggSizeEvent OnDecodeBegin;
    TOggSizeEvent OnProgress;
    TNotifyEvent OnEncodeEnd;
    TNotifyEvent OnDecodeEnd;
    TOggErrorEvent OnErrorMsg;
    TOggSizeEvent OnSplitBegin;
    TNotifyEvent OnSplitEnd;
    TOggSizeEvent OnMergeBegin;
    TNotifyEvent OnMergeEnd;
    TOggBufferEvent OnModifyReadBuffer;

    // ---- Encoding ----
    // False when the encoder refuses the format or mode; nothing is opened then. Raises
    // EFOpenError / EFCreateError when the target cannot be opened.
    bool PrepareEncode(const std::string &target);
    // Length 0 ends the input.
    void Encode(const void *buffer, int32_t length);
    // Ends the stream (the last audio and the end-of-stream page are written), cuts the file after
    // the last page and closes it.
    void FinishEncode();
    void FileEncode(const std::string &source);
    bool WavEncode(const std::string &source, float quality);
    // A page is ended at least once in this many samples of the stream, also when it is not full,
    // written and forced to the disk (on a thread of its own: a sync that failed fails the next
    // Encode, FlushPages or FinishEncode); 0 leaves the pages to fill. A recording sets it so that a
    // full disk, a kill or a power cut loses little of what was heard: a full page holds up to
    // about 4 s of audio at low qualities.
    int64_t PageEverySamples = 0;
    // Ends a page with every packet the encoder has given so far, written and forced to the disk;
    // false when the disk refused it (the encoding then failed, as a failed Encode does).
    bool FlushPages();
    // What forces the target's written pages to the disk after a page ended early: 0, or the
    // errno of a sync that failed (tests put their own).
    BackgroundSync::TSyncFunction SyncPages = BackgroundSync::DataSync;
    // True when a write into the target, or a read of FileEncode's or WavEncode's source, failed
    // during the running or last encode (OnErrorMsg said which file and why).
    bool EncodeFailed() const { return FEncodeFailed; }
    // The errno of the write that made the encoding fail (ENOSPC for a short write), 0 when none
    // did. The target then ends at EncOffset() with the last page that was written whole.
    int EncodeWriteError() const { return FEncodeWriteError; }
    static int64_t GetFileLength(const std::string &name);

    // ---- Decoding ----
    // Raises EFOpenError when the file cannot be opened and EReadError when it cannot be read
    // (each with the file and the system's reason), EInvalidFile when it reads but is not Ogg
    // Vorbis.
    bool PrepareDecode(const std::string &name);
    // The errno of a read of the open file that failed, 0 when none did: the samples then ended
    // early. DecodeToFile raises it as an EReadError, DecodeToWav reports it.
    int DecodeReadError() const;
    int32_t Decode(void *buffer, int32_t length);
    void FinishDecode();
    void DecodeToFile(const std::string &target);
    void DecodeToWav(const std::string &target);
    static bool WavInfo(const std::string &name, int32_t &rate, int32_t &channels, int32_t &bits);

    bool JumpInRawBytes(int64_t pos);
    bool JumpInPCMSamples(int64_t pos);
    bool JumpInPCMBytes(int64_t pos);
    bool JumpInSeconds(double pos);
    int64_t TellInRawBytes();
    int64_t TellInPCMSamples();
    int64_t TellInPCMBytes();
    long double TellInSeconds();
    int64_t TotalInRawBytes();
    int64_t TotalInPCMSamples();
    int64_t TotalInPCMBytes();
    long double TotalInSeconds();

    // ---- Split and merge ----
    bool FileSplit(const std::string &source, const std::string &out1, const std::string &out2, int64_t pos,
                   TCutType cutType);
    bool Split(const std::string &out1, const std::string &out2, int64_t pos, TCutType cutType);
    // An empty output name leaves that part unwritten; without a second part the source is read
    // only as far as the cut.
    bool Split_vcut(const std::string &out1, const std::string &out2, int64_t sample);
    // On success the items hold the byte offsets where each joined part ends.
    bool Merge(TStringList &list, const std::string &output);
    // Writes source without the samples from first up to last into output in one pass (see
    // OggCutOut.h), with the split events; samples is the decoded length written. Unsuited leaves
    // the cut to a split and a join.
    TOggCutOut FileCutOut(const std::string &source, const std::string &output, int64_t first, int64_t last,
                          int64_t &samples);

    // ---- Caller-driven PCM conversion ----
    bool PCMPrepare(int srcRate, int srcChannels, int srcBits, int dstRate, int dstChannels, int dstBits);
    int32_t PCMSrcBufSize(int32_t len);
    int32_t PCMDstBufSize(int32_t len);
    // Converts src and appends what it produced to dst.
    bool PCMConvert(const void *src, int32_t srcLen, std::vector<uint8_t> &dst);
    void PCMClose();

protected:
    virtual void DoEncodeBegin(int64_t size);
    virtual void DoDecodeBegin(int64_t size);
    virtual void DoProgress(int64_t size);
    virtual void DoEncodeEnd();
    virtual void DoDecodeEnd();
    virtual void DoErrorMsg(const std::string &message);
    virtual void DoSplitBegin(int64_t size);
    virtual void DoSplitEnd();
    virtual void DoMergeBegin(int64_t size);
    virtual void DoMergeEnd();

private:
    struct Encoder;
    struct Decoder;

    bool OpenDecodeLevel(const std::string &name);
    void CloseDecodeLevel();
    void EncodeBuffer(Encoder &e, const void *buffer, int32_t length);
    void EndInput(Encoder &e);
    void EncodeFloat(const uint8_t *pcm, size_t bytes);
    bool DrainEncoder();
    bool WritePage(const void *header, long headerLen, const void *body, long bodyLen);
    bool WriteFlushedPages();
    // True when a sync of the pages failed: the encoding then failed as at a refused write.
    bool PageSyncFailed();
    void EncodeFailure();
    void EndEncode(bool fireEvent);
    int32_t FillDecoded(uint8_t *out, int32_t length);
    bool AfterJump(int result);
    void EncodeSource(TStream &in, bool modifyEvent);
    int BytesPerOutputFrame() const;
    void SplitProgress(int64_t readPosition);
    void DoMergeProgress(int count);

    TStringList FComments;
    int32_t FBits = 16;
    int32_t FEncodeToChannels = 2;
    uint8_t FBytesPerFrame = 4;
    bool FEncOffsetSet = false;
    int32_t FDecodeLevel = 0;
    bool FValid = false;
    int64_t FPCMCurrentPosition = 0;
    int64_t FSize = 0;
    int64_t FProgress = 0;
    int64_t FEncOffset = 0;
    int32_t FTime = 0;
    bool FEncoding = false;
    bool FSplitting = false;
    bool FMerging = false;
    bool FEndOfStream = false;
    int64_t FDamageLeftOut = 0;
    bool FEncodeFailed = false;
    int FEncodeWriteError = 0;
    bool FEncodeErrorTold = false; // the failure of the running encode was reported
    std::string FEncodeTarget;
    int64_t FMergeBytes = 0;
    std::unique_ptr<TFileStream> FEncodeFileStream;
    std::unique_ptr<Encoder> FEncoder;
    std::unique_ptr<Decoder> FDecoder;
    std::unique_ptr<PcmConverter> FPCMConverter;   // the caller-driven conversion
};
