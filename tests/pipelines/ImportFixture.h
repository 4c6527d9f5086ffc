#pragma once
// The working document, the host and the source files the import tests share: a PCM document of
// two sections in a temporary working folder, reloaded the way the window reloads it.
#include "conversion/pipelines/ImportController.h"

#include "base/Classes.h"
#include "conversion/MVAConv.h"
#include "conversion/MvOggVorbis.h"
#include "conversion/WavFixtures.h"
#include "conversion/pipelines/CompressController.h"
#include "conversion/pipelines/ImportOggStream.h"
#include "fakes/ScriptedDialogs.h"
#include "fakes/TempDir.h"
#include "pipelines/PcmDocument.h"
#include "recorder/LectureDocument.h"
#include "recorder/SectionDirectory.h"
#include "recorder/WorkingFiles.h"

#include <gtest/gtest.h>

#include <QDir>

#include <map>
#include <optional>

using namespace oggtest;

namespace importtest {

inline constexpr const char *TitlePrefix = "1%12.12.2026|2%20:00:00|3%";

// Reloads the document the way the window does: the directory is read from the working audio,
// the document is loaded again and section n becomes current.
class DocumentHost : public IImportHost, public ICompressHost {
public:
    explicit DocumentHost(LectureDocument &doc) : FDoc(doc) {}
    QWidget *DialogParent() override { return nullptr; }
    void GoToSection(int32_t) override {}
    std::string NewSectionTitlePrefix() override { return TitlePrefix; }
    void ReloadDocument(int32_t n) override
    {
        reloads.push_back(n);
        const bool ogg = FDoc.CassTypeIsVorbis();
        if (ogg)
            FDoc.OpenFooterStream();
        else
            FDoc.OpenCassetteStream(FDoc.GetFTmpCassetteFileName(), fmOpenReadWrite | fmShareDenyWrite);
        int64_t position = 0;
        const auto directory = FDoc.ReadWorkingDirectory(ogg, position);
        ASSERT_TRUE(directory);
        FDoc.TakeDirectory(*directory, ogg, position, 3);
        FDoc.FCassetteIn = true;
        FDoc.CloseCassetteStream();
    }
    std::vector<int32_t> reloads;

private:
    LectureDocument &FDoc;
};

inline std::map<std::string, std::vector<uint8_t>> Snapshot(const std::string &folder)
{
    std::map<std::string, std::vector<uint8_t>> files;
    for (const QString &name : QDir(QString::fromStdString(folder)).entryList(QDir::Files))
        files[name.toStdString()] = ReadAll(folder + name.toStdString());
    return files;
}

inline std::optional<SectionDirectory> PcmDirectory(const std::string &cassette, int64_t *position = nullptr)
{
    TFileStream in(cassette, fmOpenRead | fmShareDenyNone);
    return SectionDirectory::ReadFrom(in, in.GetSize(), DIRECTORY_SCAN_LIMIT, position);
}

inline std::optional<SectionDirectory> FooterDirectory(const std::string &footer)
{
    const std::vector<uint8_t> bytes = ReadAll(footer);
    return SectionDirectory::ParseFooter(bytes.data(), bytes.size());
}

inline void EncodeWithTitle(const std::string &target, const PcmFormat &format, double seconds, const std::string &title,
                     float quality = 0.3f)
{
    TMvOggVorbis ogg;
    ogg.Serial = ImportController::SectionSerial;
    SetFormat(ogg, format);
    ogg.Compression = quality;
    TStringList comments;
    if (!title.empty())
        comments.Add("TITLE=" + title);
    ogg.SetComments(comments);
    EncodeInPieces(ogg, target, Generate(Signal::Sine, format, seconds), 4096);
}

// The source files every test may import, made once per test in their own folder.
struct Sources {
    TempDir dir;
    std::string Path(const std::string &name) const { return dir.file(name); }
    Sources()
    {
        wav::WriteFile(Path("tone.wav"), wav::PcmWav(wav::Sine16(22050, 1, 33075)));   // 1.5 s mono
        EncodeWithTitle(Path("week3.ogg"), {44100, 2, 16}, 2.0, "Week 3");
        EncodeWithTitle(Path("plain.ogg"), {22050, 1, 16}, 1.0, "");
        EncodeWithTitle(Path("same.ogg"), {22050, 2, 16}, 1.0, "Not used");           // a document's own stream
        // Cut short: its data chunk claims 4000 bytes, 600 are there.
        wav::Bytes cut = wav::PcmWav(wav::Sine16(22050, 1, 2000));
        cut.resize(44 + 600);
        wav::WriteFile(Path("cut.wav"), cut);
        wav::WriteFile(Path("notes.txt"), wav::Bytes(200, 'x'));
        wav::WriteFile(Path("garbage.wav"), wav::Bytes(300, 'x'));
        std::vector<uint8_t> bad(4000, 0x5A);
        std::memcpy(bad.data(), "OggS", 4);
        WriteAll(Path("bad.ogg"), bad);
        // A real stream whose header pages are damaged.
        std::vector<uint8_t> damaged = ReadAll(Path("week3.ogg"));
        std::fill(damaged.begin() + 60, damaged.begin() + 400, 0);
        WriteAll(Path("damaged.ogg"), damaged);
        // Sound headers, then a hole in the audio: it decodes short of its stated length.
        std::vector<uint8_t> holed = ReadAll(Path("week3.ogg"));
        std::fill(holed.begin() + static_cast<long>(holed.size() / 2), holed.begin() + static_cast<long>(holed.size() / 2) + 300, 0);
        WriteAll(Path("holed.ogg"), holed);
        // An IMA ADPCM header whose data holds not one whole 1024-byte block: no audio at all.
        wav::Bytes ima = wav::Fmt(0x11, 1, 22050, 4, 1024);
        wav::Put16(ima, 2);
        wav::Put16(ima, 2041);
        wav::WriteFile(Path("noblock.wav"), wav::Riff({wav::Chunk("fmt ", ima), wav::Chunk("data", wav::Bytes(81, 0x33))}));
        // A PCM header with a block align of 0.
        wav::Bytes align0 = wav::Fmt(1, 1, 22050, 16);
        align0[12] = align0[13] = 0;
        wav::WriteFile(Path("align0.wav"), wav::Riff({wav::Chunk("fmt ", align0), wav::Chunk("data", wav::Bytes(1000, 1))}));
        lame = wav::RunTool("lame --quiet -b 64 '" + Path("tone.wav") + "' '" + Path("talk.mp3") + "'");
    }
    bool lame = false;
};

struct ImportFixture : ::testing::Test {
    TempDir work;
    std::string folder = work.path() + "/";
    LectureDocument doc;
    DocumentHost host {doc};
    ScopedScriptedDialogs ui;
    TMVAConv conv {work.path() + "/conv"};
    ImportController controller {doc, conv, host};
    Sources sources;

    void SetUp() override
    {
        QDir().mkpath(QString::fromStdString(work.path() + "/conv"));
        WritePcmDocument(folder, {1.0, 2.0}, Signal::Sine, {"Intro", "Optics"});
        OpenPcmDocument(doc, folder, 2);
        doc.CurrentKIVFile = "/lectures/physics.kiv";
    }
    void Compress()
    {
        TMvOggVorbis ogg;
        ASSERT_TRUE(CompressController(doc, ogg, host).CompressCassette(22050, 3));
        ui->shown.clear();
    }
    void ExpectLoadedAndIdle()
    {
        EXPECT_FALSE(doc.FBusy);
        EXPECT_TRUE(doc.FCassetteIn);
        EXPECT_EQ(ui->openProgress, 0);
    }
};

} // namespace importtest
