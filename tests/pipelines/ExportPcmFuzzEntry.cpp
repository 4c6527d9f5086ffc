// Fuzz entry point of the audio and text export of an uncompressed document: its working cassette
// as a document opened from a damaged or hostile lecture file can leave it, exported as the export
// command does it (the whole document and every section encoded into Ogg Vorbis, the whole
// document and the current section converted into WAV files), and the lecture file's text written
// as RTF. Built only with -DQUORVEL_FUZZ. The input holds, as parts (tests/FuzzParts.h), the
// working cassette (audio, then the section directory) and the lecture file. The document takes
// the format its directory names, as opening it does. Nothing crashes or hangs, an export that
// succeeds wrote every file it names, and whatever the outcome no file but those it names is left
// in the target folder.
#ifdef QUORVEL_FUZZ
#include "FuzzApplication.h"
#include "FuzzFolder.h"
#include "FuzzParts.h"
#include "FuzzUnattended.h"
#include "base/SysUtils.h"
#include "conversion/MVAConv.h"
#include "conversion/MvOggVorbis.h"
#include "conversion/pipelines/ExportController.h"
#include "conversion/pipelines/ExportLectureText.h"
#include "recorder/LectureDocument.h"
#include "recorder/SectionDirectory.h"
#include "recorder/WorkingFiles.h"

#include <QApplication>
#include <QDir>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The files of folder.
std::vector<std::string> Listed(const std::string &folder)
{
    std::vector<std::string> names;
    for (const QString &name : QDir(QString::fromStdString(folder)).entryList(QDir::Files | QDir::Hidden | QDir::System))
        names.push_back(folder + name.toStdString());
    return names;
}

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
    for (const std::string &file : Listed(out))
        if (std::find(named.begin(), named.end(), file) == named.end())
            std::abort(); // a temporary or stray file stayed behind
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The text export composes the lecture's text in a rich-text field.
    StartOffscreenApplication<QApplication>();
    InstallUnattended();
    const std::string root = FuzzFolder();
    const std::string folder = root + "work/", out = root + "out/";
    QDir(QString::fromStdString(folder)).removeRecursively();
    QDir().mkpath(QString::fromStdString(folder));
    QDir().mkpath(QString::fromStdString(root + "conv"));

    const std::vector<std::string> parts = FuzzParts(data, size);
    FuzzWrite(WorkingFiles::Cassette(folder), parts[0]);
    const std::string lecture = root + "Optics.kiv";
    FuzzWrite(lecture, parts.size() > 1 ? parts[1] : std::string());

    LectureDocument doc;
    doc.FTempFolder = folder;
    doc.NameWorkingFiles();
    const std::optional<SectionDirectory> directory = doc.ReadWorkingDirectoryFile(false);
    const TFormatInfo format = DecodeFormatWord(directory ? directory->FormatWord : 0, 3);
    doc.FCassetteIn = true;
    doc.FCassType = ctPCM;
    doc.FCassTypeIsVorbis = false;
    doc.FSampleRate = doc.FPlayRate = static_cast<int32_t>(std::clamp<uint32_t>(format.SampleRate, 8000, 48000));
    doc.CassChannels = format.Channels;
    doc.CassBits = format.Bits;
    doc.FSectionCount = directory ? std::clamp<int32_t>(static_cast<int32_t>(directory->Entries.size()), 1, 4) : 1;
    doc.FMessageNumber = 1 + static_cast<int32_t>(size % static_cast<size_t>(doc.FSectionCount));
    doc.CurrentKIVFile = lecture;

    TMvOggVorbis ogg;
    TMVAConv conv(root + "conv");
    ExportController controller(doc, ogg, nullptr, &conv);
    Export(controller, out, {out + "all.ogg", TExportScope::CST, 22050, 1, 0.0, "", TExportType::OGG});
    Export(controller, out, {out + "each.ogg", TExportScope::ALL, 8000, 2, 0.0, "", TExportType::OGG});
    Export(controller, out, {out + "all.wav", TExportScope::CST, 11025, 1, 3.0, "", TExportType::WAV});
    Export(controller, out, {out + "one.wav", TExportScope::MSG, 16000, 2, 3.0, "", TExportType::WAV});
    Export(controller, out, {out + "each.wav", TExportScope::ALL, 8000, 1, 3.0, "", TExportType::WAV});

    // The text export: written whole or not at all.
    QDir(QString::fromStdString(out)).removeRecursively();
    QDir().mkpath(QString::fromStdString(out));
    const bool written = ExportLectureText::Write(lecture, out + "text.rtf");
    const std::vector<std::string> left = Listed(out);
    if (left != (written ? std::vector<std::string> {out + "text.rtf"} : std::vector<std::string> {}))
        std::abort();
    return 0;
}
#endif
