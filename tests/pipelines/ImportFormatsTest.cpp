// Import of files as other programs write them: WAV files made by sox (24-bit, float, the
// extensible header, IMA ADPCM, A-law; mono, stereo and more channels; several rates), an Ogg file
// of two links in different formats (two oggenc files one after the other) and an Ogg file that
// carries two streams at once (pages of two streams interleaved); and imports that run the disk
// full.
#include "conversion/pipelines/ImportSteps.h"
#include "conversion/ConverterFixtures.h"
#include "fakes/SmallDisk.h"
#include "pipelines/ImportFixture.h"

#include <gtest/gtest.h>

#include <QProcess>

#include <cmath>

using namespace oggtest;
using namespace importtest;

namespace {

bool RunProgram(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// A 440 Hz sine at half scale written by sox with the given rate, channels and output options.
bool SoxSine(const std::string &target, int rate, int channels, double seconds, const QStringList &options)
{
    QStringList args{"-n", "-r", QString::number(rate), "-c", QString::number(channels)};
    args << options << QString::fromStdString(target) << "synth" << QString::number(seconds) << "sine" << "440"
         << "vol" << "0.5";
    return RunProgram("sox", args);
}

bool OggEnc(const std::string &wav, const std::string &target, int serial)
{
    return RunProgram("oggenc", {"-Q", "-s", QString::number(serial), "-o", QString::fromStdString(target), QString::fromStdString(wav)});
}

uint16_t FormatTag(const std::string &wavFile)
{
    const std::vector<uint8_t> bytes = ReadAll(wavFile);
    return bytes.size() > 21 ? static_cast<uint16_t>(bytes[20] | (bytes[21] << 8)) : 0;
}

// The pages of an Ogg file as they are stored.
std::vector<std::vector<uint8_t>> SplitPages(const std::vector<uint8_t> &file)
{
    std::vector<std::vector<uint8_t>> pages;
    size_t at = 0;
    while (at + 27 <= file.size() && std::memcmp(&file[at], "OggS", 4) == 0) {
        const size_t segments = file[at + 26];
        size_t length = 27 + segments;
        for (size_t i = 0; i < segments && at + 27 + i < file.size(); ++i)
            length += file[at + 27 + i];
        pages.emplace_back(file.begin() + static_cast<long>(at),
                           file.begin() + static_cast<long>(std::min(file.size(), at + length)));
        at += length;
    }
    return pages;
}

// Two streams carried at once: both first pages, then the other pages taken in turns.
std::vector<uint8_t> Multiplex(const std::vector<uint8_t> &first, const std::vector<uint8_t> &second)
{
    const auto a = SplitPages(first), b = SplitPages(second);
    std::vector<uint8_t> out;
    const auto put = [&out](const std::vector<uint8_t> &page) { out.insert(out.end(), page.begin(), page.end()); };
    put(a[0]);
    put(b[0]);
    for (size_t i = 1; i < std::max(a.size(), b.size()); ++i) {
        if (i < a.size())
            put(a[i]);
        if (i < b.size())
            put(b[i]);
    }
    return out;
}

// Root mean square of 16-bit samples, as a fraction of full scale.
double Rms(const std::vector<uint8_t> &pcm16)
{
    double sum = 0;
    const size_t n = pcm16.size() / 2;
    for (size_t i = 0; i < n; ++i) {
        const auto s = static_cast<int16_t>(pcm16[2 * i] | (pcm16[2 * i + 1] << 8));
        sum += static_cast<double>(s) * s;
    }
    return n ? std::sqrt(sum / static_cast<double>(n)) / 32768.0 : 0;
}

struct ForeignFiles : ImportFixture {
    void SetUp() override
    {
        ImportFixture::SetUp();
        ASSERT_TRUE(RunProgram("sox", {"--version"}) && RunProgram("oggenc", {"--version"})) << "sox and oggenc are needed";
    }
    std::string Made(const std::string &name) const { return sources.Path(name); }
    // The document's new last section, decoded into 16-bit PCM at 44100 Hz stereo.
    std::vector<uint8_t> LastPcmSection()
    {
        const auto directory = PcmDirectory(WorkingFiles::Cassette(folder));
        if (!directory || directory->Entries.empty())
            return {};
        const TSectionEntry &e = directory->Entries.back();
        const std::vector<uint8_t> all = ReadAll(WorkingFiles::Cassette(folder));
        return {all.begin() + e.Start, all.begin() + e.End};
    }
};

TEST_F(ForeignFiles, SoxWavFilesImportIntoPcmAndOggDocuments)
{
    const struct {
        const char *file;
        int rate, channels;
        QStringList options;
        uint16_t tag;
    } cases[] = {
        {"s24.wav", 22050, 1, {"-b", "24"}, 0xFFFE},                          // sox writes 24 bits extensible
        {"s24st48.wav", 48000, 2, {"-b", "24"}, 0xFFFE},
        {"f32.wav", 22050, 1, {"-e", "floating-point", "-b", "32"}, 3},
        {"f32x4.wav", 44100, 4, {"-e", "floating-point", "-b", "32"}, 3},      // more than two channels
        {"s16x6.wav", 16000, 6, {"-b", "16"}, 0xFFFE},
        {"ima.wav", 22050, 1, {"-e", "ima-adpcm"}, 0x11},
        {"imast.wav", 44100, 2, {"-e", "ima-adpcm"}, 0x11},
        {"alaw.wav", 8000, 1, {"-e", "a-law"}, 6},
        {"alawst.wav", 11025, 2, {"-e", "a-law"}, 6},
        {"xf32.wav", 22050, 1, {}, 0xFFFE}, // made below
    };
    constexpr double Seconds = 1.5;
    for (const auto &k : cases) {
        if (!k.options.isEmpty()) {
            ASSERT_TRUE(SoxSine(Made(k.file), k.rate, k.channels, Seconds, k.options)) << k.file;
        }
    }
    // sox writes float samples with the plain header; the same samples under the extensible one.
    {
        const wav::Bytes data = conv::WavData(ReadAll(Made("f32.wav")));
        wav::Bytes fmt = wav::Fmt(0xFFFE, 1, 22050, 32, 4);
        wav::Put16(fmt, 22);
        wav::Put16(fmt, 32);
        wav::Put32(fmt, 4); // front centre
        const uint8_t floatGuid[16] = {3, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
        fmt.insert(fmt.end(), floatGuid, floatGuid + 16);
        wav::WriteFile(Made("xf32.wav"), wav::Riff({wav::Chunk("fmt ", fmt), wav::Chunk("data", data)}));
    }

    const std::string cassette = WorkingFiles::Cassette(folder);
    const std::vector<uint8_t> pcmBefore = ReadAll(cassette);
    for (const auto &k : cases) {
        SCOPED_TRACE(std::string(k.file) + " into PCM");
        EXPECT_EQ(FormatTag(Made(k.file)), k.tag);
        WriteAll(cassette, pcmBefore);
        OpenPcmDocument(doc, folder, 2);
        ui->shown.clear();

        EXPECT_EQ(controller.Import(Made(k.file)), ImportController::TResult::Imported);

        ExpectLoadedAndIdle();
        EXPECT_EQ(doc.FSectionCount, 3);
        const std::vector<uint8_t> pcm = LastPcmSection();
        EXPECT_NEAR(static_cast<double>(pcm.size()) / (44100 * 4), Seconds, 0.01);
        // A sine at half scale: the samples are the sound, not noise or silence.
        EXPECT_NEAR(Rms(pcm), 0.5 / std::sqrt(2.0), 0.03);
        ASSERT_EQ(ui->shown.size(), 1u);
        EXPECT_EQ(ui->shown[0].text.toStdString(), "Conversion Done! File " + std::string(k.file) + " imported!");
    }

    WriteAll(cassette, pcmBefore);
    OpenPcmDocument(doc, folder, 2);
    Compress();
    const TOggStreamFacts documentStream = ReadOggStreamFacts(WorkingFiles::SectionFile(folder, 1));
    const auto oggBefore = Snapshot(folder);
    for (const auto &k : cases) {
        SCOPED_TRACE(std::string(k.file) + " into Ogg");
        for (const auto &[name, bytes] : oggBefore)
            WriteAll(folder + name, bytes);
        DeleteFile(WorkingFiles::SectionFile(folder, 3));
        host.ReloadDocument(1);
        ui->shown.clear();

        EXPECT_EQ(controller.Import(Made(k.file)), ImportController::TResult::Imported);

        ExpectLoadedAndIdle();
        EXPECT_EQ(doc.FSectionCount, 3);
        const std::string made = WorkingFiles::SectionFile(folder, 3);
        const TOggStreamFacts facts = ReadOggStreamFacts(made);
        EXPECT_TRUE(facts.Joinable(documentStream));
        EXPECT_NEAR(static_cast<double>(facts.Samples) / 22050, Seconds, 0.01);
        const Decoded decoded = DecodeFile(made);
        EXPECT_NEAR(Rms(decoded.Pcm16), 0.5 / std::sqrt(2.0), 0.05);
        EXPECT_FALSE(FileExists(folder + ImportSteps::ImportWavName)) << "the work file is gone";
        ASSERT_EQ(ui->shown.size(), 1u);
        EXPECT_EQ(ui->shown[0].text.toStdString(), "Conversion Done! File " + std::string(k.file) + " imported!");
    }
}

// Two oggenc files one after the other: 22050 Hz mono for one second, then 44100 Hz stereo for
// two. The sections hold all three seconds at the document's format.
TEST_F(ForeignFiles, ChainedOggOfDifferingLinksImportsWhole)
{
    ASSERT_TRUE(SoxSine(Made("a.wav"), 22050, 1, 1.0, {"-b", "16"}));
    ASSERT_TRUE(SoxSine(Made("b.wav"), 44100, 2, 2.0, {"-b", "16"}));
    ASSERT_TRUE(OggEnc(Made("a.wav"), Made("a.ogg"), 11) && OggEnc(Made("b.wav"), Made("b.ogg"), 12));
    std::vector<uint8_t> chained = ReadAll(Made("a.ogg"));
    const std::vector<uint8_t> second = ReadAll(Made("b.ogg"));
    chained.insert(chained.end(), second.begin(), second.end());
    WriteAll(Made("chained.ogg"), chained);
    ASSERT_EQ(ReadOggStreamFacts(Made("chained.ogg")).Links, 2);

    EXPECT_EQ(controller.Import(Made("chained.ogg")), ImportController::TResult::Imported);
    ExpectLoadedAndIdle();
    EXPECT_EQ(doc.FSectionCount, 3);
    const std::vector<uint8_t> pcm = LastPcmSection();
    EXPECT_NEAR(static_cast<double>(pcm.size()) / 4, 3.0 * 44100, 2);
    ASSERT_EQ(ui->shown.size(), 1u);
    EXPECT_EQ(ui->shown[0].text.toStdString(), "Conversion Done! File chained.ogg imported!");

    WritePcmDocument(folder, {1.0, 2.0});
    OpenPcmDocument(doc, folder, 2);
    Compress();
    EXPECT_EQ(controller.Import(Made("chained.ogg")), ImportController::TResult::Imported);
    ExpectLoadedAndIdle();
    const TOggStreamFacts made = ReadOggStreamFacts(WorkingFiles::SectionFile(folder, 3));
    EXPECT_TRUE(made.Joinable(ReadOggStreamFacts(WorkingFiles::SectionFile(folder, 1))));
    EXPECT_NEAR(static_cast<double>(made.Samples) / 22050, 3.0, 0.01);
}

// A file that carries two streams at once, the first of them the document's own kind of stream
// (one second), the second an oggenc stream of two seconds at 44100 Hz: its first stream is
// imported, and a compressed document gets a section file of that one stream, not the file's bytes.
TEST_F(ForeignFiles, MultiplexedOggImportsItsFirstStream)
{
    ASSERT_TRUE(SoxSine(Made("b.wav"), 44100, 2, 2.0, {"-b", "16"}));
    ASSERT_TRUE(OggEnc(Made("b.wav"), Made("b.ogg"), 42));
    WriteAll(Made("two.ogg"), Multiplex(ReadAll(Made("same.ogg")), ReadAll(Made("b.ogg"))));
    const TOggStreamFacts facts = ReadOggStreamFacts(Made("two.ogg"));
    EXPECT_GT(facts.Streams, 1);

    EXPECT_EQ(controller.Import(Made("two.ogg")), ImportController::TResult::Imported);
    ExpectLoadedAndIdle();
    EXPECT_EQ(doc.FSectionCount, 3);
    EXPECT_EQ(LastPcmSection().size(), 44100u * 4);
    ASSERT_EQ(ui->shown.size(), 1u);
    EXPECT_EQ(ui->shown[0].text.toStdString(), "Conversion Done! File two.ogg imported!");

    WritePcmDocument(folder, {1.0, 2.0});
    OpenPcmDocument(doc, folder, 2);
    Compress();
    EXPECT_EQ(controller.Import(Made("two.ogg")), ImportController::TResult::Imported);
    ExpectLoadedAndIdle();
    const std::string file = WorkingFiles::SectionFile(folder, 3);
    EXPECT_NE(ReadAll(file), ReadAll(Made("two.ogg")));
    const TOggStreamFacts made = ReadOggStreamFacts(file);
    EXPECT_EQ(made.Streams, 1);
    EXPECT_TRUE(made.Joinable(ReadOggStreamFacts(WorkingFiles::SectionFile(folder, 1))));
    EXPECT_NEAR(static_cast<double>(made.Samples) / 22050, 1.0, 0.01);
    EXPECT_TRUE(ToolsAccept(file));
}

// A disk that runs full during an import: the document stays as it was and the one box says
// that the disk is full and which folder it holds.
TEST_F(ForeignFiles, FullDiskImportsSayWhichDiskIsFull)
{
    const std::string cassetteBytes = WorkingFiles::Cassette(folder);
    const std::vector<uint8_t> cassette = ReadAll(cassetteBytes);
    ASSERT_TRUE(SoxSine(Made("long.wav"), 44100, 2, 8.0, {"-b", "16"}));
    for (const char *file : {"long.wav", "week3.ogg"}) {
        SCOPED_TRACE(file);
        SmallDisk disk(std::to_string(cassette.size() / 1024 + 100).append("k").c_str());
        if (!disk.Mounted())
            GTEST_SKIP() << "cannot mount a small file system here";
        const std::string small = disk.path() + "/";
        WriteAll(WorkingFiles::Cassette(small), cassette);
        QDir().mkpath(QString::fromStdString(small + "conv"));
        OpenPcmDocument(doc, small, 2);
        ui->shown.clear();

        EXPECT_EQ(controller.Import(Made(file)), ImportController::TResult::Failed);

        EXPECT_EQ(ReadAll(WorkingFiles::Cassette(small)), cassette);
        EXPECT_EQ(doc.FSectionCount, 2);
        EXPECT_FALSE(doc.FBusy);
        ASSERT_EQ(ui->shown.size(), 1u);
        EXPECT_NE(ui->shown[0].text.toStdString().find("The disk is full: no space is left in " + small), std::string::npos)
            << ui->shown[0].text.toStdString();
        doc.CloseCassetteStream();
    }
}

} // namespace
