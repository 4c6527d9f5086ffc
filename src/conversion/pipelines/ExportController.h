#pragma once
// The audio export of an uncompressed (PCM) document into Ogg Vorbis files: the current section,
// all sections in one file, or one file per section. Each file is written under a temporary name
// beside its target and takes the target's name only when it is complete, so a failed export
// leaves any existing file as it was. Runs without a window; questions, errors and progress go
// through the user-interface services.
#include "conversion/pipelines/ExportJobs.h"

#include <cstdint>
#include <string>
#include <vector>

class LectureDocument;
class TMvOggVorbis;
class QWidget;
struct TSectionEntry;

struct TOggExportOptions {
    std::string Target;             // the chosen file
    TExportScope Scope = TExportScope::MSG;
    int32_t Rate = 44100;           // of the files
    int32_t Channels = 2;           // of the files
    double Quality = 3.0;           // 0..10
    std::string TextFile;           // the text file written by the same export, or empty
};

class ExportController {
public:
    static constexpr int32_t ExportSerial = 1234567890;

    ExportController(LectureDocument &doc, TMvOggVorbis &ogg, QWidget *dialogParent);

    // Writes the files; true when every one was written. The completion box names them.
    bool ExportOgg(const TOggExportOptions &options);
    // The files of the last export, in order.
    const std::vector<std::string> &Files() const { return FFiles; }

private:
    struct Range {
        int64_t Start = 0;
        int64_t End = 0;
    };
    bool ConfirmTargets();
    bool EncodeFile(const std::string &file, const std::string &title, const std::vector<Range> &ranges,
                    const TOggExportOptions &options, std::string &error);
    void Show(const std::string &caption, const std::string &text);

    LectureDocument &FDoc;
    TMvOggVorbis &FOgg;
    QWidget *FParent;
    std::vector<std::string> FFiles;
};
