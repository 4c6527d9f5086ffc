#include "conversion/pipelines/CompressController.h"

#include "base/Classes.h"
#include "base/SysUtils.h"
#include "conversion/DiskFull.h"
#include "conversion/MvOggVorbis.h"
#include "conversion/pipelines/BusyGuard.h"
#include "conversion/pipelines/ImportSteps.h"
#include "conversion/pipelines/OggComponentEvents.h"
#include "conversion/pipelines/SectionEncodePool.h"
#include "platform/UserInterface.h"
#include "recorder/LectureDocument.h"
#include "recorder/SectionDirectory.h"
#include "recorder/SectionFiles.h"
#include "recorder/WorkingFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace {

using ImportSteps::DecodingErrorCaption;
using ImportSteps::EncodingErrorCaption;
using ImportSteps::WriteWholeFile;

// Removes the files of a failed job unless it is committed.
class NewFiles {
public:
    ~NewFiles()
    {
        if (!FCommitted)
            for (const std::string &name : FNames)
                DeleteFile(name);
    }
    void Add(const std::string &name) { FNames.push_back(name); }
    void Commit() { FCommitted = true; }

private:
    std::vector<std::string> FNames;
    bool FCommitted = false;
};

void EndDecoding(TMvOggVorbis &ogg)
{
    while (ogg.GetDecoding())
        ogg.FinishDecode();
}

std::string SectionText(const char *what, int32_t n) { return "Section " + std::to_string(n) + " " + what; }

// Removes a working file the converted document no longer needs; when it stays, says which and why
// ("... working file <name> could not be removed: <reason>.").
bool RemoveWorkingFile(const std::string &name, std::string &stayed)
{
    errno = 0;
    if (DeleteFile(name))
        return true;
    const int error = errno;
    if (error == ENOENT && !FileExists(name))
        return true;
    stayed = "working file " + name + " could not be removed: " + (error ? std::strerror(error) : "unknown error") + ".";
    return false;
}

} // namespace

CompressController::CompressController(LectureDocument &doc, TMvOggVorbis &ogg, ICompressHost &host)
    : FDoc(doc), FOgg(ogg), FHost(host)
{
}

void CompressController::ReopenStream(bool wasAwake)
{
    if (wasAwake && FDoc.FSleep)
        FDoc.OpenCassetteStream(FDoc.GetFTmpCassetteFileName(), fmOpenReadWrite | fmShareDenyWrite);
}

void CompressController::ShowError(const char *caption, const std::string &text, bool warning)
{
    MessageRequest request;
    request.caption = QString::fromUtf8(caption);
    request.text = QString::fromStdString(text);
    request.type = warning ? TMsgDlgType::mtWarning : TMsgDlgType::mtError;
    request.buttons = mbOK;
    UserInterface::Current()->ShowMessage(request, FHost.DialogParent());
}

bool CompressController::RunJob(const std::function<bool(std::string &)> &job, const std::function<void()> &commit,
                                const char *errorCaption)
{
    BusyGuard busy(FDoc);
    const bool wasAwake = !FDoc.FSleep;
    FDoc.CloseCassetteStream();
    std::string error;
    bool ok = false;
    {
        OggComponentEvents events(FOgg);
        EndDecoding(FOgg);
        ok = job(error);
        if (!ok && !events.Error.empty())
            error = events.Error;
    }
    if (ok)
        commit();
    ReopenStream(wasAwake);
    if (ok)
        FHost.GoToSection(1);
    else if (!error.empty())
        ShowError(errorCaption, error);
    return ok;
}

bool CompressController::CompressCassette(int32_t rate, int32_t quality)
{
    if (FDoc.FSectionCount <= 0 || !IsAcceptedSampleRate(static_cast<uint32_t>(rate)) || quality < 0 || quality > 10)
        return false;
    return RunJob([&](std::string &error) { return CompressSections(rate, quality, error); },
                  [&] {
                      FDoc.FCassType = ctOgg;
                      FDoc.FCassTypeIsVorbis = true;
                      FDoc.FPlayRate = FDoc.FSampleRate = FOgg.EncodeToSampleRate;
                      FDoc.FOggQuality = quality;
                  },
                  EncodingErrorCaption);
}

bool CompressController::CompressSections(int32_t rate, int32_t quality, std::string &error)
{
    const std::string folder = FDoc.WorkingFolder();
    const std::string cassette = WorkingFiles::Cassette(folder);
    if (!FileExists(cassette))
        return false;
    std::optional<SectionDirectory> directory;
    int64_t audioEnd = -1;
    errno = 0;
    try {
        TFileStream in(cassette, fmOpenRead | fmShareDenyNone);
        directory = SectionDirectory::ReadFrom(in, in.GetSize(), DIRECTORY_SCAN_LIMIT, &audioEnd);
    } catch (const std::exception &e) {
        error = WorkingFiles::ReadFailureText(cassette, e) + "\r\nThe document was not compressed.";
        return false;
    }
    if (!directory || audioEnd < 0) {
        error = WorkingFiles::NoDirectoryText(cassette) + "\r\nThe document was not compressed.";
        return false;
    }

    const int32_t channels = FDoc.CassChannels;
    const int32_t bits = FDoc.CassBits;
    FOgg.Compression = static_cast<float>(quality) * 0.1f;
    FOgg.SetBits(bits);
    FOgg.SetChannels(channels);
    FOgg.Channels = channels;
    FOgg.SampleRate = FDoc.FSampleRate;
    FOgg.EncodeToSampleRate = rate;
    FOgg.Serial = SectionSerial;
    FOgg.ConvertPCMOnEncode = true;
    SectionEncodeSettings settings;
    settings.Cassette = cassette;
    settings.Compression = FOgg.Compression;
    settings.Bits = bits;
    settings.Channels = channels;
    settings.SampleRate = FDoc.FSampleRate;
    settings.EncodeToSampleRate = FOgg.EncodeToSampleRate;
    settings.Serial = SectionSerial;
    for (const char *line : SectionComments)
        settings.Comments.Add(line);

    // Each section is a stream of its own, so the sections are encoded side by side; progress
    // and the end of each section come back here, the ends in section order.
    NewFiles written;
    std::vector<SectionEncodeJob> jobs;
    for (int32_t n = 1; n <= FDoc.FSectionCount; ++n) {
        const int index = directory->IndexOfNumber(n);
        if (index < 0)
            continue; // no section of that number: nothing to encode
        const TSectionEntry &entry = directory->Entries[static_cast<size_t>(index)];
        SectionEncodeJob job;
        job.Number = n;
        job.End = std::min<int64_t>(entry.End, audioEnd);
        job.Start = std::min<int64_t>(entry.Start, job.End);
        job.Target = FDoc.SectionTempFileName(n);
        DeleteFile(job.Target); // an old longer file must not leave its tail behind
        written.Add(job.Target);
        jobs.push_back(job);
    }
    auto progress = UserInterface::Current()->MakeProgress(FHost.DialogParent());
    progress->SetColour(ProgressBlue);
    progress->Begin("Compressing file...", audioEnd);
    try {
        const bool encoded = SectionEncodePool::Run(
            settings, jobs, SectionEncodePool::WorkersFor(jobs.size()), [&](int64_t bytes) { progress->Advance(bytes); },
            [&](size_t i, const SectionEncodeResult &result) {
                if (!result.Ok) {
                    error = WithDiskFullNote(result.Error, jobs[i].Target);
                    return false;
                }
                WorkingFiles::HideFile(jobs[i].Target);
                TSectionEntry &entry = directory->Entries[static_cast<size_t>(directory->IndexOfNumber(jobs[i].Number))];
                entry.Start = 0;
                entry.End = static_cast<uint32_t>(std::min<int64_t>(FileSizeOf(jobs[i].Target), 0xFFFFFFFFLL));
                return true;
            });
        if (!encoded)
            return false;
        directory->FormatWord = MakeOggFormatWord(quality, static_cast<uint32_t>(FOgg.EncodeToSampleRate));
        const std::string footer = WorkingFiles::Footer(folder);
        written.Add(footer);
        if (std::string failure; !SectionFiles::WriteFooter(footer, *directory, &failure))
            throw EWriteError("Cannot write " + footer + (failure.empty() ? std::string() : "\r\n" + failure));
        WorkingFiles::HideFile(footer);
    } catch (const std::exception &e) {
        error = WithDiskFullNote(e.what(), WorkingFiles::Footer(folder));
        return false;
    }
    progress->End();
    // The cassette must go before the compressed files count: one left beside them makes the next
    // start take them for a compress that was cut off and drop them, with whatever was done to the
    // compressed document since. When it stays, the compressed files go and the document is the
    // uncompressed one it was.
    std::string reason;
    if (!RemoveWorkingFile(cassette, reason)) {
        error = "The " + reason + "\r\nThe document was not compressed.";
        return false;
    }
    written.Commit();
    return true;
}

bool CompressController::DecompressCassette(int32_t rate)
{
    if (FDoc.FSectionCount <= 0 || !IsAcceptedSampleRate(static_cast<uint32_t>(rate)))
        return false;
    int32_t channels = 0;
    std::string left;
    const bool ok = RunJob([&](std::string &error) { return DecompressSections(rate, channels, error, left); },
                           [&] {
                               FDoc.FCassType = ctPCM;
                               FDoc.FCassTypeIsVorbis = false;
                               FDoc.FPlayRate = FDoc.FSampleRate = rate;
                               FDoc.CassChannels = channels;
                               FDoc.CassBits = 16;
                           },
                           DecodingErrorCaption);
    if (ok && !left.empty())
        ShowError(DecodingErrorCaption, "The document is decompressed, but " + left, true);
    return ok;
}

bool CompressController::DecompressSections(int32_t rate, int32_t &channels, std::string &error, std::string &left)
{
    const std::string folder = FDoc.WorkingFolder();
    const std::string footer = WorkingFiles::Footer(folder);
    SectionDirectory directory;
    if (!SectionFiles::ReadFooter(footer, directory, &error)) {
        if (!error.empty())
            error += "\r\nThe document was not decompressed.";
        return false;
    }

    // The PCM takes the channels of the streams (16-bit samples), not the format word's, which
    // does not carry them for an Ogg document.
    std::vector<int32_t> sections;
    for (int32_t n = 1; n <= FDoc.FSectionCount; ++n)
        if (directory.IndexOfNumber(n) >= 0)
            sections.push_back(n);
    if (sections.empty())
        return false;
    {
        int64_t frames = 0;
        int32_t streamRate = 0;
        if (!OggStreamFrames(FDoc.SectionTempFileName(sections.front()), frames, streamRate, channels)) {
            error = SectionText("is not a valid Ogg Vorbis file.", sections.front());
            return false;
        }
        channels = std::clamp(channels, 1, 2);
    }

    const std::string cassette = WorkingFiles::Cassette(folder);
    NewFiles written;
    written.Add(cassette);
    std::unique_ptr<IProgress> progress;
    int64_t expected = -1;
    int32_t current = 0;
    FOgg.OnDecodeBegin = [&](void *, int64_t size) {
        expected = size;
        progress = UserInterface::Current()->MakeProgress(FHost.DialogParent());
        progress->SetColour(ProgressBlue);
        progress->Begin("Decompressing Section #" + std::to_string(current), size);
    };
    FOgg.OnProgress = [&](void *, int64_t position) {
        if (progress && FOgg.GetDecoding())
            progress->SetPosition(position);
    };
    try {
        WriteWholeFile(cassette, std::string());
        for (const int32_t n : sections) {
            const std::string source = FDoc.SectionTempFileName(n);
            if (!FileExists(source)) {
                error = SectionText("is missing.", n);
                return false;
            }
            const int64_t start = std::max<int64_t>(FileSizeOf(cassette), 0);
            current = n;
            expected = -1;
            FOgg.FileName = source;
            FOgg.ConvertPCMOnDecode = true;
            FOgg.SampleRate = rate;
            FOgg.Channels = channels;
            FOgg.SetBits(16);
            FOgg.PCMDestinationPosition = start;
            FOgg.DecodeToFile(cassette);
            progress.reset();
            const int64_t end = FileSizeOf(cassette);
            if (expected < 0 || end - start != expected) {
                error = SectionText("could not be decoded to its full length.", n);
                return false;
            }
            if (end > 0xFFFFFFFFLL) {
                error = SectionText("does not fit into the uncompressed document.", n);
                return false;
            }
            TSectionEntry &entry = directory.Entries[static_cast<size_t>(directory.IndexOfNumber(n))];
            entry.Start = static_cast<uint32_t>(start);
            entry.End = static_cast<uint32_t>(end);
        }
        directory.FormatWord = MakePcmFormatWord(channels, 16, static_cast<uint32_t>(rate));
        const std::string bytes = directory.Bytes();
        TFileStream out(cassette, fmOpenReadWrite | fmShareExclusive);
        out.Seek(0, soEnd);
        out.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    } catch (const std::exception &e) {
        progress.reset();
        EndDecoding(FOgg);
        // Asked while the new cassette still takes its room.
        error = WithDiskFullNote(e.what(), cassette);
        return false;
    }
    // Only now that every section is in the cassette do the compressed files go. A section file
    // left beside the cassette makes the next start take the document for the compressed one it
    // was, so until the first of them is gone the decompress is undone when one stays: the
    // cassette goes and the document is the compressed one it was.
    std::string reason;
    if (!RemoveWorkingFile(FDoc.SectionTempFileName(sections.front()), reason)) {
        error = "The " + reason + "\r\nThe document was not decompressed.";
        return false;
    }
    written.Commit();
    WorkingFiles::HideFile(cassette);
    // From here on the cassette is all the document has: a section file that stays is tried once
    // more after the others and the compressed directory; what still stays, the user learns of.
    std::vector<std::string> stayed;
    for (size_t i = 1; i < sections.size(); ++i)
        if (const std::string file = FDoc.SectionTempFileName(sections[i]); !RemoveWorkingFile(file, reason))
            stayed.push_back(file);
    stayed.push_back(footer);
    for (const std::string &file : stayed)
        if (!RemoveWorkingFile(file, reason))
            left += (left.empty() ? "the " : "\r\nThe ") + reason;
    return true;
}
