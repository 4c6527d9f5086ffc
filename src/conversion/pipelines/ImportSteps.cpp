/*
 * Provides the steps an import is built from: byte ranges and section entries of a cassette, a
 * gauge for one job, and the handling of Ogg and WAV sources. SingleOggStream may swap both the
 * path and the facts of an Ogg source, and PrepareDecoder ties a decoder to the gauge. A WAV file
 * that IsPlainPcmWav turns down can be rewritten by ConvertWavToPcm16. WavFrames and
 * ConvertWavToPcm16 turn standard exceptions into return values, while ReadBytes, WriteWholeFile
 * and PutTailBack let stream exceptions through to the caller.
 */
#include "conversion/pipelines/ImportSteps.h"

#include "conversion/TitleCodePage.h"
#include "base/Classes.h"
#include "base/SysUtils.h"
#include "conversion/MvOggVorbis.h"
#include "conversion/PcmConverter.h"
#include "conversion/Waveio.h"
#include "conversion/pipelines/ImportOggStream.h"
#include "base/Exceptions.h"
#include "platform/AudioFormat.h"
#include "platform/UserInterface.h"

#include <algorithm>
#include <cstring>

namespace ImportSteps {

// The range is half-open: from 100 to 150 gives the 50 bytes at offsets 100 to 149. When to is not
// above from, the result is an empty string, though the file is still opened.
std::string ReadBytes(const std::string &name, int64_t from, int64_t to)
{
    TFileStream in(name, fmOpenRead | fmShareDenyNone);
    std::string bytes(static_cast<size_t>(std::max<int64_t>(to - from, 0)), '\0');
    in.Seek(from, soBeginning);
    in.ReadBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    return bytes;
}

void WriteWholeFile(const std::string &name, const std::string &bytes)
{
    TFileStream out(name, fmCreate);
    out.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
}

// Cuts the file at size and appends tail: puts a cassette's directory back after its audio.
void PutTailBack(const std::string &name, int64_t size, const std::string &tail)
{
    TFileStream out(name, fmOpenReadWrite | fmShareExclusive);
    out.SetSize(size);
    out.Seek(size, soBeginning);
    out.WriteBuffer(tail.data(), static_cast<int64_t>(tail.size()));
}

// Every complete entry of a directory ends with the title end mark where its title has room for
// it after the carriage return, as the readers of older documents expect.
void MarkTitleEnds(SectionDirectory &directory)
{
    for (TSectionEntry &entry : directory.Entries) {
        const void *cr = std::memchr(entry.Title, '\r', SECTION_TITLE_SIZE);
        if (cr && static_cast<const char *>(cr) - entry.Title < SECTION_TITLE_SIZE - 4)
            std::memset(entry.Title + SECTION_TITLE_SIZE - 4, 0xFC, 4);
    }
}

// The casts keep the low 32 bits, so the caller has to hold both offsets within MaxPcmOffset;
// 0x100000010 would be stored as 0x10. A title longer than SECTION_TITLE_SIZE is cut there, and no
// terminator is added.
TSectionEntry NewEntry(int32_t n, int64_t start, int64_t end, const std::string &title)
{
    TSectionEntry entry;
    entry.Number = n;
    entry.Start = static_cast<uint32_t>(start);
    entry.End = static_cast<uint32_t>(end);
    std::memcpy(entry.Title, title.data(), std::min<size_t>(title.size(), SECTION_TITLE_SIZE));
    return entry;
}

// A UTF-8 name (an Ogg TITLE comment) as a section name: in the title code page, cleaned as a typed
// name is.
std::string TitleName(const std::string &utf8) { return TitleCodePage::CleanName(TitleCodePage::FromUtf8(utf8)); }

const char *ConverterPassCaption(int titleIndex)
{
    switch (titleIndex) {
    case 1: return "Preparing...";
    case 5: return "Copying...";
    case 14: return "Creating...";
    case 15: return ImportingCaption;
    default: return "Converting...";
    }
}

ImportProgress::ImportProgress(QWidget *parent) : FParent(parent) {}

ImportProgress::~ImportProgress() = default;

// The colour is read here, so a later SetColour shows from the next Begin on. A second Begin
// without End replaces the earlier gauge.
void ImportProgress::Begin(int64_t maximum, const char *caption)
{
    FProgress = UserInterface::Current()->MakeProgress(FParent);
    FProgress->SetColour(FColour);
    FProgress->Begin(caption, maximum);
}

void ImportProgress::Position(int64_t position)
{
    if (FProgress)
        FProgress->SetPosition(position);
}

// Does nothing when no gauge is open, so it may be called twice: ConvertWavToPcm16 ends the gauge
// before its length check and again in its handler.
void ImportProgress::End()
{
    if (FProgress)
        FProgress->End();
    FProgress.reset();
}

std::string SingleOggStream(const std::string &file, const std::string &work, TOggStreamFacts &facts)
{
    // A file with no stream counted also comes back as it is, so a non-empty result does not prove
    // that facts.Valid is set.
    if (facts.Streams <= 1)
        return file;
    if (!ExtractFirstVorbisStream(file, work))
        return {};
    // From here on facts describe the extracted stream, even if the check below then refuses it.
    facts = ReadOggStreamFacts(work);
    if (facts.Valid && facts.Streams == 1)
        return work;
    DeleteFile(work);
    return {};
}

// 8-bit stereo passes; 24-bit mono and 16-bit with six channels do not.
bool IsPlainPcmWav(const std::string &file)
{
    int32_t rate = 0, channels = 0, bits = 0;
    return TMvOggVorbis::WavInfo(file, rate, channels, bits) && (bits == 8 || bits == 16) && channels >= 1 && channels <= 2;
}

// An empty but readable file gives 0, which callers must keep apart from the -1 of a failure.
int64_t WavFrames(const std::string &file)
{
    try {
        TFileWaveStream in(QString::fromStdString(file), nullptr);
        return in.Size();
    } catch (const std::exception &) {
        return -1;
    }
}

bool ConvertWavToPcm16(const std::string &source, const std::string &target, ImportProgress &progress,
                       std::string &error)
{
    constexpr int64_t Frames = 16384;
    try {
        TFileWaveStream in(QString::fromStdString(source), nullptr);
        TPCMWaveReader reader(&in);
        const TACMWaveFormat &pcm = reader.PCMFormat();
        const PcmSpec from{static_cast<int>(pcm.nSamplesPerSec), pcm.nChannels, pcm.wBitsPerSample};
        // The rate is kept and channels are only ever reduced: six become two, while mono stays
        // mono.
        const PcmSpec to{from.SampleRate, std::min(from.Channels, 2), 16};
        PcmConverter converter(from, to);
        const TACMWaveFormat outFormat = TACMWaveFormat::Pcm(pcm.nSamplesPerSec, static_cast<uint16_t>(to.Channels), 16, 0);
        TFileWaveStream out(QString::fromStdString(target), &outFormat);
        // Write counts in frames, not bytes. A conversion that yielded nothing is skipped, and a
        // short write is raised as an error so that the handler below removes the target.
        const auto write = [&](const std::vector<uint8_t> &bytes) {
            const int64_t frames = static_cast<int64_t>(bytes.size()) / to.BlockAlign();
            if (frames > 0 && out.Write(bytes.data(), frames) != frames)
                throw EWriteError(SWriteError, errno, target);
        };
        // Sized by the source's frame, since the reader fills it before conversion: at 4 bytes a
        // frame, 16384 frames take 65536 bytes.
        std::vector<uint8_t> buffer(static_cast<size_t>(Frames * std::max(1, from.BlockAlign()))), converted;
        progress.Begin(reader.Size());
        int64_t done = 0;
        for (int64_t n; (n = reader.Read(buffer.data(), Frames)) > 0;) {
            converted.clear();
            converter.Convert(buffer.data(), static_cast<size_t>(n * from.BlockAlign()), converted);
            write(converted);
            done += n;
            progress.Position(done);
        }
        // Whatever the converter gives out only at the end must be written before the file is
        // closed, or the last samples would be lost.
        converted.clear();
        converter.Finish(converted);
        write(converted);
        out.Close();
        progress.End();
        // Reading can stop early without an exception, so the frames read are compared with the
        // promised length; a truncated source fails instead of giving a shorter section.
        if (done < reader.Size())
            throw EReadError(SReadError);
    } catch (const std::exception &e) {
        progress.End();
        // Both streams are local to the try block and are already destroyed here, so the partial
        // target is no longer held open by them.
        DeleteFile(target);
        error = e.what();
        return false;
    }
    return true;
}

// Sets ogg up to decode file into PCM of the given format, showing its progress and keeping its
// first error message; expected receives the PCM bytes the decode is to give.
void PrepareDecoder(TMvOggVorbis &ogg, const std::string &file, const TWaveFormat &format, ImportProgress &progress,
                    std::string &error, int64_t &expected)
{
    // The handlers set below hold references to ogg, progress, error and expected, so these must
    // outlive the decode or the handlers must be replaced first. expected keeps the caller's value
    // until the decode begins.
    ogg.FileName = file;
    ogg.ConvertPCMOnDecode = true;
    ogg.SampleRate = format.SampleRate;
    ogg.Channels = format.Channels;
    ogg.SetBits(format.Bits);
    ogg.OnDecodeBegin = [&](void *, int64_t total) {
        expected = total;
        progress.Begin(total);
    };
    // OnProgress is not specific to decoding, so positions reported outside a decode are kept off
    // this gauge.
    ogg.OnProgress = [&](void *, int64_t position) {
        if (ogg.GetDecoding())
            progress.Position(position);
    };
    ogg.OnErrorMsg = [&](void *, const std::string &message) {
        if (error.empty())
            error = message;
    };
}

} // namespace ImportSteps
