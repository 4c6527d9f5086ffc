#pragma once
// Import of an audio file into the open document as its new last section, without any window.
//
// An uncompressed (PCM) document takes WAV and MP3 files through the audio converter, and Ogg
// Vorbis files decoded into its format in place of its directory, which is then written back
// after the new audio with the new entry. A compressed (Ogg) document takes WAV files encoded into
// a new section file, and Ogg Vorbis files: copied unchanged when their stream has the rate, the
// channels and the set-up of the document's streams, transcoded otherwise, so that every section
// can later be joined with the others. MP3 files are refused for Ogg documents.
//
// Every import is one transaction: the new audio is written and checked first, and the directory
// takes the new entry last. A failed import puts the working files back as they were (byte for
// byte), shows one box, and leaves the document loaded and not busy. Each call returns when its
// job has ended.
#include "recorder/PcmCassette.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <string>

class LectureDocument;
class TMVAConv;
class QWidget;

// What the controller needs of the window that owns the document.
class IImportHost {
public:
    virtual ~IImportHost() = default;
    // The owner of progress displays (may be null).
    virtual QWidget *DialogParent() = 0;
    // Rereads the directory of the working audio, which loads the document again, and makes
    // section n current (0: the section the reread chose).
    virtual void ReloadDocument(int32_t n) = 0;
    // The title text of a new section up to its name: "<c1>dd.mm.yyyy|<c2>hh:nn:ss|<c3>".
    virtual std::string NewSectionTitlePrefix() = 0;
};

enum class TImportKind { None, Wav, Mp3, Ogg };
// The kind of a file from the last three characters of its name, in any case.
TImportKind ImportKindOf(const std::string &path);

class ImportController {
public:
    enum class TResult { Imported, Refused, Failed };

    static constexpr const char *DialogTitle = "Import audio files";
    static constexpr int32_t SectionSerial = 1234567890;
    // The refusal of an MP3 file for an Ogg document.
    static std::string Mp3IntoOggText();
    // "Description|patterns|..." pairs of the open dialog for the document's kind.
    static std::string DialogFilter(bool oggDocument);

    ImportController(LectureDocument &doc, TMVAConv &conv, IImportHost &host);

    // Imports file as the new last section. Refused: nothing was started (unknown kind, MP3 into
    // an Ogg document); Failed: the job ran and everything was put back.
    TResult Import(const std::string &file);

private:
    TResult ImportOggIntoPcm(const std::string &file);
    TResult ImportConverted(const std::string &file, const char *kind);
    TResult ImportIntoOgg(const std::string &file, TImportKind kind);
    // Encodes a PCM WAV file into target at the document's rate with channels; error is set on failure.
    bool EncodeWav(const std::string &wav, const std::string &target, int32_t channels, std::string &error);
    // Makes target a copy of source, with progress.
    bool CopyFile(const std::string &source, const std::string &target, std::string &error);
    // The directory of the document's cassette; none (and said) when it cannot be read.
    std::optional<PcmCassette::TCassetteDirectory> CassetteDirectory();
    // Appends the first length bytes of work (a file in the working folder) to the cassette after
    // the audio of found, as entry (its range set here), under a journal; error is set on failure.
    // FPending is then set when the cassette is left part way, to be finished from the journal
    // at the next start.
    bool AppendToCassette(const std::string &work, int64_t length, PcmCassette::TCassetteDirectory found,
                          TSectionEntry entry, std::string &error);
    // Appends entry (n, 0, size of file n) named name to the footer file.
    bool AppendFooterEntry(int32_t n, const std::string &name, std::string &error);
    // Loads the document again with section number current (0: the job failed, and error is
    // shown) and shows the completion of an import of file.
    TResult Finish(int32_t number, const std::string &file, const char *errorCaption, const std::string &error);
    std::string SectionTitle(const std::string &name);
    void ShowPlain(const std::string &text);
    void ShowError(const char *caption, const std::string &text);
    void ShowCompletion(const std::string &file);

    LectureDocument &FDoc;
    TMVAConv &FConv;
    IImportHost &FHost;
    bool FPending = false;
};
