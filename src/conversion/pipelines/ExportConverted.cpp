// WAV and MP3 export of a PCM document through the audio converter. The jobs run one after the
// other, each to its end, so every job completes exactly once; the first failure ends the export,
// after the converter has shown why. The converter writes beside each target and renames.
#include "conversion/pipelines/ExportController.h"

#include "base/SysUtils.h"
#include "conversion/MVAConv.h"
#include "conversion/TitleCodePage.h"
#include "conversion/pipelines/BusyGuard.h"
#include "recorder/LectureDocument.h"
#include "recorder/SectionDirectory.h"
#include "recorder/WorkingFiles.h"

#include <optional>

namespace {

constexpr const char *Artist = "Quorvel Export";

const char *ScopeName(TExportScope scope)
{
    switch (scope) {
    case TExportScope::MSG: return "MSG";
    case TExportScope::CST: return "CST";
    case TExportScope::ALL: return "ALL";
    }
    return "MSG";
}

// Binds the converter's notices and done event for one export and gives back the owner's after.
class ConverterEvents {
public:
    ConverterEvents(TMVAConv &conv, TExceptionRaisedEvent onException)
        : FConv(conv), FException(conv.OnException), FDone(conv.OnConversionDone)
    {
        FConv.OnException = std::move(onException);
        // The jobs complete here, one by one; nothing is to follow from the converter's done event.
        FConv.OnConversionDone = nullptr;
    }
    ~ConverterEvents()
    {
        FConv.OnException = FException;
        FConv.OnConversionDone = FDone;
    }
    ConverterEvents(const ConverterEvents &) = delete;
    ConverterEvents &operator=(const ConverterEvents &) = delete;

private:
    TMVAConv &FConv;
    TExceptionRaisedEvent FException;
    TConversionDoneEvent FDone;
};

} // namespace

bool ExportController::RunConverterJob(const std::string &file, int64_t start, int64_t end, const std::string &title,
                                       int32_t track)
{
    FConv->ChangeToMessageStart = start;
    FConv->ChangeToMessageEnd = end;
    FConv->ChangeTo = file;
    return FConv->DoExport(Artist, title, track);
}

bool ExportController::ExportConverted(const TExportOptions &options)
{
    FFiles.clear();
    if (!FConv || options.Type == TExportType::OGG)
        return false;
    const std::optional<SectionDirectory> directory = StartPcmExport(options);
    if (!directory)
        return false;

    BusyGuard busy(FDoc);
    const bool wasAwake = RestCassette();
    const bool everySection = options.Scope == TExportScope::ALL;
    ConverterEvents events(*FConv, [&](void *, const std::string &text, const std::string &code) {
        // Files of an export of every section are named together in the completion list at the
        // end, not one box per file.
        if (everySection && code == "185")
            return;
        const ExportJobs::TNotice notice = ExportJobs::ConverterNotice(text, code, options.TextFile, everySection);
        Show(notice.Caption, notice.Text);
    });
    TMVAConv &conv = *FConv;
    conv.ChangeFrom = WorkingFiles::Cassette(FDoc.WorkingFolder());
    conv.ChangeFromType = ScopeName(options.Scope);
    conv.ChangeFromFreq = FDoc.FSampleRate;
    conv.SetFromChannels(FDoc.CassChannels);
    conv.SetFromBits(FDoc.CassBits);
    conv.ChangeToType = options.Type == TExportType::MP3 ? "MP3" : "WAV";
    conv.ChangeToFreq = options.Rate > 0 ? options.Rate : FDoc.FSampleRate;
    conv.SetToChannels(options.Channels);
    conv.SetToBits(FDoc.CassBits);

    // A WAV or MP3 file carries the section's name as its title, empty for an unnamed section;
    // the converter takes UTF-8, the name is stored in the titles' code page.
    auto titleOf = [](const TSectionEntry &entry) { return TitleCodePage::ToUtf8(SectionNameOf(TitleText(entry.Title))); };
    auto entryOf = [&](int32_t n) -> const TSectionEntry * {
        const int index = directory->IndexOfNumber(n);
        return index < 0 ? nullptr : &directory->Entries[static_cast<size_t>(index)];
    };

    bool ok = false;
    if (options.Scope == TExportScope::CST) {
        // The whole document is gathered by the converter from the directory; it carries the
        // document's name.
        conv.DoChooseMP3Format = true;
        ok = RunConverterJob(FFiles.front(), 0, 0, ExportJobs::DocumentTitle(FDoc.CurrentKIVFile), 0);
    } else if (options.Scope == TExportScope::MSG) {
        const int32_t n = FDoc.FMessageNumber;
        if (const TSectionEntry *entry = entryOf(n)) {
            const Range range = SectionRange(*entry);
            conv.DoChooseMP3Format = true;
            ok = RunConverterJob(FFiles.front(), range.Start, range.End, titleOf(*entry), n);
        }
    } else {
        // The MP3 format is asked for once, before the first file.
        std::vector<std::string> written;
        ok = true;
        for (int32_t n = 1; ok && n <= FDoc.FSectionCount; ++n) {
            const TSectionEntry *entry = entryOf(n);
            if (!entry)
                continue; // a number without a section gives no file
            const Range range = SectionRange(*entry);
            const std::string &file = FFiles[static_cast<size_t>(n - 1)];
            conv.DoChooseMP3Format = written.empty();
            ok = RunConverterJob(file, range.Start, range.End, titleOf(*entry), n);
            if (ok)
                written.push_back(file);
        }
        conv.DoChooseMP3Format = true;
        FFiles = written;
        ok = ok && !written.empty();
        if (ok) {
            const ExportJobs::TNotice notice =
                ExportJobs::ConverterNotice(ExportJobs::CompletionList(options.TextFile, FFiles), "100", options.TextFile, true);
            Show(notice.Caption, notice.Text);
        }
    }
    WakeCassette(wasAwake);
    return ok;
}
