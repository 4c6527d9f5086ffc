// Import into a PCM document: an Ogg file decoded, WAV and MP3 through the converter, each into a
// work file first; the cassette changes only when the new audio is whole on the disk, and then
// under a journal, so that an import ended at any moment leaves the document as it was or with
// the new section whole.
#include "conversion/pipelines/ImportController.h"

#include "base/Classes.h"
#include "base/Exceptions.h"
#include "base/SysUtils.h"
#include "conversion/MVAConv.h"
#include "conversion/DiskFull.h"
#include "conversion/MvOggVorbis.h"
#include "conversion/pipelines/BusyGuard.h"
#include "conversion/pipelines/ImportOggStream.h"
#include "conversion/pipelines/ImportSteps.h"
#include "platform/Dialogs.h"
#include "platform/OwnFiles.h"
#include "recorder/AudioEditPcmCut.h"
#include "recorder/LectureDocument.h"
#include "recorder/PcmCassette.h"
#include "recorder/SectionDirectory.h"
#include "recorder/WorkingFiles.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <vector>

using namespace ImportSteps;


namespace {

// The work file of a PCM import, whose name makes the converter write a cassette of its own.
constexpr const char *ImportCassetteName = "~$mvkiv_import.cas";

// A work file under name in the working folder: what an earlier import left there goes first.
std::string FreshWorkFile(const std::string &name)
{
    DeleteFile(name);
    return OwnFiles::FreeName(name);
}

struct WorkFile {
    std::string Name;
    ~WorkFile()
    {
        if (!Name.empty())
            DeleteFile(Name);
    }
};

// What a box says of the failure e of a step on the working files: the file it names (else
// file) and the system's reason.
std::string FailureText(const std::exception &e, const std::string &file)
{
    const auto *stream = dynamic_cast<const EStreamError *>(&e);
    const std::string named = stream && !stream->FileName.empty() ? stream->FileName : file;
    return dynamic_cast<const EReadError *>(&e) ? WorkingFiles::ReadFailureText(named, e)
                                                 : WorkingFiles::WriteFailureText(named, e);
}

} // namespace

std::optional<PcmCassette::TCassetteDirectory> ImportController::CassetteDirectory()
{
    std::string why;
    std::optional<PcmCassette::TCassetteDirectory> found = PcmCassette::ReadDirectory(FDoc.GetFTmpCassetteFileName(), &why);
    if (!found) {
        // Nothing was changed; the document goes on as it was.
        const std::string name = ExtractFileName(FDoc.CurrentKIVFile);
        ShowPlain(why.empty() || why == WorkingFiles::NoDirectoryText(FDoc.GetFTmpCassetteFileName())
                      ? "File " + name + " is corrupt. Select another Meeting file."
                      : "File " + name + " could not be read.\r\n" + why);
    }
    return found;
}

bool ImportController::AppendToCassette(const std::string &work, int64_t length, PcmCassette::TCassetteDirectory found,
                                        TSectionEntry entry, std::string &error)
{
    const std::string cassette = FDoc.GetFTmpCassetteFileName();
    const int64_t audioEnd = found.Offset;
    const int64_t end = audioEnd + length;
    if (length <= 0 || end + static_cast<int64_t>(found.Directory.Bytes().size()) + SECTION_ENTRY_SIZE > MaxPcmOffset) {
        error = "File " + ExtractFileName(work) + " does not fit into the document.";
        return false;
    }
    entry.Start = static_cast<uint32_t>(audioEnd);
    entry.End = static_cast<uint32_t>(end);
    found.Directory.Entries.push_back(entry);
    MarkTitleEnds(found.Directory);
    bool journalled = false;
    try {
        // The work file holds the audio alone, on the disk, before the journal names it.
        {
            TFileStream out(work, fmOpenReadWrite | fmShareExclusive);
            out.SetSize(length);
            out.Flush();
        }
        ImportProgress progress(FHost.DialogParent());
        progress.Begin(length);
        AudioEditPcmCut::AppendJournalled(FDoc.WorkingFolder(), cassette, work, audioEnd, found.Directory.Bytes(), nullptr,
                                          journalled);
        progress.End();
        return true;
    } catch (const std::exception &e) {
        error = FailureText(e, cassette);
    }
    // Once its journal is on the disk the new section is finished from it, now or at the next start.
    if (journalled && AudioEditPcmCut::FinishInterrupted(FDoc.WorkingFolder(), cassette))
        return true;
    if (journalled) {
        FPending = true;
        error += "\r\nThe new section will be added when Quorvel starts again.";
    }
    error = WithDiskFullNote(error, cassette);
    return false;
}

ImportController::TResult ImportController::ImportOggIntoPcm(const std::string &file)
{
    TOggStreamFacts facts = ReadOggStreamFacts(file);
    // A file of several streams at once gives its first Vorbis stream.
    const std::string stream = OwnFiles::FreeName(FDoc.InWorkingFolder(ImportOggName));
    const std::string source = facts.Valid ? SingleOggStream(file, stream, facts) : std::string();
    if (source.empty()) {
        ShowError(DecodingErrorCaption, "File " + file + " is not valid Ogg Vorbis file");
        return TResult::Failed;
    }
    const WorkFile streamFile{source == file ? std::string() : source};
    const std::optional<PcmCassette::TCassetteDirectory> found = CassetteDirectory();
    if (!found)
        return TResult::Failed;
    int32_t number = 0;
    std::string error;
    bool ok = false;
    {
        BusyGuard busy(FDoc);
        FDoc.CloseCassetteStream();
        FDoc.FCassetteIn = false;
        const WorkFile work{FreshWorkFile(FDoc.InWorkingFolder(ImportCassetteName))};
        try {
            TMvOggVorbis ogg;
            ImportProgress progress(FHost.DialogParent());
            int64_t expected = -1;
            PrepareDecoder(ogg, source, FDoc.Format(), progress, error, expected);
            ogg.PCMDestinationPosition = 0;
            { TFileStream created(work.Name, fmCreate); }
            ogg.DecodeToFile(work.Name);
            progress.End();
            const int64_t length = FileSizeOf(work.Name);
            number = std::max(FDoc.FSectionCount, found->Directory.SectionCount()) + 1;
            if (ogg.SampleRate != FDoc.FSampleRate || ogg.Channels != FDoc.CassChannels || expected <= 0 || length != expected) {
                if (error.empty())
                    error = "File " + file + " could not be decoded to its full length.";
            } else {
                const std::string name = facts.Title.empty() ? ImportedSectionName(false, "", file) : TitleName(facts.Title);
                ok = AppendToCassette(work.Name, length, *found, NewEntry(number, 0, 0, SectionTitle(name)), error);
            }
        } catch (const std::exception &e) {
            if (error.empty())
                error = FailureText(e, work.Name);
            // Asked while the new audio still takes its room.
            error = WithDiskFullNote(error, work.Name);
        }
    }
    return Finish(ok ? number : 0, file, DecodingErrorCaption, error);
}

ImportController::TResult ImportController::ImportConverted(const std::string &file, const char *kind)
{
    const std::optional<PcmCassette::TCassetteDirectory> found = CassetteDirectory();
    if (!found)
        return TResult::Failed;
    // The converter makes a cassette of the new audio alone, which is then appended.
    const WorkFile work{FreshWorkFile(FDoc.InWorkingFolder(ImportCassetteName))};
    FConv.ChangeFrom = file;
    FConv.ChangeFromType = kind;
    FConv.ChangeFromFreq = 0;
    FConv.ChangeTo = work.Name;
    FConv.ChangeToType = "CAS";
    FConv.ChangeToFreq = FDoc.FSampleRate;
    FConv.SetToChannels(FDoc.CassChannels);
    FConv.SetToBits(FDoc.CassBits);
    FConv.ChangeToMessageStart = FConv.ChangeToMessageEnd = 0;
    ImportProgress progress(FHost.DialogParent());
    int64_t minimum = 0;
    FConv.OnConversionBegin = [&](void *, int64_t min, int64_t max, int titleIndex, const std::string &, uint32_t colour) {
        minimum = min;
        progress.SetColour(colour);
        progress.Begin(max - min, ConverterPassCaption(titleIndex));
    };
    FConv.OnConversionProgress = [&](void *, int64_t position) { progress.Position(position - minimum); };
    FConv.OnConversionEnd = [&](void *) { progress.End(); };
    // The converter's notices and errors, each in its own box; codes other than the completion
    // notices are named in the caption.
    std::vector<std::pair<std::string, std::string>> reports;
    FConv.OnException = [&](void *, const std::string &text, const std::string &code) { reports.emplace_back(text, code); };
    FConv.OnConversionDone = nullptr;

    bool ok = false;
    const int32_t number = std::max(FDoc.FSectionCount, found->Directory.SectionCount()) + 1;
    {
        BusyGuard busy(FDoc);
        FDoc.CloseCassetteStream();
        FDoc.FCassetteIn = false;
        try {
            ok = FConv.DoImport();
        } catch (const std::exception &e) {
            reports.emplace_back(e.what(), "");
            ok = false;
        }
        progress.End();
        if (ok) {
            // The converter's cassette: the new audio, then a directory of its one section.
            std::string error;
            std::string why;
            const std::optional<PcmCassette::TCassetteDirectory> made = PcmCassette::ReadDirectory(work.Name, &why);
            const int first = made ? made->Directory.FirstLiveIndex() : -1;
            if (first < 0) {
                error = why.empty() ? "File " + file + " could not be converted." : why;
            } else {
                TSectionEntry entry = made->Directory.Entries[static_cast<size_t>(first)];
                entry.Number = number;
                ok = AppendToCassette(work.Name, made->Offset, *found, entry, error);
            }
            ok = ok && first >= 0;
            if (!ok) {
                // The converter's completion notice is no longer true.
                std::erase_if(reports, [](const auto &report) { return report.second == "184"; });
                reports.emplace_back(error, "");
            }
        }
    }
    // The handlers refer to this call's progress and reports.
    FConv.OnConversionBegin = nullptr;
    FConv.OnConversionProgress = nullptr;
    FConv.OnConversionEnd = nullptr;
    FConv.OnException = nullptr;
    // The cassette is as it was when the import fails; either way the directory is read again,
    // so the document is loaded (unless the cassette waits for the next start to be finished).
    if (FPending) {
        FPending = false;
        FDoc.FCassetteIn = true;
    } else {
        FHost.ReloadDocument(ok ? number : 0);
    }
    for (const auto &[text, code] : reports) {
        std::string caption = ConverterCaption;
        if (!code.empty() && code != "100" && code != "184" && code != "185")
            caption += " #" + code;
        Dialogs::MessageBox(nullptr, QString::fromStdString(text), QString::fromStdString(caption), mbOK,
                            TMsgDlgType::mtInformation);
    }
    return ok ? TResult::Imported : TResult::Failed;
}
