// Import into an Ogg document: a WAV encoded, an Ogg file copied when it joins the document's
// streams or transcoded otherwise, each as a new section file.
#include "conversion/pipelines/ImportController.h"

#include "base/Classes.h"
#include "base/SysUtils.h"
#include "conversion/MVAConv.h"
#include "conversion/DiskFull.h"
#include "conversion/MvOggVorbis.h"
#include "conversion/pipelines/BusyGuard.h"
#include "conversion/pipelines/ImportOggStream.h"
#include "conversion/pipelines/ImportSteps.h"
#include "platform/OwnFiles.h"
#include "recorder/LectureDocument.h"
#include "recorder/SectionDirectory.h"
#include "recorder/SectionFiles.h"
#include "recorder/WorkingFiles.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <vector>

using namespace ImportSteps;

bool ImportController::EncodeWav(const std::string &wav, const std::string &target, int32_t channels, std::string &error)
{
    TMvOggVorbis ogg;
    ImportProgress progress(FHost.DialogParent());
    int64_t sourceBytes = -1;
    ogg.OnEncodeBegin = [&](void *, int64_t size) {
        sourceBytes = size;
        progress.Begin(size);
    };
    ogg.OnProgress = [&](void *, int64_t position) { progress.Position(position); };
    ogg.OnErrorMsg = [&](void *, const std::string &message) {
        if (error.empty())
            error = message;
    };
    ogg.SetChannels(channels);
    ogg.EncodeToSampleRate = FDoc.FSampleRate;
    ogg.ConvertPCMOnEncode = true;
    ogg.FileName = target;
    ogg.SetEncOffset(0);
    ogg.Serial = SectionSerial;
    int32_t rate = 0, sourceChannels = 0, bits = 0;
    if (!TMvOggVorbis::WavInfo(wav, rate, sourceChannels, bits)) {
        error = ReplacePara(FConv.Messages[UnsupportedMessage], "%1", ExtractFileName(wav));
        return false;
    }
    const bool encoded = ogg.WavEncode(wav, static_cast<float>(std::clamp(FDoc.FOggQuality, 0, 10)) * 0.1f);
    progress.End();
    // The section must read back as Ogg Vorbis at the document's rate, of the WAV file's length.
    const TOggStreamFacts made = ReadOggStreamFacts(target);
    const int64_t expected = sourceBytes / std::max(1, sourceChannels * bits / 8) * FDoc.FSampleRate / std::max(1, rate);
    if (!encoded || ogg.EncodeFailed() || sourceBytes <= 0 || !made.Valid || made.Rate != FDoc.FSampleRate || made.Channels != channels
        || std::llabs(made.Samples - expected) > std::max<int64_t>(64, made.Rate / 100)) {
        if (error.empty())
            error = "File " + wav + " could not be encoded.";
        return false;
    }
    return true;
}

bool ImportController::CopyFile(const std::string &source, const std::string &target, std::string &error)
{
    try {
        TFileStream in(source, fmOpenRead | fmShareDenyNone);
        TFileStream out(target, fmCreate);
        const int64_t size = in.GetSize();
        ImportProgress progress(FHost.DialogParent());
        progress.Begin(size);
        std::vector<char> block(static_cast<size_t>(CopyBlock));
        int64_t done = 0;
        while (done < size) {
            const int64_t got = in.Read(block.data(), std::min(CopyBlock, size - done));
            if (got <= 0)
                break;
            out.WriteBuffer(block.data(), got);
            done += got;
            progress.Position(done);
        }
        progress.End();
        if (done != size) {
            error = "File " + source + " could not be read.";
            return false;
        }
    } catch (const std::exception &e) {
        error = e.what();
        return false;
    }
    return true;
}

bool ImportController::AppendFooterEntry(int32_t n, const std::string &name, std::string &error)
{
    const std::string footer = WorkingFiles::Footer(FDoc.WorkingFolder());
    SectionDirectory directory;
    if (FileExists(footer)) {
        std::string why;
        if (!SectionFiles::ReadFooter(footer, directory, &why)) {
            // A footer that could not be read is not a damaged one: then the file and the reason.
            const std::string name = ExtractFileName(FDoc.CurrentKIVFile);
            error = why.empty() || why == WorkingFiles::NoDirectoryText(footer)
                        ? "File " + name + " is corrupt. Select another Meeting file."
                        : "File " + name + " could not be read.\r\n" + why;
            return false;
        }
    } else {
        directory.FormatWord = FDoc.DocumentFormatWord();
    }
    directory.Entries.push_back(
        NewEntry(n, 0, std::min<int64_t>(FileSizeOf(FDoc.SectionTempFileName(n)), MaxPcmOffset), SectionTitle(name)));
    MarkTitleEnds(directory);
    // The footer is replaced whole, so a failure leaves the old one in place.
    if (std::string failure; !SectionFiles::WriteFooter(footer, directory, &failure)) {
        error = "Cannot open " + footer + (failure.empty() ? std::string() : "\r\n" + failure);
        return false;
    }
    WorkingFiles::HideFile(footer);
    return true;
}

ImportController::TResult ImportController::ImportIntoOgg(const std::string &file, TImportKind kind)
{
    // The streams already in the document decide the format of the new one.
    TOggStreamFacts reference;
    for (int32_t n = 1; n <= FDoc.FSectionCount && !reference.Valid; ++n)
        if (FileExists(FDoc.SectionTempFileName(n)))
            reference = ReadOggStreamFacts(FDoc.SectionTempFileName(n));
    TOggStreamFacts source;
    // The Ogg file read: file, or the first Vorbis stream of a file of several streams at once.
    std::string stream = file;
    if (kind == TImportKind::Ogg) {
        source = ReadOggStreamFacts(file);
        if (source.Valid)
            stream = SingleOggStream(file, OwnFiles::FreeName(FDoc.InWorkingFolder(ImportOggName)), source);
        if (!source.Valid || stream.empty()) {
            ShowError(DecodingErrorCaption, "File " + file + " is not valid Ogg Vorbis file");
            return TResult::Failed;
        }
    }
    const struct WorkFile {
        std::string Name;
        ~WorkFile() { DeleteFile(Name); }
    } streamFile{stream == file ? std::string() : stream};
    const int32_t channels = reference.Valid ? std::clamp(reference.Channels, 1, 2) : kind == TImportKind::Ogg
                                                                                         ? std::clamp(source.Channels, 1, 2)
                                                                                         : 1;
    const int32_t number = FDoc.FSectionCount + 1;
    const std::string target = FDoc.SectionTempFileName(number);
    const std::string work = OwnFiles::FreeName(FDoc.InWorkingFolder(ImportWavName));
    std::string error;
    bool ok = false;
    const char *caption = EncodingErrorCaption;
    {
        BusyGuard busy(FDoc);
        FDoc.CloseCassetteStream();
        DeleteFile(target); // a stray file of that name is no section of the document
        if (kind == TImportKind::Wav) {
            // Other sample formats (24-bit, float, ADPCM, A-law, more channels) are first made
            // 16-bit PCM through the codec layer.
            std::string wav = file;
            ok = true;
            if (!IsPlainPcmWav(file)) {
                ImportProgress progress(FHost.DialogParent());
                ok = ConvertWavToPcm16(file, work, progress, error);
                if (!ok)
                    error = DiskFullNote(work).empty()
                                ? ReplacePara(FConv.Messages[UnsupportedMessage], "%1", ExtractFileName(file))
                                : WithDiskFullNote(error, work);
                wav = work;
            }
            // A header whose data holds not one whole block gives no audio: no section is added.
            if (ok && WavFrames(wav) == 0) {
                ok = false;
                error = "File " + file + " holds no audio.";
            }
            ok = ok && EncodeWav(wav, target, channels, error);
            DeleteFile(work);
        } else if (reference.Valid ? reference.Joinable(source)
                                   : source.Links == 1 && source.Rate == FDoc.FSampleRate) {
            ok = CopyFile(stream, target, error);
        } else {
            // Another rate, channel count or set-up: decoded and encoded again in the document's.
            TMvOggVorbis decoder;
            ImportProgress progress(FHost.DialogParent());
            int64_t expected = -1;
            PrepareDecoder(decoder, stream, {channels, FDoc.FSampleRate, 16}, progress, error, expected);
            try {
                decoder.DecodeToWav(work);
            } catch (const std::exception &e) {
                error = e.what();
            }
            progress.End();
            caption = DecodingErrorCaption;
            // The work file is a 44-byte header and the decoded audio.
            if (error.empty() && expected > 0 && FileSizeOf(work) == WavHeaderSize + expected) {
                caption = EncodingErrorCaption;
                ok = EncodeWav(work, target, channels, error);
            } else if (error.empty()) {
                error = "File " + file + " could not be decoded to its full length.";
            }
            DeleteFile(work);
        }
        if (ok) {
            WorkingFiles::HideFile(target);
            ok = AppendFooterEntry(number, ImportedSectionName(false, "", file), error);
        }
        if (!ok) {
            // Asked while the new file still takes its room.
            error = WithDiskFullNote(error, target);
            DeleteFile(target);
        }
    }
    return Finish(ok ? number : 0, file, caption, error);
}
