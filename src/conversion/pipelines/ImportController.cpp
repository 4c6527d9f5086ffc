#include "conversion/pipelines/ImportController.h"

#include "Components/Uc/UcSystem.h"
#include "base/Classes.h"
#include "base/SysUtils.h"
#include "conversion/CassetteDirectory.h"
#include "conversion/ConverterReport.h"
#include "conversion/MVAConv.h"
#include "conversion/MvOggVorbis.h"
#include "conversion/pipelines/BusyGuard.h"
#include "conversion/pipelines/ImportOggStream.h"
#include "platform/Dialogs.h"
#include "platform/UserInterface.h"
#include "recorder/LectureDocument.h"
#include "recorder/SectionDirectory.h"
#include "recorder/WorkingFiles.h"

#include <QFile>

#include <algorithm>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace {

constexpr const char *ImportingCaption = "Importing...";
constexpr const char *DecodingErrorCaption = "KIV (decoding error)";
constexpr const char *EncodingErrorCaption = "KIV (encoding error)";
constexpr const char *ConverterCaption = "Quorvel - MAC";
constexpr int CompletionMessage = 16;      // "Conversion Done! File %1 imported!"
constexpr int UnsupportedMessage = 20;     // "File Format not Supported!"
constexpr int64_t CopyBlock = 64 * 1024;
constexpr int64_t WavHeaderSize = 44;
// Section ranges of a PCM directory are 32-bit.
constexpr int64_t MaxPcmOffset = 0xFFFFFFFFLL;
// The work files of an import, in the working folder.
constexpr const char *ImportWavName = "~$mvkiv_import.wav";
constexpr const char *FooterSwapName = "~$mvkiv.xf.new";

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

TSectionEntry NewEntry(int32_t n, int64_t start, int64_t end, const std::string &title)
{
    TSectionEntry entry;
    entry.Number = n;
    entry.Start = static_cast<uint32_t>(start);
    entry.End = static_cast<uint32_t>(end);
    std::memcpy(entry.Title, title.data(), std::min<size_t>(title.size(), SECTION_TITLE_SIZE));
    return entry;
}

// The text of a UTF-8 name in the 8-bit code page of section titles.
std::string TitleName(const std::string &utf8) { return WideStringToStringEx(UTF8Decode(utf8), CP_ACP); }

// Progress of one job through the user-interface services.
class ImportProgress {
public:
    explicit ImportProgress(QWidget *parent) : FParent(parent) {}
    void Begin(int64_t maximum)
    {
        FProgress = UserInterface::Current()->MakeProgress(FParent);
        FProgress->Begin(ImportingCaption, maximum);
    }
    void Position(int64_t position)
    {
        if (FProgress)
            FProgress->SetPosition(position);
    }
    void End()
    {
        if (FProgress)
            FProgress->End();
        FProgress.reset();
    }

private:
    QWidget *FParent;
    std::unique_ptr<IProgress> FProgress;
};

// Sets ogg up to decode file into PCM of the given format, showing its progress and keeping its
// first error message; expected receives the PCM bytes the decode is to give.
void PrepareDecoder(TMvOggVorbis &ogg, const std::string &file, const TWaveFormat &format, ImportProgress &progress,
                    std::string &error, int64_t &expected)
{
    ogg.FileName = file;
    ogg.ConvertPCMOnDecode = true;
    ogg.SampleRate = format.SampleRate;
    ogg.Channels = format.Channels;
    ogg.SetBits(format.Bits);
    ogg.OnDecodeBegin = [&](void *, int64_t total) {
        expected = total;
        progress.Begin(total);
    };
    ogg.OnProgress = [&](void *, int64_t position) {
        if (ogg.GetDecoding())
            progress.Position(position);
    };
    ogg.OnErrorMsg = [&](void *, const std::string &message) {
        if (error.empty())
            error = message;
    };
}

} // namespace

TImportKind ImportKindOf(const std::string &path)
{
    if (path.size() < 3)
        return TImportKind::None;
    const std::string kind = UpperCase(path.substr(path.size() - 3));
    if (kind == "WAV")
        return TImportKind::Wav;
    if (kind == "MP3")
        return TImportKind::Mp3;
    if (kind == "OGG")
        return TImportKind::Ogg;
    return TImportKind::None;
}

std::string ImportController::Mp3IntoOggText()
{
    return std::string("You can not import MP3 files into this meeting file because it is already compressed to OGG "
                       "format\r\n")
           + "and direct conversion between two different compressed formats is not possible.\r\n"
           + "You have two solutions for this situation:\r\n\t"
           + "1) decompress the meeting file (Options - Decompress meeting file) and then you will be able to import "
             "MP3 files directly\r\n\t"
           + "2) use some other audio software to convert your MP3 files into WAV format before importing.";
}

std::string ImportController::DialogFilter(bool oggDocument)
{
    if (oggDocument)
        return "All Supported Files (*.wav, *.ogg)|*.wav;*.ogg|WAV Files (*.wav)|*.wav|Ogg Vorbis Files (*.ogg)|*.ogg";
    return "All Supported Files (*.wav, *.mp3, *.ogg)|*.wav;*.mp3;*.ogg|WAV Files (*.wav)|*.wav|MP3 Files "
           "(*.mp3)|*.mp3|Ogg Vorbis Files (*.ogg)|*.ogg";
}

ImportController::ImportController(LectureDocument &doc, TMVAConv &conv, IImportHost &host)
    : FDoc(doc), FConv(conv), FHost(host)
{
}

void ImportController::ShowPlain(const std::string &text)
{
    Dialogs::MessageBox(FHost.DialogParent(), QString::fromStdString(text), QString(), mbOK, TMsgDlgType::mtInformation);
}

void ImportController::ShowError(const char *caption, const std::string &text)
{
    Dialogs::MessageBox(FHost.DialogParent(), QString::fromStdString(text), QString::fromUtf8(caption), mbOK,
                        TMsgDlgType::mtError);
}

void ImportController::ShowCompletion(const std::string &file)
{
    Dialogs::MessageBox(nullptr,
                        QString::fromStdString(ReplacePara(FConv.Messages[CompletionMessage], "%1", ExtractFileName(file))),
                        QStringLiteral("Quorvel \u2013 OGG"), mbOK, TMsgDlgType::mtInformation);
}

ImportController::TResult ImportController::Finish(int32_t number, const std::string &file, const char *errorCaption,
                                                   const std::string &error)
{
    FHost.ReloadDocument(number);
    if (number <= 0) {
        ShowError(errorCaption, error);
        return TResult::Failed;
    }
    ShowCompletion(file);
    return TResult::Imported;
}

std::string ImportController::SectionTitle(const std::string &name)
{
    return MakeSectionTitle(FHost.NewSectionTitlePrefix() + name);
}

ImportController::TResult ImportController::Import(const std::string &file)
{
    const TImportKind kind = ImportKindOf(file);
    if (kind == TImportKind::None) {
        ShowPlain("Cannot open " + file);
        return TResult::Refused;
    }
    if (FDoc.CassTypeIsVorbis()) {
        if (kind == TImportKind::Mp3) {
            ShowPlain(Mp3IntoOggText());
            return TResult::Refused;
        }
        return ImportIntoOgg(file, kind);
    }
    if (kind == TImportKind::Ogg)
        return ImportOggIntoPcm(file);
    return ImportConverted(file, kind == TImportKind::Wav ? "WAV" : "MP3");
}

// ---- into a PCM document ----

ImportController::TResult ImportController::ImportOggIntoPcm(const std::string &file)
{
    const TOggStreamFacts facts = ReadOggStreamFacts(file);
    if (!facts.Valid) {
        ShowError(DecodingErrorCaption, "File " + file + " is not valid Ogg Vorbis file");
        return TResult::Failed;
    }
    const std::string cassette = FDoc.GetFTmpCassetteFileName();
    const std::string footer = FDoc.FTmpFooterFileName;
    // The directory is kept aside (in memory and in the footer file, should the program stop
    // half-way) while the new audio takes its place at the end of the audio.
    int64_t directoryPos = -1, size = -1;
    std::optional<SectionDirectory> directory;
    try {
        TFileStream in(cassette, fmOpenRead | fmShareDenyNone);
        size = in.GetSize();
        directory = SectionDirectory::ReadFrom(in, size, DIRECTORY_SCAN_LIMIT, &directoryPos);
    } catch (const std::exception &) {
        directory.reset();
    }
    if (!directory || directoryPos < 0) {
        // Nothing was changed; the document goes on as it was.
        ShowPlain("File " + ExtractFileName(FDoc.CurrentKIVFile) + " is corrupt. Select another Meeting file.");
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
            PrepareDecoder(ogg, file, FDoc.Format(), progress, error, expected);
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
    FConv.OnConversionBegin = [&](void *, int64_t min, int64_t max, int, const std::string &, uint32_t) {
        minimum = min;
        progress.Begin(max - min);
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

// ---- into an Ogg document ----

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
    const std::string folder = FDoc.WorkingFolder();
    const std::string footer = WorkingFiles::Footer(folder);
    const std::string swap = folder + FooterSwapName;
    try {
        std::optional<SectionDirectory> directory;
        if (FileExists(footer)) {
            const std::string bytes = ReadBytes(footer, 0, FileSizeOf(footer));
            directory = SectionDirectory::ParseFooter(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size());
            if (!directory) {
                error = "File " + ExtractFileName(FDoc.CurrentKIVFile) + " is corrupt. Select another Meeting file.";
                return false;
            }
        } else {
            directory.emplace();
            directory->FormatWord = FDoc.DocumentFormatWord();
        }
        directory->Entries.push_back(
            NewEntry(n, 0, std::min<int64_t>(FileSizeOf(FDoc.SectionTempFileName(n)), MaxPcmOffset), SectionTitle(name)));
        MarkTitleEnds(*directory);
        // The footer is replaced whole, so a failure leaves the old one in place.
        WriteWholeFile(swap, directory->Bytes());
        if (!RenameFile(swap, footer)) {
            DeleteFile(swap);
            error = "Cannot open " + footer;
            return false;
        }
        WorkingFiles::HideFile(footer);
    } catch (const std::exception &e) {
        DeleteFile(swap);
        error = e.what();
        return false;
    }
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
    if (kind == TImportKind::Ogg) {
        source = ReadOggStreamFacts(file);
        if (!source.Valid) {
            ShowError(DecodingErrorCaption, "File " + file + " is not valid Ogg Vorbis file");
            return TResult::Failed;
        }
    }
    const int32_t channels = reference.Valid ? std::clamp(reference.Channels, 1, 2) : kind == TImportKind::Ogg
                                                                                         ? std::clamp(source.Channels, 1, 2)
                                                                                         : 1;
    const int32_t number = FDoc.FSectionCount + 1;
    const std::string target = FDoc.SectionTempFileName(number);
    const std::string work = FDoc.InWorkingFolder(ImportWavName);
    std::string error;
    bool ok = false;
    const char *caption = EncodingErrorCaption;
    {
        BusyGuard busy(FDoc);
        FDoc.CloseCassetteStream();
        DeleteFile(target); // a stray file of that name is no section of the document
        if (kind == TImportKind::Wav) {
            ok = EncodeWav(file, target, channels, error);
        } else if (reference.Valid ? reference.Joinable(source)
                                   : source.Links == 1 && source.Rate == FDoc.FSampleRate) {
            ok = CopyFile(file, target, error);
        } else {
            // Another rate, channel count or set-up: decoded and encoded again in the document's.
            TMvOggVorbis decoder;
            ImportProgress progress(FHost.DialogParent());
            int64_t expected = -1;
            PrepareDecoder(decoder, file, {channels, FDoc.FSampleRate, 16}, progress, error, expected);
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
        if (!ok)
            DeleteFile(target);
    }
    return Finish(ok ? number : 0, file, caption, error);
}
