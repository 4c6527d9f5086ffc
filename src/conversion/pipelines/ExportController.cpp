/*
 * Turns the PCM working cassette of the open document into Ogg Vorbis files and routes the other
 * kinds of export to their own methods. An Ogg export first reads the section directory, names the
 * targets and has overwriting confirmed; only then is the document marked busy and its shared
 * stream closed. Each section's directory entry becomes a byte range of the cassette, and the
 * ranges for one target are fed through the shared encoder into a partial file that is then
 * renamed. FFiles carries the target names between these steps, and FWriteFailed carries the kind
 * of failure to the error box's caption.
 */
#include "conversion/pipelines/ExportController.h"
#include "platform/PartialFiles.h"

#include "base/Classes.h"
#include "base/SysUtils.h"
#include "conversion/DiskFull.h"
#include "conversion/MvOggVorbis.h"
#include "conversion/SafeTargetFile.h"
#include "conversion/pipelines/BusyGuard.h"
#include "platform/UserInterface.h"
#include "recorder/LectureDocument.h"
#include "recorder/SectionDirectory.h"
#include "recorder/WorkingFiles.h"

#include <algorithm>
#include <cerrno>
#include <exception>
#include <optional>

namespace {

// The number of PCM bytes handed to the encoder at a time. It is a multiple of 1, 2 and 4, so a
// full piece holds whole frames of 8- or 16-bit mono or stereo sound.
constexpr int64_t PieceSize = 4096;
constexpr const char *OggCaption = "Quorvel - OGG";

} // namespace

// Document, encoder, parent and converter are only referred to, not owned, so the document and
// encoder must outlive the controller.
ExportController::ExportController(LectureDocument &doc, TMvOggVorbis &ogg, QWidget *dialogParent, TMVAConv *conv)
    : FDoc(doc), FOgg(ogg), FParent(dialogParent), FConv(conv)
{
}

bool ExportController::Export(const TExportOptions &options)
{
    // Partial files that exports killed earlier left in the target folder go first.
    PartialFiles::RemoveStale(ExtractFilePath(options.Target));
    // The document's kind is asked before the wanted type: a compressed document takes its own
    // path even when OGG is chosen, because the PCM paths read the cassette.
    if (FDoc.CassTypeIsVorbis())
        return ExportOggDocument(options);
    return options.Type == TExportType::OGG ? ExportOgg(options) : ExportConverted(options);
}

bool ExportController::RestCassette()
{
    // Read before the close, since WakeCassette needs the state from before it.
    const bool wasAwake = !FDoc.FSleep;
    FDoc.CloseCassetteStream();
    return wasAwake;
}

// The counterpart of RestCassette, given its result. A stream that was closed before the export
// stays closed, and one that is already open again is not opened a second time.
void ExportController::WakeCassette(bool wasAwake)
{
    if (wasAwake && FDoc.FSleep)
        FDoc.OpenCassetteStream(FDoc.GetFTmpCassetteFileName(), fmOpenReadWrite | fmShareDenyWrite);
}

// Clamps the end to the cassette's size first and the start to that end, so the range never has a
// negative length. With a cassette of 8000 bytes, an entry 5000..9000 gives 5000..8000, and an
// entry 9000..12000 gives the empty range 8000..8000.
ExportController::Range ExportController::SectionRange(const TSectionEntry &entry) const
{
    const int64_t audioEnd = std::max<int64_t>(FileSizeOf(WorkingFiles::Cassette(FDoc.WorkingFolder())), 0);
    const int64_t end = std::min<int64_t>(entry.End, audioEnd);
    return Range {std::min<int64_t>(entry.Start, end), end};
}

// A section's working file is named in a message by the section's number and the document: the
// working file's name is one the user never chose and finds nowhere.
std::string ExportController::NameSections(std::string text) const
{
    const std::string document = ExtractFileName(FDoc.CurrentKIVFile);
    for (int32_t n = 1; n <= FDoc.FSectionCount; ++n) {
        const std::string file = FDoc.SectionTempFileName(n);
        const std::string section = "section " + std::to_string(n) + " of " +
                                    (document.empty() ? std::string("this document") : document);
        // The longer form goes first; otherwise "File <name>" would turn into "File section 3 of
        // ...". It begins a phrase, so its replacement is capitalised: substr(7) cuts off
        // "section" and leaves " 3 of ..." to follow "Section".
        for (const std::string &told : {"File " + file, file}) {
            const std::string name = told == file ? section : "Section" + section.substr(7);
            for (size_t at; (at = text.find(told)) != std::string::npos;)
                text.replace(at, told.size(), name);
        }
    }
    return text;
}

void ExportController::Show(const std::string &caption, const std::string &text)
{
    MessageRequest request;
    request.caption = QString::fromStdString(caption);
    request.text = QString::fromStdString(NameSections(text));
    request.buttons = mbOK;
    UserInterface::Current()->ShowMessage(request, FParent);
}

// The flag is set when the note changed the text, and it stays set for later failures of the same
// export until ExportOgg clears it.
std::string ExportController::WriteFailure(const std::string &text, const std::string &path, int error, int64_t needed)
{
    const std::string told = WithWriteFailureNote(text, path, error, needed);
    FWriteFailed = FWriteFailed || told != text;
    return told;
}

std::string ExportController::FailureCaption(const char *operationCaption) const
{
    return FWriteFailed ? "KIV (writing error)" : operationCaption;
}

// True without a question when no target exists yet. Otherwise Cancel is the default button, and
// any answer but OK stops the export.
bool ExportController::ConfirmTargets()
{
    std::vector<std::string> existing;
    for (const std::string &file : FFiles)
        if (FileExists(file))
            existing.push_back(file);
    if (existing.empty())
        return true;
    MessageRequest question;
    question.caption = QStringLiteral("Confirm Overwriting");
    question.text = QString::fromStdString(ExportJobs::OverwriteQuestion(existing));
    question.type = TMsgDlgType::mtConfirmation;
    question.buttons = mbOK | mbCancel;
    question.defaultButton = mbCancel;
    if (UserInterface::Current()->ShowMessage(question, FParent) != mrOk)
        return false;
    // An existing file that cannot be replaced stops the export before anything is written.
    for (const std::string &file : existing) {
        // Opening for reading and writing tests access without touching the contents; the probe
        // closes again at the end of the block.
        try {
            TFileStream probe(file, fmOpenReadWrite | fmShareDenyNone);
        } catch (const std::exception &) {
            Show("", "Cannot open " + file);
            return false;
        }
    }
    return true;
}

// The old names are dropped first, so an export that stops early does not report the files of the
// one before. The directory is read before the overwrite question, so nobody is asked about files
// that could not be made.
std::optional<SectionDirectory> ExportController::StartPcmExport(const TExportOptions &options)
{
    FFiles.clear();
    if (FDoc.FSectionCount <= 0 || options.Target.empty())
        return std::nullopt;
    std::string why;
    std::optional<SectionDirectory> directory = FDoc.ReadWorkingDirectoryFile(false, &why);
    if (!directory) {
        // Without the directory no section's audio can be found: said, and nothing is written.
        Show("KIV (reading error)", why + "\r\nNothing was exported.");
        return std::nullopt;
    }
    FFiles = ExportJobs::FileNames(options.Target, options.Scope, FDoc.FSectionCount);
    if (!ConfirmTargets())
        return std::nullopt;
    return directory;
}

bool ExportController::ExportOgg(const TExportOptions &options)
{
    FWriteFailed = false;
    const std::optional<SectionDirectory> directory = StartPcmExport(options);
    if (!directory)
        return false;

    // Set only after the questions, so a declined export never marks the document busy. The mark
    // lasts until the return, message boxes included.
    BusyGuard busy(FDoc);
    const bool wasAwake = RestCassette();
    auto entryOf = [&](int32_t n) -> const TSectionEntry * {
        const int index = directory->IndexOfNumber(n);
        return index < 0 ? nullptr : &directory->Entries[static_cast<size_t>(index)];
    };

    std::string error;
    bool ok = true;
    std::vector<std::string> written;
    // One file for the whole document: the ranges of the existing sections are gathered in number
    // order and encoded as a single stream.
    if (options.Scope == TExportScope::CST) {
        std::vector<Range> ranges;
        for (int32_t n = 1; n <= FDoc.FSectionCount; ++n)
            if (const TSectionEntry *entry = entryOf(n))
                ranges.push_back(SectionRange(*entry));
        const std::string title = ExportJobs::DocumentTitle(FDoc.CurrentKIVFile);
        ok = EncodeFile(FFiles.front(), title, ranges, options, error);
    } else {
        const int32_t first = options.Scope == TExportScope::MSG ? FDoc.FMessageNumber : 1;
        const int32_t last = options.Scope == TExportScope::MSG ? FDoc.FMessageNumber : FDoc.FSectionCount;
        std::vector<std::string> files;
        for (int32_t n = first; ok && n <= last; ++n) {
            const TSectionEntry *entry = entryOf(n);
            if (!entry)
                continue; // a number without a section gives no file
            // With one file per section the slot follows the section number, not the count of
            // files written: section 3 uses FFiles[2] even when number 2 has no section.
            const std::string &file = FFiles[static_cast<size_t>(options.Scope == TExportScope::MSG ? 0 : n - 1)];
            const std::string title = ExportJobs::SectionTitle(TitleText(entry->Title), FDoc.CurrentKIVFile, n);
            ok = EncodeFile(file, title, {SectionRange(*entry)}, options, error);
            if (ok)
                files.push_back(file);
        }
        // Narrowed to the files really finished, also after a failure part-way; those finished
        // earlier stay on disk.
        if (options.Scope == TExportScope::ALL)
            FFiles = files;
        else if (files.empty())
            ok = false;
    }

    // The shared stream is back before either box is shown, on success and failure alike.
    WakeCassette(wasAwake);
    if (!ok) {
        if (!error.empty())
            Show(FailureCaption("KIV (encoding error)"), error);
        return false;
    }
    if (options.Scope == TExportScope::ALL || !options.TextFile.empty())
        Show(OggCaption, ExportJobs::CompletionList(options.TextFile, FFiles));
    else
        Show(OggCaption, "Export Done! File " + ExtractFileName(FFiles.front()) + " created!");
    return true;
}

// Encodes the ranges, in the given order, as one stream into the partial file and renames it to
// the target. On failure the partial file is deleted and error holds a text for the user.
bool ExportController::EncodeFile(const std::string &file, const std::string &title, const std::vector<Range> &ranges,
                                  const TExportOptions &options, std::string &error)
{
    FOgg.UseBitrate = false;
    // Maps the 0..10 scale to 0..1: 3.0 becomes 0.3, and 12 is held at 1.0.
    FOgg.Compression = static_cast<float>(std::clamp(options.Quality, 0.0, 10.0) * 0.1);
    FOgg.SetBits(FDoc.CassBits);
    FOgg.Channels = FDoc.CassChannels;
    FOgg.SampleRate = FDoc.FSampleRate;
    FOgg.SetChannels(std::clamp(options.Channels, 1, 2));
    FOgg.EncodeToSampleRate = options.Rate;
    FOgg.ConvertPCMOnEncode = true;
    FOgg.Serial = ExportSerial;
    TStringList comments;
    comments.Add("TITLE=" + title);
    comments.Add("DESCRIPTION=Quorvel Export");
    comments.Add("COMMENT=Quorvel Export");
    FOgg.SetComments(comments);
    FOgg.SetEncOffset(0);

    int64_t total = 0;
    for (const Range &r : ranges)
        total += r.End - r.Start;
    const std::string part = ExportJobs::PartName(file);
    DeleteFile(part);
    // Held until the return, so it spans the encoding, the rename and the clean-up.
    const PartialFiles::Lock writing(part);
    auto progress = UserInterface::Current()->MakeProgress(FParent);
    progress->Begin("Exporting " + ExtractFileName(file), total);
    bool ok = false;
    try {
        if (FOgg.PrepareEncode(part)) {
            // Pieces run on across section boundaries; only the very last may be shorter.
            TFileStream in(WorkingFiles::Cassette(FDoc.WorkingFolder()), fmOpenRead | fmShareDenyNone);
            std::vector<uint8_t> piece(PieceSize);
            int64_t filled = 0;
            for (const Range &r : ranges) {
                in.Seek(r.Start, soBeginning);
                for (int64_t position = r.Start; position < r.End && !FOgg.EncodeFailed();) {
                    // A read is limited both by the room left in the piece and by the range's end.
                    // For sections of 5000 and 4000 bytes, the first piece takes 4096; the 904
                    // left over are topped up with 3192 of the second section, and the final piece
                    // is 808.
                    const int64_t got = in.Read(piece.data() + filled, std::min(PieceSize - filled, r.End - position));
                    if (got <= 0)
                        break;
                    position += got;
                    filled += got;
                    if (filled == PieceSize) {
                        FOgg.Encode(piece.data(), static_cast<int32_t>(filled));
                        progress->Advance(filled);
                        filled = 0;
                    }
                }
            }
            if (filled > 0 && !FOgg.EncodeFailed()) {
                FOgg.Encode(piece.data(), static_cast<int32_t>(filled));
                progress->Advance(filled);
            }
            // Finished before the result is asked, so a failure while closing the stream counts
            // too.
            FOgg.FinishEncode();
            ok = !FOgg.EncodeFailed();
        }
    } catch (const std::exception &e) {
        // Ends an encode that an exception cut short, before the partial file is deleted below.
        if (FOgg.Encoding())
            FOgg.FinishEncode();
        error = e.what();
    }
    progress->End();
    int commitError = 0;
    if (ok) {
        if (CommitPartialFile(part, file))
            return true;
        // Taken at once, before another call can overwrite errno.
        commitError = errno;
    }
    if (error.empty())
        error = "Cannot write " + file;
    // The reason is looked for while the partial file still exists; it is deleted only afterwards.
    // The text is first changed to speak of the target instead of the temporary name.
    error = WriteFailure(ExportJobs::NamingTarget(error, part, file), part, commitError);
    DeleteFile(part);
    return false;
}
