// WAV and MP3 export of a PCM working document through the audio converter into real files.
#include "conversion/pipelines/ExportController.h"

#include "conversion/AudioInfo.h"
#include "conversion/ConverterFixtures.h"
#include "conversion/codec/AcmResult.h"
#include "fakes/ScriptedFormatChooser.h"
#include "fakes/SmallDisk.h"
#include "pipelines/ExportFixture.h"

#include <tuple>

namespace {

// Runs WAV and MP3 exports through a converter whose progress events are collected in titles,
// while chooser records the MP3 format requests and answers them from a script. Results are
// checked against the cassette bytes that SectionBytes cuts out, by tools such as soxi and mpg123,
// and by tags and boxes. The document is 44100 Hz, 16-bit stereo, so only exports in that format
// are compared sample by sample.
struct ConvertedExport : ExportFixture {
    void SetUp() override
    {
        OpenPhysicsDocument();
        QDir().mkpath(QString::fromStdString(dir.file("work")));
        // What the window's progress handlers receive.
        conv.OnConversionBegin = [this](void *, int64_t, int64_t, int title, const std::string &subst, uint32_t) {
            titles.emplace_back(title, subst);
        };
    }
    // Seconds of a WAV file as sox reads it (-1 without sox).
    static double SoxSeconds(const std::string &file)
    {
        QString text;
        // The -1 lies outside the tolerance of each comparison made with it, so a missing tool
        // fails the test instead of passing unnoticed.
        if (RunTool("soxi", {"-D", QString::fromStdString(file)}, &text) != 0)
            return -1;
        return text.trimmed().toDouble();
    }
    // The samples of a 16-bit WAV file are those of pcm, each as it is; the figures name how many
    // differ and the first that does.
    static ::testing::AssertionResult SameSamples(const std::string &file, const std::vector<uint8_t> &pcm)
    {
        const std::vector<uint8_t> data = conv::WavData(ReadAll(file));
        if (data.size() != pcm.size())
            return ::testing::AssertionFailure() << data.size() << " bytes, expected " << pcm.size();
        size_t differing = 0, first = 0;
        int firstGot = 0, firstExpected = 0;
        for (size_t i = 0; i + 1 < data.size(); i += 2) {
            // Samples are little-endian, and the cast restores the sign: bytes FE FF give 65534,
            // which becomes -2.
            const int a = int16_t(data[i] | data[i + 1] << 8), b = int16_t(pcm[i] | pcm[i + 1] << 8);
            // The counter is raised only for unequal samples, and its old value 0 marks the first
            // of them. Dividing the byte offset by 2 gives a sample index that counts left and
            // right separately, so byte 10 is sample 5.
            if (a != b && differing++ == 0)
                std::tie(first, firstGot, firstExpected) = std::tuple(i / 2, a, b);
        }
        if (differing == 0)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << differing << " of " << data.size() / 2 << " samples differ, the first "
                                             << first << ": " << firstGot << " for " << firstExpected;
    }
    // Cuts the raw PCM of section n out of the cassette file. The number is mapped to a directory
    // index first, since numbers start at 1, and Start to End is a half-open byte range. The
    // document must be open, and n must be a number its directory holds.
    std::vector<uint8_t> SectionBytes(int n)
    {
        const std::vector<uint8_t> cassette = ReadAll(WorkingFiles::Cassette(folder));
        const SectionDirectory directory = *doc.ReadWorkingDirectoryFile(false);
        const TSectionEntry &entry = directory.Entries[static_cast<size_t>(directory.IndexOfNumber(n))];
        return {cassette.begin() + entry.Start, cassette.begin() + entry.End};
    }

    // Declared before controller, which is given its address: members are built in this order and
    // destroyed in reverse.
    TMVAConv conv {dir.file("work")};
    std::vector<std::pair<int, std::string>> titles;
    ScopedFormatChooser chooser;
    ExportController controller {doc, ogg, nullptr, &conv};
};

TEST_F(ConvertedExport, EverySectionToWavAndMp3WithItsOwnTitleAndOneCompletionList)
{
    // The unnamed section 2 carries no title.
    const char *names[] = {"Intro to Optics", "", "Waves"};
    for (const TExportType type : {TExportType::WAV, TExportType::MP3}) {
        const bool mp3 = type == TExportType::MP3;
        SCOPED_TRACE(mp3 ? "MP3" : "WAV");
        ui.dialogs->shown.clear();
        titles.clear();
        chooser->requests.clear();
        const std::string ext = mp3 ? ".mp3" : ".wav";
        ASSERT_TRUE(controller.Export({out("talk" + ext), TExportScope::ALL, 22050, 1, 3.0, "", type}));

        std::vector<std::string> files;
        for (const char *n : {"001", "002", "003"})
            files.push_back(out(std::string("talk") + n + ext));
        EXPECT_EQ(controller.Files(), files);
        for (size_t i = 0; i < files.size(); ++i) {
            SCOPED_TRACE(files[i]);
            if (mp3) {
                TAudioInfo info;
                info.LoadFromFile(files[i]);
                // MP3 audio comes in whole frames, so the length in milliseconds is only
                // approximate: section 3, 0.1 s long, may read 20 to 180.
                EXPECT_NEAR(info.Duration(), seconds[i] * 1000, 80);
                // Unlike in the Ogg export, nothing is put in for a missing name: section 2 must
                // have an empty title.
                EXPECT_EQ(info.ID3v1().Title(), names[i]);
                EXPECT_EQ(info.ID3v1().Artist(), "Quorvel Export");
                EXPECT_EQ(info.ID3v1().Track(), int(i + 1));
                const int64_t frames = conv::Mpg123Frames(dir, files[i]);
                EXPECT_GT(frames, 0) << "mpg123 decodes the file";
            } else {
                EXPECT_NEAR(SoxSeconds(files[i]), seconds[i], 0.001) << "soxi reads the file";
                int32_t rate = 0, channels = 0, bits = 0;
                ASSERT_TRUE(TMvOggVorbis::WavInfo(files[i], rate, channels, bits));
                EXPECT_EQ(rate, 22050);
                EXPECT_EQ(channels, 1);
                EXPECT_EQ(bits, 16);
            }
        }
        // Each file's progress reads "Exporting " + its name.
        std::vector<std::string> shownNames, names;
        // Progress events with other title numbers are passed over, so the comparison covers the
        // per-file captions and their order alone.
        for (const auto &[index, subst] : titles)
            if (index == 18)
                shownNames.push_back(subst);
        for (const std::string &file : files)
            names.push_back(ExtractFileName(file));
        EXPECT_EQ(shownNames, names);
        // The MP3 format is asked for once, before the first file.
        EXPECT_EQ(chooser->requests.size(), mp3 ? 1u : 0u);
        EXPECT_TRUE(conv.DoChooseMP3Format);
        ASSERT_EQ(ui.dialogs->shown.size(), 1u);
        EXPECT_EQ(ui.dialogs->shown[0].caption, "Quorvel - MAC");
        EXPECT_EQ(ui.dialogs->shown[0].text.toStdString(), ExportJobs::CompletionList("", files));
    }
    EXPECT_FALSE(doc.FBusy);
    EXPECT_FALSE(doc.FSleep);
}

TEST_F(ConvertedExport, CurrentSectionKeepsItsSamplesAndTheNoticeNamesTheTextFile)
{
    ASSERT_TRUE(controller.Export({out("one.wav"), TExportScope::MSG, 44100, 2, 3.0, "/docs/notes.rtf", TExportType::WAV}));
    // No conversion of rate or channels is involved, so 0.25 s must come out as the same 44100
    // bytes.
    EXPECT_TRUE(SameSamples(out("one.wav"), SectionBytes(2)));
    ASSERT_EQ(ui.dialogs->shown.size(), 1u);
    EXPECT_EQ(ui.dialogs->shown[0].caption, "Quorvel - MAC");
    EXPECT_EQ(ui.dialogs->shown[0].text.toStdString(), "Export Done! Files:\r\n  notes.rtf,\r\n  one.wav\r\ncreated!");
}

// An export in the document's own format ("no change in sound quality") of a stereo section of
// noise with silent stretches: every sample is kept as it is, the silent ones (0) too.
TEST_F(ConvertedExport, ExportInTheDocumentsFormatKeepsSilentSamples)
{
    WritePcmDocument(folder, {0.5, 1.0, 0.5}, Signal::Noise);
    std::vector<uint8_t> cassette = ReadAll(WorkingFiles::Cassette(folder));
    const SectionDirectory directory = *doc.ReadWorkingDirectoryFile(false);
    const TSectionEntry &entry = directory.Entries[1];
    // Every third 10 ms of section 2 is silence.
    constexpr size_t Block = 441 * 4;
    // Section 2 lasts 1 s and so has 100 blocks; blocks 0, 3 and so on up to 99 are cleared, 34 in
    // all. The bound keeps a cut-off last block from spilling into section 3.
    for (size_t at = entry.Start, n = 0; at + Block <= entry.End; at += Block, ++n)
        if (n % 3 == 0)
            std::fill(cassette.begin() + static_cast<long>(at), cassette.begin() + static_cast<long>(at + Block), 0);
    // The document's stream on the old cassette is closed before the file is rewritten, and the
    // document is then opened again so that it works on the new bytes.
    doc.CloseCassetteStream();
    WriteAll(WorkingFiles::Cassette(folder), cassette);
    OpenPcmDocument(doc, folder, 3);
    doc.FMessageNumber = 2;
    const std::vector<uint8_t> section = SectionBytes(2);
    size_t zeros = 0;
    for (size_t i = 0; i + 1 < section.size(); i += 2)
        zeros += section[i] == 0 && section[i + 1] == 0;
    // Guards the test itself: size / 8 is a quarter of the 16-bit samples, 22050 of 88200, while
    // the cleared blocks alone give 34 * 882 = 29988.
    EXPECT_GT(zeros, section.size() / 8);
    ASSERT_TRUE(controller.Export({out("same.wav"), TExportScope::MSG, 44100, 2, 3.0, "", TExportType::WAV}));
    EXPECT_TRUE(SameSamples(out("same.wav"), section));
}

// A WAV or MP3 export into a folder whose disk runs full: the box says that the disk is full and
// which folder it holds, every progress the converter began has ended, and nothing is left there.
TEST_F(ConvertedExport, FullDiskSaysWhichDiskIsFull)
{
    // The MP3 file is small: a file of the user's fills that disk first.
    struct Case {
        TExportType type;
        const char *name;
        // Bytes written to the disk beforehand. The WAV needs none, as its 149940 bytes of samples
        // exceed 48k; for the MP3, 46 KiB leave about 2 KiB free.
        size_t filler;
    } cases[] = {{TExportType::WAV, "all.wav", 0}, {TExportType::MP3, "all.mp3", 46 * 1024}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SmallDisk disk("48k");
        if (!disk.Mounted())
            GTEST_SKIP() << "cannot mount a small file system here";
        const QStringList before = c.filler ? QStringList{"filler"} : QStringList{};
        if (c.filler)
            WriteAll(disk.file("filler"), std::vector<uint8_t>(c.filler, 1));
        titles.clear();
        ui.dialogs->shown.clear();
        size_t ends = 0;
        conv.OnConversionEnd = [&](void *) { ++ends; };
        EXPECT_FALSE(controller.Export({disk.file(c.name), TExportScope::CST, 44100, 2, 3.0, "", c.type}));
        // Compares the full listing, hidden names included, so a leftover temporary file fails as
        // surely as a half-written target, and the user's filler must still be there.
        EXPECT_EQ(QDir(QString::fromStdString(disk.path())).entryList(QDir::Files | QDir::Hidden), before);
        ASSERT_FALSE(ui.dialogs->shown.empty());
        EXPECT_NE(ui.dialogs->shown.back().text.toStdString().find("The disk is full: no space is left in " + disk.path() + "/"),
                  std::string::npos)
            << ui.dialogs->shown.back().text.toStdString();
        // Without this, zero beginnings and zero ends would count as a match.
        ASSERT_FALSE(titles.empty());
        EXPECT_EQ(ends, titles.size()) << "every progress the converter began has ended";
    }
}

TEST_F(ConvertedExport, WholeDocumentInOneFileHoldsEverySection)
{
    ASSERT_TRUE(controller.Export({out("all.wav"), TExportScope::CST, 44100, 2, 3.0, "", TExportType::WAV}));
    std::vector<uint8_t> expected;
    for (int n = 1; n <= 3; ++n) {
        const std::vector<uint8_t> bytes = SectionBytes(n);
        expected.insert(expected.end(), bytes.begin(), bytes.end());
    }
    EXPECT_TRUE(SameSamples(out("all.wav"), expected));
    EXPECT_NEAR(SoxSeconds(out("all.wav")), 0.85, 0.001) << "soxi reads the file";
    ASSERT_EQ(ui.dialogs->shown.size(), 1u);
    EXPECT_EQ(ui.dialogs->shown[0].text.toStdString(), "Export Done! File all.wav created!");
}

TEST_F(ConvertedExport, ExistingTargetSurvivesAFailedExport)
{
    const std::vector<uint8_t> old {1, 2, 3, 4};
    WriteAll(out("talk.mp3"), old);
    // An ALL export writes numbered files, so this one file, the second of three, is enough to
    // raise the question.
    WriteAll(out("talk002.mp3"), old);
    struct Case {
        TExportScope scope;
        std::string target;
    } cases[] = {{TExportScope::MSG, "talk.mp3"}, {TExportScope::ALL, "talk.mp3"}};
    for (const Case &c : cases) {
        ui.dialogs->shown.clear();
        ui.dialogs->answers = {mrOk}; // replace the existing files
        // The user agrees to overwrite and then cancels the format choice, so consent alone must
        // not cost the old file.
        chooser->answers = {AcmResult::Canceled};
        EXPECT_FALSE(controller.Export({out(c.target), c.scope, 22050, 1, 3.0, "", TExportType::MP3}));
        EXPECT_EQ(ReadAll(out("talk.mp3")), old);
        EXPECT_EQ(ReadAll(out("talk002.mp3")), old);
        EXPECT_EQ(Entries(), (std::vector<std::string> {"talk.mp3", "talk002.mp3"}));
        ASSERT_FALSE(ui.dialogs->shown.empty());
        EXPECT_EQ(ui.dialogs->shown[0].caption, "Confirm Overwriting");
        for (const MessageRequest &box : ui.dialogs->shown)
            EXPECT_EQ(box.text.indexOf("Done"), -1) << box.text.toStdString();
        EXPECT_FALSE(doc.FBusy);
        EXPECT_FALSE(doc.FSleep);
    }
}

} // namespace

// An MP3 is titled with the document's name (whole document) or the section's stored name (one
// section, stored in Windows-1252): ID3v1 holds it in ISO-8859-1, cut at a whole character within
// its 30 bytes, and the ID3v2 tag before the audio holds all of it in UTF-16; players still decode
// the file.
TEST_F(ConvertedExport, AnMp3TitleBeyondLatin1IsWholeInId3v2AndCutAtACharacterInId3v1)
{
    // In the first case the ID3v1 title fills its 30 bytes exactly: six Cyrillic letters and the
    // numero sign each become one question mark, and the cut falls after Teil. In the second, the
    // euro sign turns into a question mark, the u umlaut survives as FC, and the question marks
    // already in the name stay.
    const struct {
        TExportScope scope;
        const char *document;    // UTF-8
        const char *sectionName; // as stored
        const char *id3v2;       // UTF-8
        const char *id3v1;       // ISO-8859-1
    } cases[] = {
        {TExportScope::CST, "\u041B\u0435\u043A\u0446\u0438\u044F \u21165 \u00FCber Wellen und Teilchen", "Waves",
         "\u041B\u0435\u043A\u0446\u0438\u044F \u21165 \u00FCber Wellen und Teilchen",
         "?????? ?5 \xFC" "ber Wellen und Teil"},
        {TExportScope::MSG, "Physics 3", "\x80 \xFC" "bung ??", "\u20AC \u00FC" "bung ??", "? \xFC" "bung ??"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.id3v2);
        WritePcmDocument(folder, seconds, Signal::Sine, {"Intro to Optics", c.sectionName, "Waves"});
        doc.CurrentKIVFile = std::string("/lectures/") + c.document + ".kiv";
        ASSERT_TRUE(controller.Export({out("one.mp3"), c.scope, 22050, 1, 3.0, "", TExportType::MP3}));
        TAudioInfo info;
        info.LoadFromFile(out("one.mp3"));
        EXPECT_EQ(info.ID3v1().Title(), c.id3v1);
        ASSERT_TRUE(info.ID3v2().Ok());
        const TID3FrameList &frames = info.ID3v2().Frames();
        const TTextFrame *title = nullptr;
        // A TIT2 frame of another class makes the cast yield null, which the assertion below
        // reports like a missing frame.
        for (int i = 0; i < frames.GetCount(); ++i)
            if (frames.GetID3Frame(i)->GetId() == "TIT2")
                title = dynamic_cast<const TTextFrame *>(frames.GetID3Frame(i));
        ASSERT_NE(title, nullptr);
        // In ID3v2, encoding 1 is UTF-16 with a byte order mark; FF FE then means low byte first,
        // which the loop below relies on.
        EXPECT_EQ(title->Encoding(), 1);
        const std::string &bytes = title->Text();
        ASSERT_GE(bytes.size(), 2u);
        EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
        std::u16string text;
        // Starts behind the mark and joins byte pairs: 1B 04 gives 041B. The uint8_t casts keep a
        // signed char from spreading its sign into the high byte.
        for (size_t i = 2; i + 1 < bytes.size(); i += 2)
            text += static_cast<char16_t>(uint8_t(bytes[i]) | uint8_t(bytes[i + 1]) << 8);
        EXPECT_EQ(QString::fromStdU16String(text), QString::fromUtf8(c.id3v2));
        EXPECT_NEAR(info.Duration(), c.scope == TExportScope::CST ? 850 : 250, 80);
        EXPECT_GT(conv::Mpg123Frames(dir, out("one.mp3")), 0) << "mpg123 decodes the file";
        // The next case writes the same name, and a file left here would bring up the overwrite
        // question.
        ASSERT_TRUE(QFile::remove(QString::fromStdString(out("one.mp3"))));
    }
}
