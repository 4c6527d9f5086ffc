// Fuzz entry point of the import pipelines as the import command drives them: the input is a file
// to import (a WAV file when it starts with "RIFF", an Ogg file with "OggS", else an MP3 file),
// imported into an uncompressed document of one section, and then into that document compressed
// (compressed once per process: the compression is the same for every input, the imports are
// what is fuzzed). Built only with -DQUORVEL_FUZZ. Every input is imported or refused without a crash,
// a hang or unbounded memory; a failed import leaves the document's files as they were, and an
// import adds exactly one section.
#ifdef QUORVEL_FUZZ
#include "FuzzApplication.h"
#include "FuzzFolder.h"
#include "FuzzUnattended.h"
#include "base/Classes.h"
#include "conversion/MVAConv.h"
#include "conversion/MvOggVorbis.h"
#include "conversion/pipelines/CompressController.h"
#include "conversion/pipelines/ImportController.h"
#include "recorder/LectureDocument.h"
#include "recorder/SectionDirectory.h"
#include "recorder/WorkingFiles.h"

#include <QCoreApplication>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

// The window's part: the document is read again from its working files after each job.
class Host : public IImportHost, public ICompressHost {
public:
    explicit Host(LectureDocument &doc) : FDoc(doc) {}
    QWidget *DialogParent() override { return nullptr; }
    void GoToSection(int32_t) override {}
    std::string NewSectionTitlePrefix() override { return "1%12.12.2026|2%20:00:00|3%"; }
    void ReloadDocument(int32_t) override
    {
        const bool ogg = FDoc.CassTypeIsVorbis();
        if (ogg)
            FDoc.OpenFooterStream();
        else
            FDoc.OpenCassetteStream(FDoc.GetFTmpCassetteFileName(), fmOpenReadWrite | fmShareDenyWrite);
        int64_t position = 0;
        if (const auto directory = FDoc.ReadWorkingDirectory(ogg, position))
            FDoc.TakeDirectory(*directory, ogg, position, 3);
        FDoc.FCassetteIn = true;
        FDoc.CloseCassetteStream();
    }

private:
    LectureDocument &FDoc;
};

// A PCM working document of one section: 0.05 s of a 440 Hz tone, stereo 16-bit at 44100 Hz.
void WriteDocument(const std::string &folder, LectureDocument &doc)
{
    // The same bytes for every input: made once.
    static const std::vector<uint8_t> cassette = [] {
        std::vector<uint8_t> audio;
        for (int i = 0; i < 2205; ++i) {
            const auto s = static_cast<int16_t>(8000 * std::sin(i * 2 * M_PI * 440 / 44100));
            for (int c = 0; c < 2; ++c) {
                audio.push_back(static_cast<uint8_t>(s & 0xFF));
                audio.push_back(static_cast<uint8_t>((s >> 8) & 0xFF));
            }
        }
        SectionDirectory directory;
        directory.FormatWord = MakePcmFormatWord(2, 16, 44100);
        TSectionEntry entry;
        entry.Number = 1;
        entry.End = static_cast<uint32_t>(audio.size());
        const std::string title = MakeSectionTitle("1%05.03.2007|2%09:04:02|3%Intro");
        std::memcpy(entry.Title, title.data(), SECTION_TITLE_SIZE);
        directory.Entries.push_back(entry);
        const std::string bytes = directory.Bytes();
        audio.insert(audio.end(), bytes.begin(), bytes.end());
        return audio;
    }();
    std::ofstream(WorkingFiles::Cassette(folder), std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char *>(cassette.data()), static_cast<std::streamsize>(cassette.size()));

    doc.FTempFolder = folder;
    doc.NameWorkingFiles();
    doc.FCassetteIn = true;
    doc.FCassType = ctPCM;
    doc.FCassTypeIsVorbis = false;
    doc.FSampleRate = doc.FPlayRate = 44100;
    doc.CassChannels = 2;
    doc.CassBits = 16;
    doc.FSectionCount = 1;
    doc.FMessageNumber = 1;
    doc.CurrentKIVFile = "/lectures/physics.kiv";
    if (!doc.OpenCassetteStream(WorkingFiles::Cassette(folder), fmOpenReadWrite | fmShareDenyWrite))
        std::abort();
}

// The files of folder and their bytes. Read with plain system calls: this runs twice for every
// import and must not cost more than the import.
std::map<std::string, std::string> Files(const std::string &folder)
{
    std::map<std::string, std::string> files;
    for (const auto &entry : std::filesystem::directory_iterator(folder)) {
        if (!entry.is_regular_file())
            continue;
        const int fd = ::open(entry.path().c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st {};
        std::string bytes(::fstat(fd, &st) == 0 ? static_cast<size_t>(st.st_size) : 0, '\0');
        const ssize_t got = ::pread(fd, bytes.data(), bytes.size(), 0);
        bytes.resize(got > 0 ? static_cast<size_t>(got) : 0);
        ::close(fd);
        files[entry.path().filename().string()] = std::move(bytes);
    }
    return files;
}

// Empties folder, which is made when it is not there.
void Fresh(const std::string &folder)
{
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
}

// Imports file; a failed import must leave every working file as it was.
void Import(LectureDocument &doc, Host &host, TMVAConv &conv, const std::string &folder, const std::string &file)
{
    const auto before = Files(folder);
    const int32_t sections = doc.FSectionCount;
    const auto result = ImportController(doc, conv, host).Import(file);
    if (result == ImportController::TResult::Failed && Files(folder) != before)
        std::abort();
    if (result == ImportController::TResult::Imported && doc.FSectionCount != sections + 1)
        std::abort();
}

// The working files of the fixture compressed, and what the compression made of the document.
struct Compressed {
    std::map<std::string, std::string> Files;
    int32_t Rate = 0, Quality = 0, Channels = 0, Bits = 0;
};

// Compresses the fixture in folder once and keeps the result.
const Compressed &CompressedFixture(const std::string &folder)
{
    static const Compressed compressed = [&] {
        Fresh(folder);
        LectureDocument doc;
        Host host(doc);
        WriteDocument(folder, doc);
        TMvOggVorbis ogg;
        if (!CompressController(doc, ogg, host).CompressCassette(22050, 0) || !doc.CassTypeIsVorbis())
            std::abort();
        doc.CloseCassetteStream();
        Compressed made;
        made.Files = Files(folder);
        made.Rate = doc.FSampleRate;
        made.Quality = doc.FOggQuality;
        made.Channels = doc.CassChannels;
        made.Bits = doc.CassBits;
        return made;
    }();
    return compressed;
}

// The compressed fixture's working files put back in folder, and the document opened on them.
void RestoreCompressed(const std::string &folder, const Compressed &compressed, LectureDocument &doc, Host &host)
{
    for (const auto &[name, bytes] : compressed.Files)
        if (!std::ofstream(folder + name, std::ios::binary | std::ios::trunc)
                 .write(bytes.data(), static_cast<std::streamsize>(bytes.size())))
            std::abort();
    doc.FTempFolder = folder;
    doc.NameWorkingFiles();
    doc.FCassetteIn = true;
    doc.FCassType = ctOgg;
    doc.FCassTypeIsVorbis = true;
    doc.FSampleRate = doc.FPlayRate = compressed.Rate;
    doc.FOggQuality = compressed.Quality;
    doc.CassChannels = compressed.Channels;
    doc.CassBits = compressed.Bits;
    doc.FMessageNumber = 1;
    doc.CurrentKIVFile = "/lectures/physics.kiv";
    host.ReloadDocument(1);
    if (doc.FSectionCount != 1)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    StartOffscreenApplication<QCoreApplication>();
    InstallUnattended();
    const std::string root = FuzzFolder();
    const std::string folder = root + "work/";
    const Compressed &compressed = CompressedFixture(folder);
    Fresh(folder);
    std::filesystem::create_directories(root + "conv");
    const std::string_view input(reinterpret_cast<const char *>(data), size);
    const char *kind = input.substr(0, 4) == "RIFF" ? "wav" : input.substr(0, 4) == "OggS" ? "ogg" : "mp3";
    const std::string file = root + "source." + kind;
    for (const char *other : {"wav", "ogg", "mp3"})
        std::filesystem::remove(root + "source." + other);
    std::ofstream(file, std::ios::binary | std::ios::trunc).write(input.data(), static_cast<std::streamsize>(size));
    TMVAConv conv(root + "conv");
    {
        LectureDocument doc;
        Host host(doc);
        WriteDocument(folder, doc);
        Import(doc, host, conv, folder, file);
        doc.CloseCassetteStream();
    }
    Fresh(folder);
    LectureDocument doc;
    Host host(doc);
    RestoreCompressed(folder, compressed, doc, host);
    Import(doc, host, conv, folder, file);
    doc.CloseCassetteStream();
    return 0;
}
#endif
