// Import into a PCM document: an Ogg file decoded into the cassette, WAV and MP3 through the
// converter.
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
#include "recorder/LectureDocument.h"
#include "recorder/SectionDirectory.h"
#include "recorder/WorkingFiles.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <vector>

using namespace ImportSteps;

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
    const struct WorkFile {
        std::string Name;
        ~WorkFile() { DeleteFile(Name); }
    } work{source == file ? std::string() : source};
    const std::string cassette = FDoc.GetFTmpCassetteFileName();
    const std::string footer = FDoc.FTmpFooterFileName;
    // The directory is kept aside (in memory and in the footer file, should the program stop
    // half-way) while the new audio takes its place at the end of the audio.
    int64_t directoryPos = -1, size = -1;
    std::optional<SectionDirectory> directory;
    std::string unreadable; // a cassette that could not be read is not a damaged one
    try {
        TFileStream in(cassette, fmOpenRead | fmShareDenyNone);
        size = in.GetSize();
        directory = SectionDirectory::ReadFrom(in, size, DIRECTORY_SCAN_LIMIT, &directoryPos);
    } catch (const std::exception &e) {
        directory.reset();
        if (ErrorCodeOf(e) != 0)
            unreadable = WorkingFiles::ReadFailureText(cassette, ErrorCodeOf(e), e.what());
    }
    if (!directory || directoryPos < 0) {
        // Nothing was changed; the document goes on as it was.
        const std::string name = ExtractFileName(FDoc.CurrentKIVFile);
        ShowPlain(unreadable.empty() ? "File " + name + " is corrupt. Select another Meeting file."
                                     : "File " + name + " could not be read.\r\n" + unreadable);
        return TResult::Failed;
    }
    int32_t number = 0;
    std::string error;
    bool ok = false;
    {
        BusyGuard busy(FDoc);
        FDoc.CloseCassetteStream();
        FDoc.FCassetteIn = false;
        std::string kept;
        bool cut = false;
        try {
            kept = ReadBytes(cassette, directoryPos, size);
            WriteWholeFile(footer, kept);
            WorkingFiles::HideFile(footer);

            TMvOggVorbis ogg;
            ImportProgress progress(FHost.DialogParent());
            int64_t expected = -1;
            PrepareDecoder(ogg, source, FDoc.Format(), progress, error, expected);
            ogg.PCMDestinationPosition = directoryPos;
            {
                TFileStream out(cassette, fmOpenReadWrite | fmShareExclusive);
                out.SetSize(directoryPos);
            }
            cut = true;
            ogg.DecodeToFile(cassette);
            progress.End();
            const int64_t end = FileSizeOf(cassette);
            number = std::max(FDoc.FSectionCount, directory->SectionCount()) + 1;
            if (ogg.SampleRate != FDoc.FSampleRate || ogg.Channels != FDoc.CassChannels || expected <= 0
                || end - directoryPos != expected) {
                if (error.empty())
                    error = "File " + file + " could not be decoded to its full length.";
            } else if (end + static_cast<int64_t>(kept.size()) + SECTION_ENTRY_SIZE > MaxPcmOffset) {
                error = "File " + file + " does not fit into the document.";
            } else {
                const std::string name = facts.Title.empty() ? ImportedSectionName(false, "", file) : TitleName(facts.Title);
                directory->Entries.push_back(NewEntry(number, directoryPos, end, SectionTitle(name)));
                MarkTitleEnds(*directory);
                const std::string bytes = directory->Bytes();
                PutTailBack(cassette, end, bytes);
                ok = true;
            }
        } catch (const std::exception &e) {
            if (error.empty())
                error = e.what();
            // Asked while the new audio still takes its room.
            error = WithDiskFullNote(error, cassette);
        }
        if (!ok && cut) {
            try {
                PutTailBack(cassette, directoryPos, kept);
            } catch (const std::exception &) {
                // The copy stays in the footer file for the recovery at the next start.
                FHost.ReloadDocument(0);
                ShowError(DecodingErrorCaption, error);
                return TResult::Failed;
            }
        }
        DeleteFile(footer);
    }
    return Finish(ok ? number : 0, file, DecodingErrorCaption, error);
}

ImportController::TResult ImportController::ImportConverted(const std::string &file, const char *kind)
{
    FConv.ChangeFrom = file;
    FConv.ChangeFromType = kind;
    FConv.ChangeFromFreq = 0;
    FConv.ChangeTo = FDoc.GetFTmpCassetteFileName();
    FConv.ChangeToType = UpperCase(FConv.ChangeTo.substr(FConv.ChangeTo.size() - std::min<size_t>(3, FConv.ChangeTo.size())));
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
    }
    // The handlers refer to this call's progress and reports.
    FConv.OnConversionBegin = nullptr;
    FConv.OnConversionProgress = nullptr;
    FConv.OnConversionEnd = nullptr;
    FConv.OnException = nullptr;
    // The converter leaves the cassette as it was when the import fails; either way the
    // directory is read again, so the document is loaded.
    const int32_t number = ok ? FDoc.FSectionCount + 1 : 0;
    FHost.ReloadDocument(number);
    for (const auto &[text, code] : reports) {
        std::string caption = ConverterCaption;
        if (!code.empty() && code != "100" && code != "184" && code != "185")
            caption += " #" + code;
        Dialogs::MessageBox(nullptr, QString::fromStdString(text), QString::fromStdString(caption), mbOK,
                            TMsgDlgType::mtInformation);
    }
    return ok ? TResult::Imported : TResult::Failed;
}
