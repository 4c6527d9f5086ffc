// The samples of a PCM document through a WAV export and a WAV import, on real files: in the
// document's own format every sample is kept as it is (silence and full scale included); where
// the channels or the sample width change, the samples are those sox makes without dither.
#include "conversion/ConverterFixtures.h"
#include "conversion/pipelines/ExportController.h"
#include "pipelines/ImportFixture.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>

#include <random>

using namespace oggtest;
using namespace importtest;

namespace {

struct Format {
    int32_t Rate, Channels, Bits;
};

std::string Named(const Format &f)
{
    return std::to_string(f.Rate) + " Hz, " + std::to_string(f.Channels) + " ch, " + std::to_string(f.Bits) + "-bit";
}

// 0.6 s in 10 ms blocks: silence, full scale (the largest and the smallest sample in turn), and
// noise over the whole range, one after the other.
std::vector<uint8_t> TestSignal(const Format &f, unsigned seed)
{
    std::mt19937 random(seed);
    const int32_t frames = f.Rate * 6 / 10, block = f.Rate / 100;
    std::vector<uint8_t> bytes;
    for (int32_t i = 0; i < frames; ++i) {
        for (int32_t c = 0; c < f.Channels; ++c) {
            const int kind = (i / block) % 3;
            const int full = (i + c) % 2 ? 32767 : -32768;
            const int value = kind == 0 ? 0 : kind == 1 ? full : static_cast<int>(random() % 65536) - 32768;
            if (f.Bits == 8) {
                bytes.push_back(static_cast<uint8_t>(value / 256 + 128));
            } else {
                bytes.push_back(static_cast<uint8_t>(value & 0xFF));
                bytes.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
            }
        }
    }
    return bytes;
}

// Samples of two equally long PCM byte sequences that differ.
size_t DifferingSamples(const std::vector<uint8_t> &a, const std::vector<uint8_t> &b, int bits)
{
    const size_t width = static_cast<size_t>(bits / 8);
    size_t differing = 0;
    for (size_t i = 0; i + width <= std::min(a.size(), b.size()); i += width)
        differing += !std::equal(a.begin() + static_cast<long>(i), a.begin() + static_cast<long>(i + width), b.begin() + static_cast<long>(i));
    return differing;
}

::testing::AssertionResult SameSamples(const std::vector<uint8_t> &got, const std::vector<uint8_t> &expected, int bits)
{
    if (got.size() != expected.size())
        return ::testing::AssertionFailure() << got.size() << " bytes, expected " << expected.size();
    const size_t differing = DifferingSamples(got, expected, bits);
    if (differing == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << differing << " of " << expected.size() / static_cast<size_t>(bits / 8)
                                         << " samples differ";
}

struct PcmSamples : ::testing::Test {
    TempDir work, files;
    std::string folder = work.path() + "/";
    LectureDocument doc;
    DocumentHost host {doc};
    ScopedScriptedDialogs ui;
    TMvOggVorbis ogg;
    TMVAConv conv {work.path() + "/conv"};
    ImportController importer {doc, conv, host};
    ExportController exporter {doc, ogg, nullptr, &conv};

    void SetUp() override { QDir().mkpath(QString::fromStdString(work.path() + "/conv")); }

    // A document in format f whose one section holds audio, opened with that section current.
    void OpenDocument(const Format &f, const std::vector<uint8_t> &audio)
    {
        doc.CloseCassetteStream();
        SectionDirectory directory;
        directory.FormatWord = MakePcmFormatWord(f.Channels, f.Bits, static_cast<uint32_t>(f.Rate));
        TSectionEntry entry;
        entry.Number = 1;
        entry.Start = 0;
        entry.End = static_cast<uint32_t>(audio.size());
        const std::string title = MakeSectionTitle("1%05.03.2007|2%09:04:02|3%Samples");
        std::memcpy(entry.Title, title.data(), SECTION_TITLE_SIZE);
        directory.Entries.push_back(entry);
        std::vector<uint8_t> cassette = audio;
        const std::string bytes = directory.Bytes();
        cassette.insert(cassette.end(), bytes.begin(), bytes.end());
        WriteAll(WorkingFiles::Cassette(folder), cassette);
        OpenPcmDocument(doc, folder, 1);
        doc.FSampleRate = doc.FPlayRate = f.Rate;
        doc.CassChannels = f.Channels;
        doc.CassBits = f.Bits;
        doc.CurrentKIVFile = "/lectures/samples.kiv";
    }
    // The audio of section n of the working document.
    std::vector<uint8_t> Section(int32_t n)
    {
        const std::vector<uint8_t> cassette = ReadAll(WorkingFiles::Cassette(folder));
        const auto directory = PcmDirectory(WorkingFiles::Cassette(folder));
        if (!directory || directory->IndexOfNumber(n) < 0)
            return {};
        const TSectionEntry &entry = directory->Entries[static_cast<size_t>(directory->IndexOfNumber(n))];
        return {cassette.begin() + entry.Start, cassette.begin() + entry.End};
    }
    // audio as a WAV file in format f, read back by sox into the format to (without dither); empty
    // without sox.
    std::vector<uint8_t> Sox(const std::vector<uint8_t> &audio, const Format &f, const Format &to)
    {
        const std::string in = files.file("sox-in.wav"), out = files.file("sox-out.wav");
        wav::WriteFile(in, wav::PcmWav(audio, static_cast<uint16_t>(f.Channels), static_cast<uint32_t>(f.Rate),
                                       static_cast<uint16_t>(f.Bits)));
        if (QStandardPaths::findExecutable("sox").isEmpty())
            return {};
        QProcess sox;
        sox.start("sox", {"-D", "-V1", QString::fromStdString(in), "-b", QString::number(to.Bits), "-c",
                          QString::number(to.Channels), "-r", QString::number(to.Rate), QString::fromStdString(out)});
        if (!sox.waitForFinished(60000) || sox.exitCode() != 0)
            return {};
        return conv::WavData(ReadAll(out));
    }
};

const Format Formats[] = {{11025, 1, 8}, {22050, 2, 8}, {32000, 1, 16}, {44100, 2, 16}, {48000, 1, 16}, {11025, 2, 16}};

// The current section exported to WAV in the document's own rate and channels: the file holds the
// section's samples, each as it is.
TEST_F(PcmSamples, ExportInTheDocumentsFormatKeepsEverySample)
{
    unsigned seed = 1;
    for (const Format &f : Formats) {
        SCOPED_TRACE(Named(f));
        const std::vector<uint8_t> audio = TestSignal(f, seed++);
        OpenDocument(f, audio);
        const std::string target = files.file("section.wav");
        ASSERT_TRUE(exporter.Export({target, TExportScope::MSG, f.Rate, f.Channels, 3.0, "", TExportType::WAV}));
        int32_t rate = 0, channels = 0, bits = 0;
        ASSERT_TRUE(TMvOggVorbis::WavInfo(target, rate, channels, bits));
        EXPECT_EQ(rate, f.Rate);
        EXPECT_EQ(channels, f.Channels);
        EXPECT_EQ(bits, f.Bits);
        EXPECT_TRUE(SameSamples(conv::WavData(ReadAll(target)), audio, f.Bits));
    }
}

// A WAV file in the document's format imported: the new section holds the file's samples, each
// as it is.
TEST_F(PcmSamples, ImportInTheDocumentsFormatKeepsEverySample)
{
    unsigned seed = 11;
    for (const Format &f : Formats) {
        SCOPED_TRACE(Named(f));
        OpenDocument(f, TestSignal(f, seed++));
        const std::vector<uint8_t> audio = TestSignal(f, seed++);
        const std::string source = files.file("lecture.wav");
        wav::WriteFile(source, wav::PcmWav(audio, static_cast<uint16_t>(f.Channels), static_cast<uint32_t>(f.Rate),
                                           static_cast<uint16_t>(f.Bits)));
        ASSERT_EQ(importer.Import(source), ImportController::TResult::Imported);
        EXPECT_TRUE(SameSamples(Section(2), audio, f.Bits));
    }
}

// Where the channels or the width change at the same rate, each sample is rounded as sox rounds
// it: halves go up (a stereo pair of 0 and -1 mixes to 0, a 16-bit -128 narrows to 8-bit 0).
TEST_F(PcmSamples, ChannelsAndWidthChangeAsSoxChangesThem)
{
    if (QStandardPaths::findExecutable("sox").isEmpty())
        GTEST_SKIP() << "sox is needed";
    const Format stereo16 {22050, 2, 16}, mono16 {22050, 1, 16}, mono8 {22050, 1, 8}, stereo8 {22050, 2, 8};
    {
        SCOPED_TRACE("export of a 16-bit stereo section to mono");
        const std::vector<uint8_t> audio = TestSignal(stereo16, 21);
        OpenDocument(stereo16, audio);
        const std::string target = files.file("mono.wav");
        ASSERT_TRUE(exporter.Export({target, TExportScope::MSG, stereo16.Rate, 1, 3.0, "", TExportType::WAV}));
        const std::vector<uint8_t> expected = Sox(audio, stereo16, mono16);
        ASSERT_FALSE(expected.empty());
        EXPECT_TRUE(SameSamples(conv::WavData(ReadAll(target)), expected, 16));
    }
    const struct {
        const char *name;
        Format document, file;
    } imports[] = {
        {"16-bit stereo into 8-bit mono", mono8, stereo16},
        {"16-bit mono into 8-bit stereo", stereo8, mono16},
        {"8-bit stereo into 16-bit mono", mono16, stereo8},
    };
    unsigned seed = 31;
    for (const auto &c : imports) {
        SCOPED_TRACE(c.name);
        OpenDocument(c.document, TestSignal(c.document, seed++));
        const std::vector<uint8_t> audio = TestSignal(c.file, seed++);
        const std::string source = files.file("lecture.wav");
        wav::WriteFile(source, wav::PcmWav(audio, static_cast<uint16_t>(c.file.Channels), static_cast<uint32_t>(c.file.Rate),
                                           static_cast<uint16_t>(c.file.Bits)));
        ASSERT_EQ(importer.Import(source), ImportController::TResult::Imported);
        const std::vector<uint8_t> expected = Sox(audio, c.file, c.document);
        ASSERT_FALSE(expected.empty());
        EXPECT_TRUE(SameSamples(Section(2), expected, c.document.Bits));
    }
}

} // namespace
