// Audio export of a compressed document, whose sections are Ogg Vorbis files of their own: OGG
// copies the section files as they are (the whole document joins them without re-encoding), WAV
// decodes them at the chosen rate with the streams' own channels. Each file is written beside its
// target and renamed when complete; a failure is shown and leaves existing files alone.
#include "conversion/pipelines/ExportController.h"
#include "platform/PartialFiles.h"

#include "base/Classes.h"
#include "base/SysUtils.h"
#include "conversion/DiskFull.h"
#include "conversion/MvOggVorbis.h"
#include "conversion/MvOggVorbisPages.h"
#include "conversion/OggChain.h"
#include "conversion/SafeTargetFile.h"
#include "conversion/pipelines/BusyGuard.h"
#include "conversion/pipelines/OggComponentEvents.h"
#include "platform/OwnFiles.h"
#include "platform/UserInterface.h"
#include "recorder/LectureDocument.h"

#include <algorithm>
#include <cerrno>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

namespace {

constexpr int64_t CopyPiece = 0x10000;
constexpr const char *Exporting = "Exporting...";

// The channels of an Ogg Vorbis file (0 when it is none).
int32_t StreamChannels(const std::string &file)
{
    TMvOggVorbis probe;
    probe.ConvertPCMOnDecode = false;
    try {
        if (!probe.PrepareDecode(file))
            return 0;
    } catch (const std::exception &) {
        return 0;
    }
    const int32_t channels = probe.Channels;
    probe.FinishDecode();
    return channels;
}

} // namespace

bool ExportController::CopySectionFile(int32_t section, const std::string &target, IProgress &progress, std::string &error)
{
    const std::string source = FDoc.SectionTempFileName(section);
    const std::string part = ExportJobs::PartName(target);
    const PartialFiles::Lock writing(part);
    try {
        {
            TFileStream file(source, fmOpenRead | fmShareDenyNone);
            // A damaged section is copied as its sound pages, as it plays.
            const std::unique_ptr<TOggPageView> view =
                CheckOggPages(file) == TOggPages::Damaged ? TOggPageView::OfSoundPages(file) : nullptr;
            TStream &in = view ? static_cast<TStream &>(*view) : file;
            in.Seek(0, soBeginning);
            TFileStream out(part, fmCreate);
            std::vector<uint8_t> piece(CopyPiece);
            for (int64_t got; (got = in.Read(piece.data(), CopyPiece)) != 0;) {
                // A read that fails is no end of the section: the copy would be passed off whole.
                if (got < 0)
                    throw EReadError(SReadError, errno != 0 ? errno : EIO, source);
                out.WriteBuffer(piece.data(), got);
                progress.Advance(got);
            }
        }
        if (CommitPartialFile(part, target))
            return true;
        error = WriteFailure("Cannot write " + target, part, errno);
    } catch (const std::exception &e) {
        error = WriteFailure(ExportJobs::NamingTarget(e.what(), part, target), part);
    }
    DeleteFile(part);
    return false;
}

bool ExportController::MergeSections(const std::vector<int32_t> &sections, const std::string &output,
                                     std::string &error)
{
    TStringList list;
    for (const int32_t n : sections)
        list.Add(FDoc.SectionTempFileName(n));
    auto progress = UserInterface::Current()->MakeProgress(FParent);
    OggComponentEvents events(FOgg, &error);
    FOgg.OnMergeBegin = [&](void *, int64_t size) {
        progress->SetColour(ProgressBlue);
        progress->Begin("Merging Sections...", size);
    };
    FOgg.OnProgress = [&](void *, int64_t position) { progress->SetPosition(position); };
    FOgg.OnMergeEnd = [&](void *) { progress->End(); };
    const bool ok = FOgg.Merge(list, output);
    progress->End();
    if (!ok && error.empty())
        error = "Cannot write " + output;
    if (!ok) {
        // The joined file is about as large as the section files together.
        int64_t needed = 0;
        for (const int32_t n : sections)
            needed += std::max<int64_t>(FileSizeOf(FDoc.SectionTempFileName(n)), 0);
        error = WriteFailure(error, output, 0, needed);
    }
    return ok;
}

bool ExportController::JoinSections(const std::string &output, std::string &error)
{
    // A section whose set-up cannot be read stays with the run before it: the join says what is
    // wrong with it.
    std::vector<std::vector<int32_t>> runs;
    std::optional<TOggStreamSetup> runSetup;
    for (int32_t n = 1; n <= FDoc.FSectionCount; ++n) {
        const std::optional<TOggStreamSetup> setup = ReadOggStreamSetup(FDoc.SectionTempFileName(n));
        if (runs.empty() || (setup && runSetup && !(*setup == *runSetup))) {
            runs.emplace_back();
            runSetup.reset();
        }
        runs.back().push_back(n);
        if (!runSetup)
            runSetup = setup;
    }
    if (runs.size() == 1)
        return MergeSections(runs.front(), output, error);

    // Each run of several sections is joined in the working folder first.
    std::vector<std::string> links, joined;
    bool ok = true;
    for (size_t i = 0; ok && i < runs.size(); ++i) {
        if (runs[i].size() == 1) {
            links.push_back(FDoc.SectionTempFileName(runs[i].front()));
            continue;
        }
        joined.push_back(OwnFiles::FreeName(FDoc.WorkingFolder() + "~$mvkiv_j" + std::to_string(i + 1) + ".ogg"));
        links.push_back(joined.back());
        ok = MergeSections(runs[i], joined.back(), error);
    }
    if (ok) {
        int64_t total = 0;
        for (const std::string &link : links)
            total += std::max<int64_t>(FileSizeOf(link), 0);
        auto progress = UserInterface::Current()->MakeProgress(FParent);
        progress->SetColour(ProgressBlue);
        progress->Begin("Merging Sections...", total);
        int writeError = 0;
        try {
            TFileStream out(output, fmCreate);
            uint32_t serial = ExportSerial;
            for (size_t i = 0; ok && i < links.size(); ++i) {
                ok = AppendOggLink(links[i], out, serial, writeError);
                progress->Advance(std::max<int64_t>(FileSizeOf(links[i]), 0));
                if (!ok && writeError == 0)
                    error = "File " + links[i] + " is not valid Ogg Vorbis file";
            }
        } catch (const std::exception &e) {
            writeError = errno;
            error = e.what();
            ok = false;
        }
        progress->End();
        if (!ok && error.empty())
            error = "Cannot write " + output;
        if (!ok && (writeError != 0 || error.rfind("Cannot", 0) == 0))
            error = WriteFailure(error, output, writeError, total);
    }
    for (const std::string &file : joined)
        DeleteFile(file);
    if (!ok)
        DeleteFile(output);
    return ok;
}

bool ExportController::DecodeToWav(const std::string &source, const std::string &target, const std::string &caption,
                                   int32_t rate, std::string &error, int32_t channels)
{
    const int32_t sourceChannels = StreamChannels(source);
    if (channels <= 0)
        channels = sourceChannels;
    if (sourceChannels <= 0) {
        error = "File " + source + " is not valid Ogg Vorbis file";
        return false;
    }
    const std::string part = ExportJobs::PartName(target);
    const PartialFiles::Lock writing(part);
    auto progress = UserInterface::Current()->MakeProgress(FParent);
    int64_t needed = 0; // the PCM bytes the file was to hold
    {
        OggComponentEvents events(FOgg, &error);
        FOgg.OnDecodeBegin = [&](void *, int64_t size) {
            needed = size;
            progress->Begin(caption, size);
        };
        FOgg.OnProgress = [&](void *, int64_t position) { progress->SetPosition(position); };
        FOgg.ConvertPCMOnDecode = true;
        FOgg.SampleRate = rate;
        FOgg.Channels = std::clamp(channels, 1, 2); // a stereo document stays stereo
        FOgg.SetBits(16);
        FOgg.FileName = source;
        FOgg.PCMDestinationPosition = 0;
        try {
            FOgg.DecodeToWav(part);
        } catch (const std::exception &e) {
            if (error.empty())
                error = e.what();
        }
    }
    progress->End();
    int commitError = 0;
    if (error.empty() && FileExists(part)) {
        if (CommitPartialFile(part, target))
            return true;
        commitError = errno;
    }
    if (error.empty())
        error = "Cannot write " + target;
    // The component has removed what it wrote; the room the whole file needed tells.
    error = WriteFailure(ExportJobs::NamingTarget(error, part, target), part, commitError, needed);
    DeleteFile(part);
    return false;
}

bool ExportController::ExportOggDocument(const TExportOptions &options)
{
    FWriteFailed = false;
    FFiles.clear();
    if (options.Type == TExportType::MP3 || FDoc.FSectionCount <= 0 || options.Target.empty())
        return false;
    FFiles = ExportJobs::FileNames(options.Target, options.Scope, FDoc.FSectionCount);
    if (!ConfirmTargets())
        return false;

    BusyGuard busy(FDoc);
    const bool toOgg = options.Type == TExportType::OGG;
    const int32_t rate = options.Rate > 0 ? options.Rate : FDoc.FSampleRate;
    const std::string &target = FFiles.front();
    std::string error;
    bool ok = true;
    if (toOgg && options.Scope != TExportScope::CST) {
        // Copies of the section files; one progress for all of them.
        const int32_t first = options.Scope == TExportScope::MSG ? FDoc.FMessageNumber : 1;
        const int32_t last = options.Scope == TExportScope::MSG ? FDoc.FMessageNumber : FDoc.FSectionCount;
        int64_t total = 0;
        for (int32_t n = first; n <= last; ++n)
            total += std::max<int64_t>(FileSizeOf(FDoc.SectionTempFileName(n)), 0);
        auto progress = UserInterface::Current()->MakeProgress(FParent);
        progress->Begin(Exporting, total);
        for (int32_t n = first; ok && n <= last; ++n)
            ok = CopySectionFile(n, FFiles[static_cast<size_t>(n - first)], *progress, error);
        progress->End();
    } else if (toOgg) {
        // The whole document: the sections joined into one stream, or the one section copied.
        if (FDoc.FSectionCount == 1) {
            auto progress = UserInterface::Current()->MakeProgress(FParent);
            progress->Begin(Exporting, std::max<int64_t>(FileSizeOf(FDoc.SectionTempFileName(1)), 0));
            ok = CopySectionFile(1, target, *progress, error);
            progress->End();
        } else {
            const std::string part = ExportJobs::PartName(target);
            const PartialFiles::Lock writing(part);
            ok = JoinSections(part, error);
            if (ok && !CommitPartialFile(part, target)) {
                ok = false;
                error = WriteFailure("Cannot write " + target, part, errno);
            }
            if (!ok) {
                DeleteFile(part);
                error = error.empty() ? "Cannot write " + target : ExportJobs::NamingTarget(error, part, target);
            }
        }
    } else if (options.Scope == TExportScope::ALL) {
        for (int32_t n = 1; ok && n <= FDoc.FSectionCount; ++n)
            ok = DecodeToWav(FDoc.SectionTempFileName(n), FFiles[static_cast<size_t>(n - 1)],
                             "Exporting Section #" + std::to_string(n), rate, error);
    } else if (options.Scope == TExportScope::MSG || FDoc.FSectionCount == 1) {
        const int32_t n = options.Scope == TExportScope::MSG ? FDoc.FMessageNumber : 1;
        ok = DecodeToWav(FDoc.SectionTempFileName(n), target, Exporting, rate, error);
    } else {
        // The sections are joined into a work file first and decoded from there.
        // Sections of differing set-ups are chained there; the file keeps the most channels.
        const std::string joined = FDoc.SectionTempFileName(0);
        int32_t channels = 0;
        for (int32_t n = 1; n <= FDoc.FSectionCount; ++n)
            channels = std::max(channels, StreamChannels(FDoc.SectionTempFileName(n)));
        ok = JoinSections(joined, error) && DecodeToWav(joined, target, Exporting, rate, error, channels);
        DeleteFile(joined);
    }

    const std::string caption = toOgg ? "Quorvel - OGG" : "Quorvel - PCM";
    if (!ok) {
        Show(FailureCaption(toOgg ? "KIV (merging error)" : "KIV (decoding error)"), error);
        return false;
    }
    if (options.Scope == TExportScope::ALL || !options.TextFile.empty())
        Show(caption, ExportJobs::CompletionList(options.TextFile, FFiles));
    else
        Show(caption, "Export Done! File " + ExtractFileName(target) + " created!");
    return true;
}
