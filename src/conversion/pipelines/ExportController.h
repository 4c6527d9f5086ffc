#pragma once
// The audio export of the open document: the current section, all sections in one file, or one
// file per section. An uncompressed (PCM) document is encoded into Ogg Vorbis here and written as
// WAV or MP3 by the audio converter; the section files of a compressed (Ogg) document are copied,
// joined, or decoded into WAV. Every file is written under a temporary name beside its target and
// takes the target's name only when it is complete, so a cancelled or failed export leaves any
// existing file as it was. Runs without a window; questions, errors and progress go through the
// user-interface services, and the converter's progress through the events its owner bound.
#include "conversion/pipelines/ExportJobs.h"
#include "recorder/SectionDirectory.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class IProgress;
class LectureDocument;
class TMVAConv;
class TMvOggVorbis;
class QWidget;

struct TExportOptions {
    std::string Target;             // the chosen file
    TExportScope Scope = TExportScope::MSG;
    int32_t Rate = 44100;           // of the files
    int32_t Channels = 2;           // of the files made from a PCM document
    double Quality = 3.0;           // Ogg Vorbis quality 0..10
    std::string TextFile;           // the text file written by the same export, or empty
    TExportType Type = TExportType::OGG;
};
using TOggExportOptions = TExportOptions;

class ExportController {
public:
    static constexpr int32_t ExportSerial = 1234567890;

    // conv: the audio converter for WAV and MP3 files of PCM documents (none: those fail).
    ExportController(LectureDocument &doc, TMvOggVorbis &ogg, QWidget *dialogParent, TMVAConv *conv = nullptr);

    // Writes the files of the options' type for the document's kind; true when every one was
    // written. The completion box names them.
    bool Export(const TExportOptions &options);
    // Ogg Vorbis files of a PCM document.
    bool ExportOgg(const TExportOptions &options);
    // WAV or MP3 files of a PCM document through the converter, one job per file; each job's
    // title and track are its own section's.
    bool ExportConverted(const TExportOptions &options);
    // OGG or WAV files of a compressed document.
    bool ExportOggDocument(const TExportOptions &options);
    // The files of the last export, in order (for one file per section: those written).
    const std::vector<std::string> &Files() const { return FFiles; }

private:
    struct Range {
        int64_t Start = 0;
        int64_t End = 0;
    };
    bool ConfirmTargets();
    // The start of an export of a PCM document: the section directory of the working cassette
    // and the files named and confirmed; nothing when the export cannot or may not go on.
    std::optional<SectionDirectory> StartPcmExport(const TExportOptions &options);
    bool EncodeFile(const std::string &file, const std::string &title, const std::vector<Range> &ranges,
                    const TExportOptions &options, std::string &error);
    // Closes the shared stream on the working cassette; true when it was open.
    bool RestCassette();
    void WakeCassette(bool wasAwake);
    // A section's bytes in the working cassette, kept inside its audio.
    Range SectionRange(const TSectionEntry &entry) const;
    bool RunConverterJob(const std::string &file, int64_t start, int64_t end, const std::string &title, int32_t track);
    bool CopySectionFile(int32_t section, const std::string &target, IProgress &progress, std::string &error);
    // Joins the sections into one stream (Merge: no encoding again).
    bool MergeSections(const std::vector<int32_t> &sections, const std::string &output, std::string &error);
    // Every section into output: runs of sections of equal set-up joined into one stream each, the
    // runs chained one after the other (one run: one stream).
    bool JoinSections(const std::string &output, std::string &error);
    // channels: of the WAV file; 0 takes the source's (its first stream's).
    bool DecodeToWav(const std::string &source, const std::string &target, const std::string &caption,
                     int32_t rate, std::string &error, int32_t channels = 0);
    std::string NameSections(std::string text) const;
    void Show(const std::string &caption, const std::string &text);
    // text with the reason a write into path failed; a reason found makes the failure one of
    // writing, which the error box's caption then names.
    std::string WriteFailure(const std::string &text, const std::string &path, int error = 0, int64_t needed = 0);
    // The caption of the error box: operationCaption, or the writing one after a write failure.
    std::string FailureCaption(const char *operationCaption) const;

    LectureDocument &FDoc;
    TMvOggVorbis &FOgg;
    QWidget *FParent;
    TMVAConv *FConv;
    std::vector<std::string> FFiles;
    bool FWriteFailed = false;
};
