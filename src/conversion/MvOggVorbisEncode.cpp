#include "conversion/MvOggVorbisState.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <new>

namespace {

// Frames handed to the analysis at once, so that a large buffer does not grow the encoder's
// memory.
constexpr size_t AnalysisFrames = 4096;

} // namespace

bool TMvOggVorbis::PrepareEncode(const std::string &target)
{
    if (FEncoding)
        return false;
    FEncodeFailed = false;
    FEncodeWriteError = 0;
    FEncodeErrorTold = false;
    FEncodeTarget = target;
    auto enc = std::make_unique<Encoder>();
    if (ConvertPCMOnEncode) {
        try {
            const PcmSpec in {SampleRate, Channels, FBits};
            const PcmSpec out {EncodeToSampleRate, FEncodeToChannels, FBits};
            if (!(in == out))
                enc->Converter = std::make_unique<PcmConverter>(in, out);
        } catch (const PcmConversionError &) {
            SetChannels(Channels);
            EncodeToSampleRate = SampleRate;
        }
    } else {
        SetChannels(Channels);
        EncodeToSampleRate = SampleRate;
    }
    FBytesPerFrame = static_cast<uint8_t>(std::clamp(FEncodeToChannels * FBits / 8, 0, 255));
    if ((FBits != 8 && FBits != 16) || FEncodeToChannels < 1 || FEncodeToChannels > 8 || EncodeToSampleRate < 1)
        return false;

    vorbis_info *vi = enc->Info.get();
    if (!UseBitrate) {
        if (vorbis_encode_init_vbr(vi, FEncodeToChannels, EncodeToSampleRate, Compression) != 0)
            return false;
    } else if (vorbis_encode_setup_managed(vi, FEncodeToChannels, EncodeToSampleRate, MaxBitrate, NominalBitrate,
                                           MinBitrate) != 0
               || vorbis_encode_ctl(vi, OV_ECTL_RATEMANAGE_AVG, nullptr) != 0 || vorbis_encode_setup_init(vi) != 0) {
        return false;
    }
    // Each line keeps its own value, also when a name repeats.
    for (const std::string &line : FComments.Items())
        vorbis_comment_add(enc->Comment.get(), line.c_str());
    if (!enc->Dsp.InitAnalysis(vi))
        return false;
    enc->Stream.Init(Serial);
    ogg_packet headers[3];
    vorbis_analysis_headerout(enc->Dsp.dsp(), enc->Comment.get(), &headers[0], &headers[1], &headers[2]);
    for (ogg_packet &p : headers)
        ogg_stream_packetin(enc->Stream.get(), &p);

    if (GetFileLength(target) < 0)
        TFileStream(target, fmCreate);
    auto file = std::make_unique<TFileStream>(target, fmOpenWrite | fmShareDenyNone);
    file->Seek(FEncOffset, soBeginning);
    FEncodeFileStream = std::move(file);
    FEncoder = std::move(enc);
    ogg_page page;
    while (ogg_stream_flush(FEncoder->Stream.get(), &page)) {
        if (!WritePage(page.header, page.header_len, page.body, page.body_len))
            break;
    }

    FSize = PCMSourceEndPos - PCMSourceStartPos;
    FPCMCurrentPosition = PCMSourceStartPos;
    FProgress = 0;
    FEndOfStream = false;
    FEncoding = true;
    DoEncodeBegin(FSize);
    if (FEncodeFailed)
        EncodeFailure();
    return true;
}

bool TMvOggVorbis::WritePage(const void *header, long headerLen, const void *body, long bodyLen)
{
    if (!FEncodeFileStream)
        return false;
    const auto put = [this](const void *data, long size) {
        const int64_t wrote = FEncodeFileStream->Write(data, size);
        // A short write to a regular file means the disk took no more.
        if (wrote != size)
            FEncodeWriteError = wrote < 0 ? errno : ENOSPC;
        return wrote == size;
    };
    if (!put(header, headerLen) || !put(body, bodyLen)) {
        FEncodeFailed = true;
        FEncodeFileStream.reset();
        return false;
    }
    FEncOffset += headerLen + bodyLen;
    return true;
}

void TMvOggVorbis::EncodeFailure()
{
    FEncodeFileStream.reset();
    // Told once, with the target and the system's reason.
    if (FEncodeErrorTold)
        return;
    FEncodeErrorTold = true;
    DoErrorMsg(EStreamError::StreamErrorText(SWriteError, FEncodeWriteError, FEncodeTarget));
}

void TMvOggVorbis::EncodeFloat(const uint8_t *pcm, size_t bytes)
{
    const int channels = FEncodeToChannels;
    const size_t frameBytes = FBytesPerFrame;
    size_t frames = bytes / frameBytes;
    while (frames > 0 && FEncodeFileStream) {
        const size_t n = std::min(frames, AnalysisFrames);
        float **buffer = vorbis_analysis_buffer(FEncoder->Dsp.dsp(), static_cast<int>(n));
        if (FBits == 16) {
            for (int c = 0; c < channels; ++c) {
                const uint8_t *p = pcm + 2 * c;
                float *out = buffer[c];
                for (size_t i = 0; i < n; ++i, p += frameBytes)
                    out[i] = static_cast<float>(static_cast<int16_t>(p[0] | (p[1] << 8))) / 32768.0f;
            }
        } else {
            for (int c = 0; c < channels; ++c) {
                const uint8_t *p = pcm + c;
                float *out = buffer[c];
                for (size_t i = 0; i < n; ++i, p += frameBytes)
                    out[i] = (static_cast<float>(*p) - 128.0f) / 128.0f;
            }
        }
        vorbis_analysis_wrote(FEncoder->Dsp.dsp(), static_cast<int>(n));
        DrainEncoder();
        pcm += n * frameBytes;
        frames -= n;
    }
}

bool TMvOggVorbis::DrainEncoder()
{
    Encoder &e = *FEncoder;
    ogg_packet packet;
    ogg_page page;
    while (vorbis_analysis_blockout(e.Dsp.dsp(), e.Dsp.block()) == 1) {
        vorbis_analysis(e.Dsp.block(), nullptr);
        vorbis_bitrate_addblock(e.Dsp.block());
        while (vorbis_bitrate_flushpacket(e.Dsp.dsp(), &packet) == 1) {
            ogg_stream_packetin(e.Stream.get(), &packet);
            while (!FEndOfStream && ogg_stream_pageout(e.Stream.get(), &page)) {
                if (!WritePage(page.header, page.header_len, page.body, page.body_len))
                    return false;
                if (ogg_page_eos(&page))
                    FEndOfStream = true;
                e.FlushedGranule = std::max<int64_t>(e.FlushedGranule, ogg_page_granulepos(&page));
            }
            if (PageEverySamples > 0 && !FEndOfStream && packet.granulepos - e.FlushedGranule >= PageEverySamples
                && !WriteFlushedPages())
                return false;
        }
    }
    return true;
}

bool TMvOggVorbis::WriteFlushedPages()
{
    Encoder &e = *FEncoder;
    ogg_page page;
    while (ogg_stream_flush(e.Stream.get(), &page)) {
        if (!WritePage(page.header, page.header_len, page.body, page.body_len))
            return false;
        FEndOfStream = FEndOfStream || ogg_page_eos(&page);
    }
    e.FlushedGranule = e.Stream.get()->granulepos;
    // Written bytes wait in the system's cache, which a power cut loses: they go to the disk now,
    // on a thread of their own, so that the caller (the window, while recording) never waits for
    // a busy disk.
    if (!e.PageSync)
        e.PageSync = std::make_unique<BackgroundSync>(FEncodeFileStream->Handle(), SyncPages);
    e.PageSync->Request();
    return !PageSyncFailed();
}

bool TMvOggVorbis::PageSyncFailed()
{
    // A disk that could not take the pages (a network file system out of room) ends the encoding
    // as a refused write does, at the first write after the sync said so.
    const int error = FEncoder && FEncoder->PageSync ? FEncoder->PageSync->Error() : 0;
    if (error == 0 || !FEncodeFileStream)
        return false;
    FEncodeWriteError = error;
    FEncodeFailed = true;
    FEncodeFileStream.reset();
    return true;
}

bool TMvOggVorbis::FlushPages()
{
    if (!FEncoding || !FEncodeFileStream)
        return false;
    if (WriteFlushedPages())
        return true;
    EncodeFailure();
    return false;
}

void TMvOggVorbis::Encode(const void *buffer, int32_t length)
{
    if (!FEncoding)
        return;
    Encoder &e = *FEncoder;
    const bool hadFile = FEncodeFileStream != nullptr;
    try {
        if (!PageSyncFailed())
            EncodeBuffer(e, buffer, length);
    } catch (const std::bad_alloc &) {
        // Out of memory: the stream on disk ends at the last page written.
        FEncodeFailed = true;
        FEncodeFileStream.reset();
    }
    if (hadFile && !FEncodeFileStream)
        EncodeFailure();
    if (length > 0) {
        FPCMCurrentPosition += length;
        FProgress += length;
    }
    DoProgress(FProgress);
}

void TMvOggVorbis::EncodeBuffer(Encoder &e, const void *buffer, int32_t length)
{
    if (!e.InputEnded && FEncodeFileStream) {
        const auto *data = static_cast<const uint8_t *>(buffer);
        const size_t size = length > 0 && data ? static_cast<size_t>(length) : 0;
        if (size > 0 && e.Converter) {
            e.Converted.clear();
            e.Converter->Convert(data, size, e.Converted);
            EncodeFloat(e.Converted.data(), e.Converted.size());
        } else if (size > 0) {
            // A frame split between two buffers is completed by the next one.
            size_t at = 0;
            if (!e.Partial.empty()) {
                at = std::min(size, FBytesPerFrame - e.Partial.size());
                e.Partial.insert(e.Partial.end(), data, data + at);
                if (e.Partial.size() == FBytesPerFrame) {
                    EncodeFloat(e.Partial.data(), e.Partial.size());
                    e.Partial.clear();
                }
            }
            const size_t whole = (size - at) / FBytesPerFrame * FBytesPerFrame;
            EncodeFloat(data + at, whole);
            e.Partial.insert(e.Partial.end(), data + at + whole, data + size);
        } else if (length == 0) {
            EndInput(e);
        }
    }
}

// The converter's delay line is emptied into the encoder, and the encoder is told the input ended,
// which writes its last blocks and the end-of-stream page.
void TMvOggVorbis::EndInput(Encoder &e)
{
    if (e.Converter) {
        e.Converted.clear();
        e.Converter->Finish(e.Converted);
        EncodeFloat(e.Converted.data(), e.Converted.size());
    }
    e.InputEnded = true;
    vorbis_analysis_wrote(e.Dsp.dsp(), 0);
    DrainEncoder();
}

void TMvOggVorbis::FinishEncode()
{
    if (!FEncoding)
        return;
    EndEncode(true);
}

void TMvOggVorbis::EndEncode(bool fireEvent)
{
    if (!FEncoding)
        return;
    Encoder &e = *FEncoder;
    const bool hadFile = FEncodeFileStream != nullptr;
    // The syncs asked for have run before the file is ended and again before it is closed; one
    // that failed counts as a failed write.
    const auto syncsDone = [&] {
        if (e.PageSync) {
            e.PageSync->Wait();
            PageSyncFailed();
        }
    };
    syncsDone();
    if (FEncodeFileStream) {
        // The input is ended here when the caller did not: the encoder's last blocks and the
        // end-of-stream page are written, then every page left in the stream.
        if (!e.InputEnded)
            EndInput(e);
        ogg_page page;
        while (FEncodeFileStream && ogg_stream_flush(e.Stream.get(), &page)) {
            WritePage(page.header, page.header_len, page.body, page.body_len);
            FEndOfStream = FEndOfStream || ogg_page_eos(&page);
        }
        syncsDone();
        // Bytes of an older, longer stream beyond the last page are cut off.
        if (FEncodeFileStream) {
            try {
                FEncodeFileStream->SetSize(FEncOffset);
            } catch (const EWriteError &e) {
                FEncodeFailed = true;
                FEncodeWriteError = e.ErrorCode;
                FEncodeFileStream.reset();
            }
        }
    }
    if (hadFile && !FEncodeFileStream && fireEvent)
        EncodeFailure();
    FEncOffsetSet = false;
    FEncoding = false;
    FEncodeFileStream.reset();
    FEncoder.reset();
    FComments.Clear();
    if (fireEvent)
        DoEncodeEnd();
}

void TMvOggVorbis::FileEncode(const std::string &source)
{
    TFileStream in(source, fmOpenRead | fmShareDenyNone);
    if (!PrepareEncode(FileName))
        return;
    EncodeSource(in, true);
}

// Encodes the source range in pieces of 1024 frames; the last piece of 0 bytes ends the stream.
// The file is read ahead in larger blocks, which spares a system call per piece; the block is no
// larger than the range (at least one piece), so a short source takes a small buffer.
void TMvOggVorbis::EncodeSource(TStream &in, bool modifyEvent)
{
    in.Seek(PCMSourceStartPos, soBeginning);
    const size_t piece = std::max<size_t>(FBytesPerFrame, 1) * 1024;
    const int64_t range = PCMSourceEndPos - PCMSourceStartPos;
    std::vector<uint8_t> ahead(static_cast<size_t>(
        std::clamp<int64_t>(range, static_cast<int64_t>(piece), static_cast<int64_t>(piece * 32))));
    size_t at = 0, have = 0;
    int64_t r;
    do {
        const auto n = static_cast<size_t>(std::clamp<int64_t>(PCMSourceEndPos - FPCMCurrentPosition, 0,
                                                               static_cast<int64_t>(piece)));
        if (have - at < n) {
            std::memmove(ahead.data(), ahead.data() + at, have - at);
            have -= at;
            at = 0;
            const int64_t want = std::clamp<int64_t>(PCMSourceEndPos - FPCMCurrentPosition - static_cast<int64_t>(have),
                                                     0, static_cast<int64_t>(ahead.size() - have));
            errno = 0;
            const int64_t got = in.Read(ahead.data() + have, want);
            if (got < 0) {
                // A source that cannot be read ends the encoding as failed, never as a shorter
                // stream taken for the whole one.
                const int error = errno != 0 ? errno : EIO;
                FEncodeFailed = true;
                FEncodeErrorTold = true;
                DoErrorMsg(EStreamError::StreamErrorText(SReadError, error, in.FileNameForErrors()));
                FEncodeFileStream.reset();
                EndEncode(true);
                return;
            }
            have += static_cast<size_t>(got);
        }
        r = static_cast<int64_t>(std::min(n, have - at));
        if (modifyEvent && OnModifyReadBuffer)
            OnModifyReadBuffer(this, ahead.data() + at, static_cast<int>(r));
        Encode(ahead.data() + at, static_cast<int32_t>(r));
        at += static_cast<size_t>(r);
    } while (r > 0);
    FinishEncode();
}

bool TMvOggVorbis::WavEncode(const std::string &source, float quality)
{
    if (!(quality >= 0.0f))
        quality = 0.0f;
    quality = std::min(quality, 1.0f);
    WavFileFormat format;
    if (!ReadWavFileFormat(source, format) || format.FormatTag != 1 || format.Channels < 1 || format.Channels > 2
        || (format.Bits != 8 && format.Bits != 16) || format.SampleRate < 1)
        return false;
    TFileStream in(source, fmOpenRead | fmShareDenyNone);

    // The component's format and source range are its caller's again afterwards.
    struct Saved {
        TMvOggVorbis &c;
        const float compression = c.Compression;
        const bool useBitrate = c.UseBitrate;
        const int32_t rate = c.SampleRate, channels = c.Channels, bits = c.FBits;
        const int64_t start = c.PCMSourceStartPos, end = c.PCMSourceEndPos;
        ~Saved()
        {
            c.Compression = compression;
            c.UseBitrate = useBitrate;
            c.SampleRate = rate;
            c.Channels = channels;
            c.SetBits(bits);
            c.PCMSourceStartPos = start;
            c.PCMSourceEndPos = end;
        }
    } saved {*this};
    Compression = quality;
    UseBitrate = false;
    SampleRate = format.SampleRate;
    Channels = format.Channels;
    SetBits(format.Bits);
    PCMSourceStartPos = format.DataStart;
    PCMSourceEndPos = format.DataStart + format.DataSize;
    if (!PrepareEncode(FileName))
        return false;
    EncodeSource(in, false);
    return !FEncodeFailed;
}
