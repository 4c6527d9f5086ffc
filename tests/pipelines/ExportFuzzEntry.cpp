// Fuzz entry point of the audio export of a compressed document: its footer and section files as
// a document opened from a damaged or hostile lecture file can leave them, exported as the export
// command does it (the whole document joined into one Ogg file and decoded into one WAV file, one
// Ogg file per section, the current section as WAV), the footer's entries also read one by one as
// the section list reads them. Built only with -DQUORVEL_FUZZ. The input holds, as parts
// (tests/FuzzParts.h), the footer and section files 1 to 3; an empty part is a file that is not
// there. Nothing crashes or hangs, an export that succeeds wrote every file it
// names, and whatever the outcome no file but those it names is left in the target folder.
#ifdef QUORVEL_FUZZ
#include "FuzzApplication.h"
#include "FuzzFolder.h"
#include "FuzzParts.h"
#include "FuzzUnattended.h"
#include "base/SysUtils.h"
#include "conversion/MvOggVorbis.h"
#include "conversion/pipelines/ExportController.h"
#include "recorder/LectureDocument.h"
#include "recorder/SectionDirectory.h"
#include "recorder/WorkingFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <vector>

namespace {

// Runs one export into an empty folder and checks what it left there.
void Export(ExportController &controller, const std::string &out, const TExportOptions &options)
{
    QDir(QString::fromStdString(out)).removeRecursively();
    QDir().mkpath(QString::fromStdString(out));
    const bool done = controller.Export(options);
    const std::vector<std::string> &named = controller.Files();
    if (done)
        for (const std::string &file : named)
            if (!FileExists(file))
                std::abort(); // said to be written, but not there
    for (const QString &name : QDir(QString::fromStdString(out)).entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (std::find(named.begin(), named.end(), out + name.toStdString()) == named.end())
            std::abort(); // a temporary or stray file stayed behind
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    StartOffscreenApplication<QCoreApplication>();
    InstallUnattended();
    const std::string root = FuzzFolder();
    const std::string folder = root + "work/", out = root + "out/";
    QDir(QString::fromStdString(folder)).removeRecursively();
    QDir().mkpath(QString::fromStdString(folder));

    LectureDocument doc;
    doc.FTempFolder = folder;
    doc.NameWorkingFiles();
    const std::vector<std::string> parts = FuzzParts(data, size);
    const std::string files[] = {WorkingFiles::Footer(folder), doc.SectionTempFileName(1), doc.SectionTempFileName(2),
                                 doc.SectionTempFileName(3)};
    for (size_t i = 0; i < parts.size() && i < std::size(files); ++i)
        if (!parts[i].empty())
            FuzzWrite(files[i], parts[i]);
    // The place of each section as the section list reads it from the footer.
    for (int32_t n = 0; n <= 4; ++n) {
        int64_t start = 0, end = 0;
        (void)ReadFooterFileEntry(files[0], n, start, end);
    }
    doc.FCassetteIn = true;
    doc.FCassType = ctOgg;
    doc.FCassTypeIsVorbis = true;
    doc.FSampleRate = doc.FPlayRate = 22050;
    // What an opened compressed document says before playing: not the streams' channels.
    doc.CassChannels = 1;
    doc.CassBits = 8;
    doc.FSectionCount = static_cast<int32_t>(std::clamp<size_t>(parts.size(), 1, 4) - 1);
    doc.FMessageNumber = 1;
    doc.CurrentKIVFile = "/lectures/Optics.kiv";

    TMvOggVorbis ogg;
    ExportController controller(doc, ogg, nullptr);
    Export(controller, out, {out + "all.ogg", TExportScope::CST, 22050, 1, 3.0, "", TExportType::OGG});
    Export(controller, out, {out + "all.wav", TExportScope::CST, 11025, 1, 3.0, "", TExportType::WAV});
    Export(controller, out, {out + "each.ogg", TExportScope::ALL, 22050, 1, 3.0, "", TExportType::OGG});
    Export(controller, out, {out + "one.wav", TExportScope::MSG, 16000, 2, 3.0, "", TExportType::WAV});
    return 0;
}
#endif
