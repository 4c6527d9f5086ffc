#include "conversion/MvOggVorbisState.h"
#include "conversion/MvOggVorbisPages.h"

#include "base/SysUtils.h"


#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

namespace {

using ReadSource = OggReadSource;

// A failed read returns nothing with errno set, as vorbisfile asks, and is kept for the decoder.
size_t VorbisReadFunc(void *ptr, size_t size, size_t count, void *source)
{
    auto *s = static_cast<ReadSource *>(source);
    if (!s || size == 0)
        return 0;
    errno = 0;
    const int64_t n = s->Stream->Read(ptr, static_cast<int64_t>(size * count));
    if (n < 0) {
        const int error = errno != 0 ? errno : EIO;
        if (s->Error == 0)
            s->Error = error;
        errno = error;
    }
    return n > 0 ? static_cast<size_t>(n) / size : 0;
}

int VorbisSeekFunc(void *source, ogg_int64_t offset, int whence)
{
    auto *s = static_cast<ReadSource *>(source);
    if (!s)
        return -1;
    const TSeekOrigin origin = whence == SEEK_SET ? soBeginning : whence == SEEK_CUR ? soCurrent : soEnd;
    return s->Stream->Seek(offset, origin) >= 0 ? 0 : -1;
}

// The stream belongs to the decoder state, which frees it after ov_clear.
int VorbisCloseFunc(void *) { return 0; }

long VorbisTellFunc(void *source)
{
    auto *s = static_cast<ReadSource *>(source);
    return s ? static_cast<long>(s->Stream->GetPosition()) : -1;
}

const ov_callbacks Callbacks = {VorbisReadFunc, VorbisSeekFunc, VorbisCloseFunc, VorbisTellFunc};

int64_t ScaleFrames(int64_t frames, int from, int to)
{
    if (from <= 0 || from == to)
        return frames;
    return static_cast<int64_t>(std::llround(static_cast<long double>(frames) * to / from));
}

} // namespace

int TMvOggVorbis::BytesPerOutputFrame() const
{
    return Channels * FBits / 8;
}

bool TMvOggVorbis::OpenDecodeLevel(const std::string &name)
{
    if (FDecodeLevel > 0) {
        ++FDecodeLevel;
        return true;
    }
    FValid = true;
    FEndOfStream = false;
    auto d = std::make_unique<Decoder>();
    try {
        d->Stream = std::make_unique<TFileStream>(name, fmOpenRead | fmShareDenyNone);
    } catch (const EStreamError &e) {
        FValid = false;
        // A missing or locked file is no decode (false, as callers that only ask a length
        // expect); any other failure to open is told with the file and the system's reason.
        if (e.ErrorCode == 0 || e.ErrorCode == ENOENT || e.ErrorCode == EACCES || e.ErrorCode == EPERM)
            return false;
        throw;
    }
    FileName = name;
    FDamageLeftOut = 0;
    // vorbisfile and libogg write out of bounds on pages that do not fit together, on the first
    // seek or read: they are handed a damaged file's sound pages only, which fit together as
    // those of a sound file (checked as one), and a file with none is refused.
    bool sound = false;
    try {
        const TOggPages pages = CheckOggPages(*d->Stream);
        if (pages == TOggPages::Damaged) {
            d->View = TOggPageView::OfSoundPages(*d->Stream);
            if (d->View && CheckOggPages(*d->View) != TOggPages::Sound)
                d->View.reset();
        }
        TStream &read = d->View ? static_cast<TStream &>(*d->View) : *d->Stream;
        sound = (pages == TOggPages::Sound || d->View) && read.Seek(0, soBeginning) == 0;
    } catch (const EStreamError &) {
        // A file that cannot be read is not bad data: the failure is told as it is.
        FValid = false;
        throw;
    } catch (const Exception &) {
    }
    d->Reading.Stream = d->View ? static_cast<TStream *>(d->View.get()) : d->Stream.get();
    const bool opened = sound && ov_open_callbacks(&d->Reading, &d->File, nullptr, 0, Callbacks) == 0;
    d->Open = opened;
    if (d->Reading.Error != 0) {
        FValid = false;
        throw EReadError(SReadError, d->Reading.Error, FileName);
    }
    if (!opened) {
        FValid = false;
        throw EInvalidFile("File " + FileName + " is not valid Ogg Vorbis file");
    }
    // What is left of a damaged file holds no audio: nothing of it is sound.
    if (d->View && ov_pcm_total(&d->File, -1) <= 0) {
        FValid = false;
        throw EInvalidFile("File " + FileName + " is not valid Ogg Vorbis file");
    }
    if (d->View)
        FDamageLeftOut = std::max<int64_t>(d->View->BytesLeftOut(), 1);
    // vorbisfile starts a chained file past the audio of its first link; a seek to the start
    // brings it back.
    if (ov_streams(&d->File) > 1)
        ov_pcm_seek(&d->File, 0);
    FComments.Clear();
    if (const vorbis_comment *vc = ov_comment(&d->File, -1)) {
        for (int i = 0; i < vc->comments; ++i)
            FComments.Add(std::string(vc->user_comments[i], static_cast<size_t>(vc->comment_lengths[i])));
    }
    const vorbis_info *vi = ov_info(&d->File, -1);
    const int bits = FBits == 8 ? 8 : 16;
    d->Input = PcmSpec {static_cast<int>(vi->rate), vi->channels, bits};
    d->Output = d->Input;
    if (ConvertPCMOnDecode) {
        try {
            const PcmSpec wanted {SampleRate, Channels, bits};
            if (!(wanted == d->Input))
                d->Converter = std::make_unique<PcmConverter>(d->Input, wanted);
            d->Output = wanted;
        } catch (const PcmConversionError &) {
            d->Output = d->Input;
        }
    }
    SampleRate = d->Output.SampleRate;
    Channels = d->Output.Channels;
    // The links of a chained file may each have their own rate: each is converted to the output
    // rate on its own, so the length is the sum of the links' converted lengths.
    int64_t outputFrames = 0;
    const long links = std::max(ov_streams(&d->File), 1L);
    for (long link = 0; link < links; ++link) {
        const vorbis_info *li = ov_info(&d->File, static_cast<int>(link));
        const int64_t frames = std::max<int64_t>(ov_pcm_total(&d->File, static_cast<int>(link)), 0);
        outputFrames += ScaleFrames(frames, li ? static_cast<int>(li->rate) : d->Input.SampleRate, d->Output.SampleRate);
    }
    FSize = outputFrames * d->Output.BlockAlign();
    MaxBitrate = static_cast<int32_t>(vi->bitrate_upper);
    NominalBitrate = static_cast<int32_t>(vi->bitrate_nominal);
    MinBitrate = static_cast<int32_t>(vi->bitrate_lower);
    FTime = static_cast<int32_t>(std::floor(std::max(ov_time_total(&d->File, 0), 0.0)));
    FProgress = 0;
    FPCMCurrentPosition = std::max<int64_t>(PCMDestinationPosition, 0);
    FDecoder = std::move(d);
    ++FDecodeLevel;
    return true;
}

void TMvOggVorbis::CloseDecodeLevel()
{
    if (FDecodeLevel == 1)
        FDecoder.reset();
    if (FDecodeLevel > 0)
        --FDecodeLevel;
}

bool TMvOggVorbis::PrepareDecode(const std::string &name)
{
    if (!OpenDecodeLevel(name))
        return false;
    DoDecodeBegin(FSize);
    return true;
}

void TMvOggVorbis::FinishDecode()
{
    CloseDecodeLevel();
    DoDecodeEnd();
}

int32_t TMvOggVorbis::FillDecoded(uint8_t *out, int32_t length)
{
    Decoder &d = *FDecoder;
    const int word = d.Output.Bits / 8;
    int32_t filled = 0;
    while (filled < length) {
        if (d.PendingStart < d.Pending.size()) {
            const size_t n = std::min(d.Pending.size() - d.PendingStart, static_cast<size_t>(length - filled));
            std::memcpy(out + filled, d.Pending.data() + d.PendingStart, n);
            d.PendingStart += n;
            filled += static_cast<int32_t>(n);
            if (d.PendingStart == d.Pending.size()) {
                d.Pending.clear();
                d.PendingStart = 0;
            }
            continue;
        }
        if (FEndOfStream)
            break;
        // Without conversion the samples go straight into the caller's buffer.
        const bool direct = !d.Converter;
        if (!direct)
            d.Raw.resize(16384);
        char *target = direct ? reinterpret_cast<char *>(out + filled) : reinterpret_cast<char *>(d.Raw.data());
        const int want = direct ? length - filled : static_cast<int>(d.Raw.size());
        int link = d.Link;
        const long n = ov_read(&d.File, target, want, 0, word, word - 1, &link);
        // A read that failed ends the samples here; DecodeReadError() tells it.
        if (n <= 0 || d.Reading.Error != 0) {
            FEndOfStream = true;
            if (d.Converter)
                d.Converter->Finish(d.Pending);
            continue;
        }
        const auto *bytes = reinterpret_cast<const uint8_t *>(target);
        if (link != d.Link) {
            // A chained file may change its format from one link to the next: the rest of the
            // old link is flushed and the new one gets its own conversion.
            d.Link = link;
            const vorbis_info *vi = ov_info(&d.File, link);
            const PcmSpec linkSpec {vi ? static_cast<int>(vi->rate) : d.Input.SampleRate,
                                    vi ? vi->channels : d.Input.Channels, d.Output.Bits};
            if (!(linkSpec == d.Input)) {
                if (d.Converter)
                    d.Converter->Finish(d.Pending);
                d.Input = linkSpec;
                d.Converter.reset();
                try {
                    if (!(linkSpec == d.Output))
                        d.Converter = std::make_unique<PcmConverter>(linkSpec, d.Output);
                } catch (const PcmConversionError &) {
                    FEndOfStream = true;
                    continue;
                }
            }
        }
        if (d.Converter)
            d.Converter->Convert(bytes, static_cast<size_t>(n), d.Pending);
        else if (!direct || d.PendingStart < d.Pending.size())
            d.Pending.insert(d.Pending.end(), bytes, bytes + n);
        else
            filled += static_cast<int32_t>(n);
    }
    return filled;
}

int32_t TMvOggVorbis::Decode(void *buffer, int32_t length)
{
    int32_t result = -1;
    if (FDecoder) {
        result = length > 0 && buffer ? FillDecoded(static_cast<uint8_t *>(buffer), length) : 0;
        FProgress += result;
        FPCMCurrentPosition += result;
    }
    DoProgress(FProgress);
    return result;
}

int TMvOggVorbis::DecodeReadError() const { return FDecoder ? FDecoder->Reading.Error : 0; }

int32_t TMvOggVorbis::GetTime()
{
    try {
        if (OpenDecodeLevel(FileName))
            CloseDecodeLevel();
    } catch (const Exception &) {
    }
    return FTime;
}

void TMvOggVorbis::DecodeToFile(const std::string &target)
{
    if (!PrepareDecode(FileName))
        return;
    try {
        TFileStream out(target, fmOpenWrite | fmShareExclusive);
        if (PCMDestinationPosition < 0) {
            const int64_t end = out.Seek(0, soEnd);
            PCMDestinationPosition = end;
            FPCMCurrentPosition = end;
        } else {
            out.Seek(PCMDestinationPosition, soBeginning);
        }
        std::vector<uint8_t> buffer(4096);
        int32_t r;
        while ((r = Decode(buffer.data(), static_cast<int32_t>(buffer.size()))) > 0)
            out.WriteBuffer(buffer.data(), r);
        if (const int error = DecodeReadError(); error != 0)
            throw EReadError(SReadError, error, FileName);
    } catch (...) {
        FinishDecode();
        throw;
    }
    FinishDecode();
}

void TMvOggVorbis::DecodeToWav(const std::string &target)
{
    if (!PrepareDecode(FileName))
        return;
    bool ok = false;
    int writeError = 0;
    {
        DeleteFile(target);
        errno = 0;
        PcmWavWriter out;
        ok = out.Open(target, Channels, SampleRate, FBits == 8 ? 8 : 16);
        std::vector<uint8_t> buffer(4096);
        int32_t r;
        while (ok && (r = Decode(buffer.data(), static_cast<int32_t>(buffer.size()))) > 0)
            ok = out.Write(buffer.data(), r);
        // A RIFF file cannot describe more than 4 GiB of samples: the writer refuses them.
        ok = out.Finish() && ok;
        writeError = ok ? 0 : errno;
    }
    const int readError = DecodeReadError();
    if (!ok || readError != 0) {
        DeleteFile(target);
        DoErrorMsg(readError != 0 ? EStreamError::StreamErrorText(SReadError, readError, FileName)
                                  : EStreamError::StreamErrorText(SWriteError, writeError, target));
    }
    FinishDecode();
}

// ---- Positions ----

bool TMvOggVorbis::AfterJump(int result)
{
    if (result != 0)
        return false;
    // Samples of the old position are dropped, and reading goes on also after an earlier end.
    if (FDecoder->Converter)
        FDecoder->Converter->Reset();
    FDecoder->Pending.clear();
    FDecoder->PendingStart = 0;
    FEndOfStream = false;
    return true;
}

bool TMvOggVorbis::JumpInRawBytes(int64_t pos)
{
    if (FDecoder && FDecoder->View)
        pos = FDecoder->View->ViewOffset(pos);
    return FDecoder && AfterJump(ov_raw_seek(&FDecoder->File, pos));
}

bool TMvOggVorbis::JumpInPCMSamples(int64_t pos)
{
    return FDecoder && AfterJump(ov_pcm_seek(&FDecoder->File, pos));
}

bool TMvOggVorbis::JumpInPCMBytes(int64_t pos)
{
    const int frame = BytesPerOutputFrame();
    if (!FDecoder || frame <= 0)
        return false;
    return JumpInPCMSamples(ScaleFrames(pos / frame, FDecoder->Output.SampleRate, FDecoder->Input.SampleRate));
}

bool TMvOggVorbis::JumpInSeconds(double pos)
{
    return FDecoder && AfterJump(ov_time_seek(&FDecoder->File, pos));
}

int64_t TMvOggVorbis::TellInRawBytes()
{
    if (!FDecoder)
        return 0;
    const int64_t at = std::max<int64_t>(ov_raw_tell(&FDecoder->File), 0);
    return FDecoder->View ? FDecoder->View->FileOffset(at) : at;
}

int64_t TMvOggVorbis::TellInPCMSamples()
{
    return FDecoder ? std::max<int64_t>(ov_pcm_tell(&FDecoder->File), 0) : 0;
}

int64_t TMvOggVorbis::TellInPCMBytes()
{
    if (!FDecoder)
        return 0;
    return ScaleFrames(TellInPCMSamples(), FDecoder->Input.SampleRate, FDecoder->Output.SampleRate)
           * std::max(BytesPerOutputFrame(), 0);
}

long double TMvOggVorbis::TellInSeconds()
{
    return FDecoder ? std::max(ov_time_tell(&FDecoder->File), 0.0) : 0.0L;
}

int64_t TMvOggVorbis::TotalInRawBytes()
{
    if (!FDecoder)
        return 0;
    const int64_t total = std::max<int64_t>(ov_raw_total(&FDecoder->File, -1), 0);
    return FDecoder->View ? FDecoder->View->FileOffset(total) : total;
}

int64_t TMvOggVorbis::TotalInPCMSamples()
{
    return FDecoder ? std::max<int64_t>(ov_pcm_total(&FDecoder->File, -1), 0) : 0;
}

int64_t TMvOggVorbis::TotalInPCMBytes()
{
    if (!FDecoder)
        return 0;
    return ScaleFrames(TotalInPCMSamples(), FDecoder->Input.SampleRate, FDecoder->Output.SampleRate)
           * std::max(BytesPerOutputFrame(), 0);
}

long double TMvOggVorbis::TotalInSeconds()
{
    return FDecoder ? std::max(ov_time_total(&FDecoder->File, -1), 0.0) : 0.0L;
}
