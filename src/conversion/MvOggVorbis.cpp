/*
 * Keeps the encoder's basic settings, passes progress and state changes to optional handlers, and
 * wraps one PCM converter for callers that drive a conversion themselves. The PCM calls share that
 * converter: PCMPrepare creates it, the size queries and PCMConvert use it, and PCMClose drops it.
 * Split and merge notifications also keep flags that show whether such a job is running.
 */
#include "conversion/MvOggVorbis.h"

#include "conversion/MvOggVorbisState.h"

#include <sys/stat.h>

#include "platform/HeldFolder.h"

TMvOggVorbis::TMvOggVorbis(QObject *owner) : QObject(owner) {}

TMvOggVorbis::~TMvOggVorbis()
{
    // An encoding still open is ended first, then the decode levels are closed one by one; the
    // loop relies on each CloseDecodeLevel call lowering FDecodeLevel.
    EndEncode(false);
    while (FDecodeLevel > 0)
        CloseDecodeLevel();
}

void TMvOggVorbis::SetBits(int32_t n)
{
    if (n == FBits)
        return;
    FBits = n;
    // Bytes for one sample of every channel: 2 channels of 16 bits give 4. SetChannels repeats
    // this, so the two setters may be called in either order.
    FBytesPerFrame = static_cast<uint8_t>(FEncodeToChannels * FBits / 8);
}

void TMvOggVorbis::SetChannels(int32_t n)
{
    if (n == FEncodeToChannels)
        return;
    FEncodeToChannels = n;
    FBytesPerFrame = static_cast<uint8_t>(FEncodeToChannels * FBits / 8);
}

void TMvOggVorbis::SetEncOffset(int64_t offset)
{
    if (FEncoding)
        return;
    // Ignored while encoding. The separate flag lets an offset explicitly set to 0 be told from
    // one never set.
    FEncOffset = offset;
    FEncOffsetSet = true;
}

int64_t TMvOggVorbis::GetFileLength(const std::string &name)
{
    struct stat st {};
    // Directories and other non-regular files count as failures too, so 0 always means an existing
    // empty file.
    if (OwnFiles::Stat(name, &st) != 0 || !S_ISREG(st.st_mode))
        return -1;
    return st.st_size;
}

void TMvOggVorbis::DoEncodeBegin(int64_t size)
{
    if (OnEncodeBegin)
        OnEncodeBegin(this, size);
}

void TMvOggVorbis::DoDecodeBegin(int64_t size)
{
    if (OnDecodeBegin)
        OnDecodeBegin(this, size);
}

void TMvOggVorbis::DoProgress(int64_t size)
{
    if (OnProgress)
        OnProgress(this, size);
}

void TMvOggVorbis::DoEncodeEnd()
{
    if (OnEncodeEnd)
        OnEncodeEnd(this);
}

void TMvOggVorbis::DoDecodeEnd()
{
    if (OnDecodeEnd)
        OnDecodeEnd(this);
}

void TMvOggVorbis::DoErrorMsg(const std::string &message)
{
    if (OnErrorMsg)
        OnErrorMsg(this, message);
}

void TMvOggVorbis::DoSplitBegin(int64_t size)
{
    // The flag changes before the handler runs, so the handler already sees the new state; the end
    // and merge notifications follow the same order.
    FSplitting = true;
    if (OnSplitBegin)
        OnSplitBegin(this, size);
}

void TMvOggVorbis::DoSplitEnd()
{
    FSplitting = false;
    if (OnSplitEnd)
        OnSplitEnd(this);
}

void TMvOggVorbis::DoMergeBegin(int64_t size)
{
    FMerging = true;
    FMergeBytes = 0;
    if (OnMergeBegin)
        OnMergeBegin(this, size);
}

void TMvOggVorbis::DoMergeEnd()
{
    FMerging = false;
    if (OnMergeEnd)
        OnMergeEnd(this);
}

// ---- Caller-driven conversion ----

bool TMvOggVorbis::PCMPrepare(int srcRate, int srcChannels, int srcBits, int dstRate, int dstChannels, int dstBits)
{
    try {
        FPCMConverter = std::make_unique<PcmConverter>(PcmSpec {srcRate, srcChannels, srcBits},
                                                       PcmSpec {dstRate, dstChannels, dstBits});
        return true;
    } catch (const PcmConversionError &) {
        // A failed preparation also drops an earlier converter, so PCMConvert then returns false
        // instead of using the former formats.
        FPCMConverter.reset();
        return false;
    }
}

int32_t TMvOggVorbis::PCMDstBufSize(int32_t len)
{
    // Without a converter, the length comes back unchanged, as if no conversion took place.
    if (!FPCMConverter || len <= 0)
        return len;
    return static_cast<int32_t>(std::min<size_t>(FPCMConverter->EstimateOutput(static_cast<size_t>(len)), INT32_MAX));
}

int32_t TMvOggVorbis::PCMSrcBufSize(int32_t len)
{
    if (!FPCMConverter || len <= 0)
        return len;
    const PcmSpec &in = FPCMConverter->Input();
    const PcmSpec &out = FPCMConverter->Output();
    // Works back from output bytes to input bytes in whole frames, rounding down. For 176400 bytes
    // of 44100 Hz 16-bit stereo from 22050 Hz 16-bit mono: 44100 output frames, 22050 input
    // frames, 44100 bytes.
    const int64_t frames = static_cast<int64_t>(len) / out.BlockAlign() * in.SampleRate / out.SampleRate;
    return static_cast<int32_t>(std::min<int64_t>(frames * in.BlockAlign(), INT32_MAX));
}

bool TMvOggVorbis::PCMConvert(const void *src, int32_t srcLen, std::vector<uint8_t> &dst)
{
    // A negative length must stop here, since the cast to size_t would turn it into a huge count.
    if (!FPCMConverter || srcLen < 0)
        return false;
    FPCMConverter->Convert(static_cast<const uint8_t *>(src), static_cast<size_t>(srcLen), dst);
    return true;
}

void TMvOggVorbis::PCMClose()
{
    FPCMConverter.reset();
}
