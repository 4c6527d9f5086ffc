// Audio export of a compressed document, whose sections are Ogg Vorbis files, into real files.
#include "conversion/pipelines/ExportController.h"

#include "base/SysUtils.h"
#include "fakes/SmallDisk.h"
#include "pipelines/ExportFixture.h"

namespace {

struct OggDocumentExport : ExportFixture {
    void SetUp() override
    {
        doc.FTempFolder = folder;
        doc.NameWorkingFiles();
        doc.FCassetteIn = true;
        doc.FCassType = ctOgg;
        doc.FSampleRate = doc.FPlayRate = 44100;
        // What an opened compressed document says before playing: not the streams' channels.
        doc.CassChannels = 1;
        doc.CassBits = 8;
        doc.FSectionCount = static_cast<int32_t>(seconds.size());
        doc.FMessageNumber = 2;
        doc.CurrentKIVFile = "/lectures/Optics.kiv";
        for (size_t i = 0; i < seconds.size(); ++i)
            EncodeFile(doc.SectionTempFileName(int(i + 1)), Generate(Signal::Sine, Stereo44, seconds[i]), Stereo44);
    }
    // Frames and channels of a 16-bit WAV file.
    static std::pair<int64_t, int32_t> WavFrames(const std::string &file, int32_t expectedRate)
    {
        int32_t rate = 0, channels = 0, bits = 0;
        EXPECT_TRUE(TMvOggVorbis::WavInfo(file, rate, channels, bits)) << file;
        EXPECT_EQ(rate, expectedRate);
        EXPECT_EQ(bits, 16);
        return {(FileSizeOf(file) - 44) / std::max(1, channels * 2), channels};
    }

    ExportController controller {doc, ogg, nullptr};
};

TEST_F(OggDocumentExport, EverySectionToOggIsACopyOfItsFile)
{
    ASSERT_TRUE(controller.Export({out("talk.ogg"), TExportScope::ALL, 44100, 1, 3.0, "", TExportType::OGG}));
    const std::vector<std::string> files {out("talk001.ogg"), out("talk002.ogg"), out("talk003.ogg")};
    EXPECT_EQ(controller.Files(), files);
    for (size_t i = 0; i < files.size(); ++i)
        EXPECT_EQ(ReadAll(files[i]), ReadAll(doc.SectionTempFileName(int(i + 1)))) << files[i];
    ASSERT_EQ(ui.dialogs->shown.size(), 1u);
    EXPECT_EQ(ui.dialogs->shown[0].caption, "Quorvel - OGG");
    EXPECT_EQ(ui.dialogs->shown[0].text.toStdString(), ExportJobs::CompletionList("", files));
    EXPECT_EQ(ui.dialogs->progressCaptions, std::vector<std::string> {"Exporting..."});
    EXPECT_EQ(ui.dialogs->progressColours, std::vector<uint32_t> {ProgressOrange}) << "an Ogg export is orange";
    EXPECT_FALSE(doc.FBusy);
}

TEST_F(OggDocumentExport, WholeDocumentToOggJoinsTheSectionsOrCopiesTheOnlyOne)
{
    ASSERT_TRUE(controller.Export({out("all.ogg"), TExportScope::CST, 44100, 1, 3.0, "/d/notes.rtf", TExportType::OGG}));
    EXPECT_TRUE(ToolsAccept(out("all.ogg")));
    const Decoded joined = DecodeFile(out("all.ogg"));
    EXPECT_EQ(joined.Channels, 2);
    // A join without re-encoding keeps up to half a long block of each later stream's lead-in.
    EXPECT_GE(joined.Frames, (0.5 + 0.25 + 0.1) * 44100 - 64);
    EXPECT_LE(joined.Frames, (0.5 + 0.25 + 0.1) * 44100 + 2 * 1024);
    EXPECT_EQ(ui.dialogs->progressCaptions, std::vector<std::string> {"Merging Sections..."});
    EXPECT_EQ(ui.dialogs->progressColours, std::vector<uint32_t> {ProgressBlue});
    EXPECT_EQ(ui.dialogs->shown.back().text.toStdString(), "Export Done! Files:\r\n  notes.rtf,\r\n  all.ogg\r\ncreated!");

    doc.FSectionCount = 1;
    ASSERT_TRUE(controller.Export({out("one.ogg"), TExportScope::CST, 44100, 1, 3.0, "", TExportType::OGG}));
    EXPECT_EQ(ReadAll(out("one.ogg")), ReadAll(doc.SectionTempFileName(1)));
    EXPECT_EQ(ui.dialogs->shown.back().text.toStdString(), "Export Done! File one.ogg created!");
    EXPECT_EQ(Entries(), (std::vector<std::string> {"all.ogg", "one.ogg"}));
}

// Sections encoded with differing set-ups, as sections imported from other files are: the whole
// document as one Ogg file chains them, each run of equal set-up joined into one stream with its
// own serial number; as one WAV file it holds every section's audio at the chosen rate.
TEST_F(OggDocumentExport, SectionsOfDifferingSetUpsAreChainedWhole)
{
    const PcmFormat mono22 {22050, 1, 16};
    EncodeFile(doc.SectionTempFileName(1), Generate(Signal::Sine, mono22, 1.5), mono22, 0.1f);
    EncodeFile(doc.SectionTempFileName(2), Generate(Signal::Sine, Stereo44, 0.5), Stereo44, 0.6f);
    EncodeFile(doc.SectionTempFileName(3), Generate(Signal::Sine, Stereo44, 0.25), Stereo44, 0.6f);
    ASSERT_TRUE(controller.Export({out("all.ogg"), TExportScope::CST, 44100, 1, 3.0, "", TExportType::OGG}))
        << (ui.dialogs->shown.empty() ? "" : ui.dialogs->shown.back().text.toStdString());
    EXPECT_TRUE(ToolsAccept(out("all.ogg")));
    OggVorbis_File vf;
    ASSERT_EQ(ov_fopen(out("all.ogg").c_str(), &vf), 0);
    ASSERT_EQ(ov_streams(&vf), 2);
    EXPECT_EQ(ov_info(&vf, 0)->channels, 1);
    EXPECT_EQ(ov_info(&vf, 0)->rate, 22050);
    EXPECT_EQ(ov_pcm_total(&vf, 0), static_cast<ogg_int64_t>(1.5 * 22050));
    EXPECT_EQ(ov_info(&vf, 1)->channels, 2);
    EXPECT_EQ(ov_info(&vf, 1)->rate, 44100);
    // The two sections of equal set-up are joined as before: a seam adds at most a long block.
    EXPECT_GE(ov_pcm_total(&vf, 1), static_cast<ogg_int64_t>(0.75 * 44100));
    EXPECT_LE(ov_pcm_total(&vf, 1), static_cast<ogg_int64_t>(0.75 * 44100) + 2048);
    EXPECT_NE(ov_serialnumber(&vf, 0), ov_serialnumber(&vf, 1));
    ov_clear(&vf);
    EXPECT_FALSE(FileExists(folder + "~$mvkiv_j2.ogg")) << "the joined run is removed";

    ASSERT_TRUE(controller.Export({out("all.wav"), TExportScope::CST, 22050, 1, 3.0, "", TExportType::WAV}))
        << (ui.dialogs->shown.empty() ? "" : ui.dialogs->shown.back().text.toStdString());
    const auto [frames, channels] = WavFrames(out("all.wav"), 22050);
    EXPECT_EQ(channels, 2);
    EXPECT_GE(frames, (1.5 + 0.75) * 22050 - 32);
    EXPECT_LE(frames, (1.5 + 0.75) * 22050 + 32 + 1024);
    EXPECT_FALSE(FileExists(doc.SectionTempFileName(0))) << "the joined work file is removed";
    EXPECT_EQ(Entries(), (std::vector<std::string> {"all.ogg", "all.wav"}));
}

TEST_F(OggDocumentExport, WavKeepsTheStreamsChannelsAtTheChosenRate)
{
    struct Case {
        TExportScope scope;
        std::vector<std::string> files;
        std::vector<double> seconds;
        std::vector<std::string> captions;
    } cases[] = {
        {TExportScope::MSG, {"one.wav"}, {0.25}, {"Exporting..."}},
        {TExportScope::CST, {"all.wav"}, {0.85}, {"Merging Sections...", "Exporting..."}},
        {TExportScope::ALL, {"s001.wav", "s002.wav", "s003.wav"}, {0.5, 0.25, 0.1},
         {"Exporting Section #1", "Exporting Section #2", "Exporting Section #3"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.files.front());
        ui.dialogs->progressCaptions.clear();
        const std::string target = c.scope == TExportScope::ALL ? out("s.wav") : out(c.files.front());
        ASSERT_TRUE(controller.Export({target, c.scope, 22050, 1, 3.0, "", TExportType::WAV}));
        for (size_t i = 0; i < c.files.size(); ++i) {
            const auto [frames, channels] = WavFrames(out(c.files[i]), 22050);
            EXPECT_EQ(channels, 2);
            // The joined file holds up to half a long block more per joint (at 44100 Hz).
            const double joints = c.scope == TExportScope::CST ? 2 : 0;
            EXPECT_GE(frames, c.seconds[i] * 22050 - 32);
            EXPECT_LE(frames, c.seconds[i] * 22050 + 32 + joints * 512);
        }
        EXPECT_EQ(ui.dialogs->progressCaptions, c.captions);
        EXPECT_EQ(ui.dialogs->shown.back().caption, "Quorvel - PCM");
        EXPECT_FALSE(FileExists(doc.SectionTempFileName(0))) << "the joined work file is removed";
    }
    EXPECT_EQ(Entries(), (std::vector<std::string> {"all.wav", "one.wav", "s001.wav", "s002.wav", "s003.wav"}));
}

TEST_F(OggDocumentExport, DamagedSectionIsReportedAndExistingFilesStay)
{
    WriteAll(doc.SectionTempFileName(2), std::vector<uint8_t>(500, 'x'));
    const std::vector<uint8_t> old {1, 2, 3};
    WriteAll(out("s002.wav"), old);
    ui.dialogs->answers = {mrOk};
    EXPECT_FALSE(controller.Export({out("s.wav"), TExportScope::ALL, 44100, 1, 3.0, "", TExportType::WAV}));
    EXPECT_EQ(ReadAll(out("s002.wav")), old);
    EXPECT_EQ(ui.dialogs->shown.back().caption, "KIV (decoding error)");
    // The box names the section and the document, not the working file behind the section.
    const std::string told = ui.dialogs->shown.back().text.toStdString();
    EXPECT_NE(told.find("Section 2 of Optics.kiv"), std::string::npos) << told;
    EXPECT_EQ(told.find("~$mvkiv"), std::string::npos) << told;
    EXPECT_EQ(Entries(), (std::vector<std::string> {"s001.wav", "s002.wav"}));
    EXPECT_FALSE(doc.FBusy);
    EXPECT_EQ(ui.dialogs->openProgress, 0);
}

// A section whose file runs on into the start of another section's stream: the Ogg copy and the
// WAV file hold its whole stream and nothing of the other.
TEST_F(OggDocumentExport, ASectionRunningIntoAnotherStreamIsExportedWithoutIt)
{
    const std::vector<uint8_t> whole = ReadAll(doc.SectionTempFileName(2));
    const std::vector<uint8_t> next = ReadAll(doc.SectionTempFileName(1));
    const std::vector<PageInfo> pages = Pages(doc.SectionTempFileName(1));
    ASSERT_GE(pages.size(), 3u);
    std::vector<uint8_t> bytes = whole;
    bytes.insert(bytes.end(), next.begin(), next.begin() + pages[2].Offset + 20);
    WriteAll(doc.SectionTempFileName(2), bytes);
    ASSERT_TRUE(controller.Export({out("two.ogg"), TExportScope::MSG, 44100, 1, 3.0, "", TExportType::OGG}));
    EXPECT_EQ(ReadAll(out("two.ogg")), whole);
    ASSERT_TRUE(controller.Export({out("two.wav"), TExportScope::MSG, 44100, 1, 3.0, "", TExportType::WAV}));
    EXPECT_EQ(WavFrames(out("two.wav"), 44100).first, 44100 / 4);
}

// Another stream's pages in a section's file (after its own stream, which never ends, or between
// its own pages): the Ogg copy holds the section's own pages only, ended, which the reference
// tools accept; the WAV file holds its own audio only.
TEST_F(OggDocumentExport, ASectionWithAnotherStreamsPagesIsExportedWithoutThem)
{
    EncodeFile(doc.SectionTempFileName(1), Generate(Signal::Noise, Stereo44, 3.0), Stereo44, 0.3f);
    EncodeFile(doc.SectionTempFileName(2), Generate(Signal::Noise, Stereo44, 2.0), Stereo44, 0.3f);
    const std::vector<RawPage> own = ReadPages(doc.SectionTempFileName(2)), other = ReadPages(doc.SectionTempFileName(1));
    ASSERT_GE(own.size(), 6u);
    for (const TForeignPages how : {TForeignPages::RunOnSameSerial, TForeignPages::RunOnOtherSerial, TForeignPages::Interleaved}) {
        const std::string name = "two-" + std::to_string(static_cast<int>(how));
        SCOPED_TRACE(name);
        std::vector<RawPage> kept;
        WritePages(doc.SectionTempFileName(2), WithForeignPages(own, other, how, kept));
        WritePages(dir.file("own.ogg"), kept);
        const Decoded alone = DecodeFile(dir.file("own.ogg"));
        ASSERT_TRUE(alone.Ok);

        ASSERT_TRUE(controller.Export({out(name + ".ogg"), TExportScope::MSG, 44100, 1, 3.0, "", TExportType::OGG}));
        EXPECT_TRUE(ToolsAccept(out(name + ".ogg")));
        const std::vector<PageInfo> pages = Pages(out(name + ".ogg"));
        EXPECT_EQ(pages.size(), kept.size()) << "only the section's own pages";
        for (const PageInfo &page : pages)
            EXPECT_EQ(page.Serial, 1234567890);
        EXPECT_TRUE(pages.back().Eos);
        const Decoded copied = DecodeFile(out(name + ".ogg"));
        EXPECT_EQ(copied.Pcm16, alone.Pcm16);

        ASSERT_TRUE(controller.Export({out(name + ".wav"), TExportScope::MSG, 44100, 1, 3.0, "", TExportType::WAV}));
        EXPECT_EQ(WavFrames(out(name + ".wav"), 44100).first, alone.Frames);
    }
}

// Exports into a folder whose disk runs full: nothing is left there, and the box says that the
// disk is full and which folder it holds.
TEST_F(OggDocumentExport, FullDiskSaysWhichDiskIsFull)
{
    SmallDisk disk("32k");
    if (!disk.Mounted())
        GTEST_SKIP() << "cannot mount a small file system here";
    const struct {
        TExportScope scope;
        TExportType type;
        const char *file;
    } cases[] = {{TExportScope::CST, TExportType::WAV, "all.wav"}, {TExportScope::MSG, TExportType::WAV, "one.wav"}};
    for (const auto &k : cases) {
        SCOPED_TRACE(k.file);
        ui.dialogs->shown.clear();
        EXPECT_FALSE(controller.Export({disk.file(k.file), k.scope, 44100, 1, 3.0, "", k.type}));
        EXPECT_TRUE(QDir(QString::fromStdString(disk.path())).entryList(QDir::Files | QDir::Hidden).isEmpty());
        EXPECT_FALSE(doc.FBusy);
        ASSERT_EQ(ui.dialogs->shown.size(), 1u);
        EXPECT_NE(ui.dialogs->shown[0].text.toStdString().find("The disk is full: no space is left in " + disk.path() + "/"),
                  std::string::npos)
            << ui.dialogs->shown[0].text.toStdString();
    }
}

} // namespace
