// Compress and decompress of a working document, run on real files in a temporary working folder.
#include "conversion/pipelines/CompressController.h"

#include "base/Classes.h"
#include "base/SysUtils.h"
#include "conversion/MvOggVorbis.h"
#include "conversion/OggTestSupport.h"
#include "pipelines/PcmDocument.h"
#include "fakes/ScriptedDialogs.h"
#include "fakes/SmallDisk.h"
#include "fakes/TempDir.h"
#include "recorder/LectureDocument.h"
#include "recorder/SectionDirectory.h"
#include "recorder/WorkingFiles.h"

#include <gtest/gtest.h>

#include <QDir>

#include <cstring>
#include <functional>
#include <optional>
#include <unistd.h>

using namespace oggtest;

namespace {

// Stands in for the window: it keeps the section numbers the controller asks to go to, in call
// order, and gives the dialogs no parent, so the tests need no widget.
class RecordingHost : public ICompressHost {
public:
    void GoToSection(int32_t n) override { sections.push_back(n); }
    QWidget *DialogParent() override { return nullptr; }
    std::vector<int32_t> sections;
};

// A footer file is parsed whole from memory. In a cassette the directory comes with the audio, so
// it is looked for through a stream, within the scan limit. The result is empty when no directory
// is found.
std::optional<SectionDirectory> ReadDirectory(const std::string &file, bool footer)
{
    const std::vector<uint8_t> bytes = ReadAll(file);
    if (footer)
        return SectionDirectory::ParseFooter(bytes.data(), bytes.size());
    // Sharing is left open because the document may still hold the cassette open.
    TFileStream in(file, fmOpenRead | fmShareDenyNone);
    return SectionDirectory::ReadFrom(in, in.GetSize(), DIRECTORY_SCAN_LIMIT);
}

// The order of the members matters. The folder name is made from dir, and the controller is built
// on doc, ogg and host, so they come first. Destruction runs backwards: the controller goes first
// and the temporary folder last, after the document that works in it.
struct CompressFixture : ::testing::Test {
    TempDir dir;
    std::string folder = dir.path() + "/";
    LectureDocument doc;
    TMvOggVorbis ogg;
    RecordingHost host;
    ScopedScriptedDialogs ui;
    CompressController controller {doc, ogg, host};
};

TEST_F(CompressFixture, CompressAndDecompressKeepSectionsDurationsAndStereo)
{
    const std::vector<double> seconds {10, 20, 30};
    WritePcmDocument(folder, seconds);
    OpenPcmDocument(doc, folder, 3);

    ASSERT_TRUE(controller.CompressCassette(22050, 5));

    // A successful compress replaces the cassette: from here on the document is one file per
    // section and a footer.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(WorkingFiles::Cassette(folder))));
    const auto footer = ReadDirectory(WorkingFiles::Footer(folder), true);
    ASSERT_TRUE(footer);
    // The word carries the rate in its low 16 bits and the quality above them: 0xF00000 + 0x50000
    // + 0x5622 is 0xF55622 for quality 5 at 22050 Hz.
    EXPECT_EQ(footer->FormatWord, 0xF00000u + 5u * 0x10000u + 22050u);
    ASSERT_EQ(footer->Entries.size(), 3u);
    for (int n = 1; n <= 3; ++n) {
        const std::string file = WorkingFiles::SectionFile(folder, n);
        SCOPED_TRACE(file);
        const TSectionEntry &entry = footer->Entries[static_cast<size_t>(n - 1)];
        EXPECT_EQ(entry.Number, n);
        // Each compressed section has a file of its own, so its entry starts at 0 and ends at the
        // file's size, unlike the entries of a cassette, which follow one another.
        EXPECT_EQ(entry.Start, 0u);
        EXPECT_EQ(static_cast<int64_t>(entry.End), QFileInfo(QString::fromStdString(file)).size());
        EXPECT_EQ(TitleText(entry.Title), "Section " + std::to_string(n));
        EXPECT_TRUE(ToolsAccept(file));
        const Decoded decoded = DecodeFile(file);
        ASSERT_TRUE(decoded.Ok);
        EXPECT_EQ(decoded.Rate, 22050);
        EXPECT_EQ(decoded.Channels, 2);
        // Durations are kept, not frame counts: 10 seconds must give about 220500 frames at the
        // new rate, with 64 frames of tolerance.
        EXPECT_NEAR(decoded.Frames, seconds[static_cast<size_t>(n - 1)] * 22050, 64);
        for (const PageInfo &page : Pages(file))
            EXPECT_EQ(page.Serial, CompressController::SectionSerial);
        // A decoder apart from the controller's reads the comments back; their order is part of
        // the comparison.
        TMvOggVorbis probe;
        ASSERT_TRUE(probe.PrepareDecode(file));
        EXPECT_EQ(probe.Comments().Items(),
                  (std::vector<std::string> {"TITLE=KIV Audio Section", "DESCRIPTION=Quorvel", "COMMENT=Quorvel"}));
        probe.FinishDecode();
    }
    EXPECT_TRUE(doc.FCassTypeIsVorbis);
    EXPECT_EQ(doc.FCassType, ctOgg);
    EXPECT_EQ(doc.FSampleRate, 22050);
    EXPECT_EQ(doc.FPlayRate, 22050);
    // New recordings and later directory entries take the quality compressed at, not the one
    // new documents get.
    ASSERT_NE(doc.NewOggQuality(), 5);
    // The assertion before this keeps the two qualities apart. Were they equal, this check could
    // not tell which one the document took.
    EXPECT_EQ(doc.FOggQuality, 5);
    EXPECT_EQ(doc.DocumentFormatWord(), footer->FormatWord);
    EXPECT_FALSE(doc.FBusy);
    EXPECT_FALSE(doc.FSleep);
    // After the conversion the host is sent to section 1 once.
    EXPECT_EQ(host.sections, std::vector<int32_t> {1});
    EXPECT_EQ(ui.dialogs->progressCaptions, std::vector<std::string> {"Compressing file..."});
    EXPECT_EQ(ui.dialogs->progressColours, std::vector<uint32_t> {ProgressBlue});
    EXPECT_EQ(ui.dialogs->openProgress, 0);

    // An Ogg document read from disk starts with the format word's 8-bit mono; the streams say stereo.
    doc.CassChannels = 1;
    // With both fields wrong on purpose, a decompress that relied on the document would write
    // 8-bit mono. The format word expected below is 16-bit stereo, so channels and sample size
    // must come from decoding.
    doc.CassBits = 8;
    ASSERT_TRUE(controller.DecompressCassette(22050));

    const std::string cassette = WorkingFiles::Cassette(folder);
    const auto directory = ReadDirectory(cassette, false);
    ASSERT_TRUE(directory);
    EXPECT_EQ(directory->FormatWord, MakePcmFormatWord(2, 16, 22050));
    ASSERT_EQ(directory->Entries.size(), 3u);
    // In the cassette the sections lie end to end from byte 0, so each start must be the end
    // before it, with no gap and no overlap.
    uint32_t expectedStart = 0;
    for (size_t i = 0; i < 3; ++i) {
        const TSectionEntry &entry = directory->Entries[i];
        EXPECT_EQ(entry.Start, expectedStart);
        // A frame of 16-bit stereo is 4 bytes, so the byte length divided by 4 is compared with
        // the duration: 10 seconds at 22050 Hz are 220500 frames, or 882000 bytes.
        EXPECT_NEAR(static_cast<double>(entry.End - entry.Start) / 4.0, seconds[i] * 22050, 64);
        // A section must end on a whole frame, or the samples of the next one would be read
        // shifted.
        EXPECT_EQ((entry.End - entry.Start) % 4, 0u);
        expectedStart = entry.End;
        EXPECT_FALSE(QFile::exists(QString::fromStdString(WorkingFiles::SectionFile(folder, static_cast<int>(i + 1)))));
    }
    EXPECT_FALSE(QFile::exists(QString::fromStdString(WorkingFiles::Footer(folder))));
    EXPECT_EQ(doc.FCassType, ctPCM);
    EXPECT_FALSE(doc.FCassTypeIsVorbis);
    EXPECT_EQ(doc.CassChannels, 2);
    EXPECT_EQ(doc.CassBits, 16);
    EXPECT_EQ(doc.FSampleRate, 22050);
    EXPECT_FALSE(doc.FBusy);
    EXPECT_FALSE(doc.FSleep);
    EXPECT_EQ(host.sections, (std::vector<int32_t> {1, 1}));
    // Compress shows one progress display for the whole run, decompress one for each section. The
    // recorder was not cleared in between, so the compress caption comes first and there are four
    // colours in all.
    EXPECT_EQ(ui.dialogs->progressCaptions,
              (std::vector<std::string> {"Compressing file...", "Decompressing Section #1", "Decompressing Section #2",
                                         "Decompressing Section #3"}));
    EXPECT_EQ(ui.dialogs->progressColours, std::vector<uint32_t>(4, ProgressBlue)) << "compress and decompress are blue";
    EXPECT_EQ(ui.dialogs->openProgress, 0);
    EXPECT_TRUE(ui.dialogs->shown.empty());
}

TEST_F(CompressFixture, ManySectionsRunInOneLoop)
{
    // As many sections as a directory can hold and still be found.
    const std::vector<double> seconds(MAX_FINDABLE_SECTIONS, 0.01);
    WritePcmDocument(folder, seconds);
    OpenPcmDocument(doc, folder, MAX_FINDABLE_SECTIONS);

    // Sections of a hundredth of a second keep this many conversions quick; at 11025 Hz each is
    // about 110 frames.
    ASSERT_TRUE(controller.CompressCassette(11025, 0));
    ASSERT_TRUE(controller.DecompressCassette(11025));

    const auto directory = ReadDirectory(WorkingFiles::Cassette(folder), false);
    ASSERT_TRUE(directory);
    ASSERT_EQ(directory->Entries.size(), seconds.size());
    // The last entry's number shows that no section was dropped and that the largest directory is
    // still found within the scan limit.
    EXPECT_EQ(directory->Entries.back().Number, MAX_FINDABLE_SECTIONS);
    EXPECT_TRUE(WorkingFiles::SectionFileNumbers(folder).empty());
    EXPECT_TRUE(ui.dialogs->shown.empty());
}

// After a failed compress the PCM document is exactly as it was, no compressed file is left and
// one encoding error is shown.
void ExpectPcmDocumentKept(const std::string &folder, const std::vector<uint8_t> &before, const LectureDocument &doc,
                           const ScriptedDialogs &dialogs)
{
    EXPECT_EQ(ReadAll(WorkingFiles::Cassette(folder)), before);
    // isFile and not exists, because one test puts a folder where section 2's file would go, and
    // that folder stays.
    for (int n = 1; n <= 3; ++n)
        EXPECT_FALSE(QFileInfo(QString::fromStdString(WorkingFiles::SectionFile(folder, n))).isFile()) << n;
    EXPECT_FALSE(QFile::exists(QString::fromStdString(WorkingFiles::Footer(folder))));
    EXPECT_EQ(doc.FCassType, ctPCM);
    EXPECT_FALSE(doc.FCassTypeIsVorbis);
    EXPECT_EQ(doc.FSampleRate, 44100);
    EXPECT_FALSE(doc.FBusy);
    EXPECT_FALSE(doc.FSleep);
    // The size is asserted before the first box is read. A failure here returns from this helper
    // only, so a caller that reads the box itself has to check again.
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].caption, "KIV (encoding error)");
    EXPECT_EQ(dialogs.shown[0].type, TMsgDlgType::mtError);
    EXPECT_EQ(dialogs.openProgress, 0);
}

TEST_F(CompressFixture, DiskFullInSectionTwoKeepsThePcmDocument)
{
    // A tiny disk is mounted first just to learn whether mounting works here. The real one can be
    // sized only once the cassette exists.
    SmallDisk probeDisk("64k");
    if (!probeDisk.Mounted())
        GTEST_SKIP() << "cannot mount a small file system here";
    // Sizes the disk so that the cassette and the short first section fit and the long, noisy
    // second one does not.
    TempDir source;
    WritePcmDocument(source.path() + "/", {0.5, 20, 1}, Signal::Noise);
    const std::vector<uint8_t> before = ReadAll(WorkingFiles::Cassette(source.path() + "/"));
    // The disk gets the size of the cassette in KB and 128 KB more, the room that the compressed
    // sections have to share.
    SmallDisk disk(std::to_string(before.size() / 1024 + 128).append("k").c_str());
    ASSERT_TRUE(disk.Mounted());
    const std::string small = disk.path() + "/";
    WriteAll(WorkingFiles::Cassette(small), before);
    OpenPcmDocument(doc, small, 3);

    EXPECT_FALSE(controller.CompressCassette(44100, 5));

    ExpectPcmDocumentKept(small, before, doc, *ui.dialogs);
    // Needed although the helper asserts the count: its assertion does not stop this test, and the
    // next check reads the first box.
    ASSERT_FALSE(ui.dialogs->shown.empty());
    EXPECT_NE(ui.dialogs->shown[0].text.toStdString().find("The disk is full: no space is left in " + small),
              std::string::npos)
        << ui.dialogs->shown[0].text.toStdString();
}

// Decompress on a disk that has room for the compressed files but not for the cassette: the
// compressed document stays, and the box says which disk is full.
TEST_F(CompressFixture, DiskFullDuringDecompressKeepsTheCompressedDocument)
{
    // The document is compressed in the roomy folder first, so that only the decompress meets the
    // small disk.
    WritePcmDocument(folder, {2, 6, 2}, Signal::Noise);
    OpenPcmDocument(doc, folder, 3);
    ASSERT_TRUE(controller.CompressCassette(22050, 3));
    int64_t compressed = 0;
    for (int n = 1; n <= 3; ++n)
        compressed += FileSizeOf(WorkingFiles::SectionFile(folder, n));
    // Beyond the compressed files the disk has about 300 KB. Even at 22050 Hz, ten seconds of
    // 16-bit stereo take 882000 bytes, so the cassette cannot fit.
    SmallDisk disk(std::to_string(compressed / 1024 + 300).append("k").c_str());
    if (!disk.Mounted())
        GTEST_SKIP() << "cannot mount a small file system here";
    const std::string small = disk.path() + "/";
    std::vector<std::string> names;
    for (int n = 1; n <= 3; ++n)
        names.push_back(WorkingFiles::SectionFile(folder, n));
    names.push_back(WorkingFiles::Footer(folder));
    for (const std::string &name : names)
        WriteAll(small + ExtractFileName(name), ReadAll(name));
    // The open document is moved to the copies: the folder is set first, then the working file
    // names are made from it again.
    doc.FTempFolder = small;
    doc.NameWorkingFiles();
    ui.dialogs->shown.clear();

    EXPECT_FALSE(controller.DecompressCassette(44100));

    EXPECT_TRUE(doc.FCassTypeIsVorbis);
    EXPECT_FALSE(doc.FBusy);
    // The originals in the roomy folder are still there and serve as the reference for the copies.
    for (const std::string &name : names)
        EXPECT_EQ(ReadAll(small + ExtractFileName(name)), ReadAll(name)) << name;
    // A cassette written in part must be gone, or it would lie beside the compressed files.
    EXPECT_FALSE(FileExists(WorkingFiles::Cassette(small)));
    ASSERT_EQ(ui.dialogs->shown.size(), 1u);
    EXPECT_EQ(ui.dialogs->shown[0].caption, "KIV (decoding error)");
    EXPECT_NE(ui.dialogs->shown[0].text.toStdString().find("The disk is full: no space is left in " + small),
              std::string::npos)
        << ui.dialogs->shown[0].text.toStdString();
}

TEST_F(CompressFixture, SectionFileThatCannotBeCreatedKeepsThePcmDocument)
{
    WritePcmDocument(folder, {1, 2, 1});
    const std::vector<uint8_t> before = ReadAll(WorkingFiles::Cassette(folder));
    OpenPcmDocument(doc, folder, 3);
    const QString blocker = QString::fromStdString(WorkingFiles::SectionFile(folder, 2));
    ASSERT_TRUE(QDir().mkdir(blocker));
    // A folder in place of the file cannot be opened for writing, and with a file inside it cannot
    // be removed like an empty folder either. Section 1 can still be written before the failure,
    // so its file has to be cleaned up.
    WriteAll((blocker + "/keep").toStdString(), {1});

    EXPECT_FALSE(controller.CompressCassette(22050, 3));

    ExpectPcmDocumentKept(folder, before, doc, *ui.dialogs);
}

TEST_F(CompressFixture, NothingHappensWithoutSectionsOrCassette)
{
    WritePcmDocument(folder, {1});
    const std::vector<uint8_t> before = ReadAll(WorkingFiles::Cassette(folder));
    // The cassette on disk has a section, but the document is told it has none; neither direction
    // may start.
    OpenPcmDocument(doc, folder, 0);
    EXPECT_FALSE(controller.CompressCassette(22050, 3));
    EXPECT_FALSE(controller.DecompressCassette(22050));
    doc.FSectionCount = 1;
    // With a section count of 1 the missing cassette is what is tested next. The stream is closed
    // before the file is removed.
    doc.CloseCassetteStream();
    QFile::remove(QString::fromStdString(WorkingFiles::Cassette(folder)));
    EXPECT_FALSE(controller.CompressCassette(22050, 3));
    // A rate the directory cannot carry is refused.
    WriteAll(WorkingFiles::Cassette(folder), before);
    // Only 16 bits hold the rate, so 65535 is the most. With quality 3, 96000 would carry into the
    // quality: 0xF30000 + 0x17700 is 0xF47700, which reads as quality 4 at 30464 Hz.
    EXPECT_FALSE(controller.CompressCassette(96000, 3));
    EXPECT_EQ(ReadAll(WorkingFiles::Cassette(folder)), before);
    EXPECT_TRUE(ui.dialogs->shown.empty());
    EXPECT_TRUE(host.sections.empty());
    EXPECT_FALSE(doc.FBusy);
}

TEST_F(CompressFixture, MissingSectionStopsDecompressWithTheCompressedFilesKept)
{
    WritePcmDocument(folder, {1, 2, 1});
    OpenPcmDocument(doc, folder, 3);
    ASSERT_TRUE(controller.CompressCassette(22050, 3));
    const std::string third = WorkingFiles::SectionFile(folder, 3);
    // The footer still lists three sections, so the decompress expects this file. The cassette
    // must not remain with just the sections that could be decoded.
    ASSERT_TRUE(QFile::remove(QString::fromStdString(third)));
    const std::vector<uint8_t> footer = ReadAll(WorkingFiles::Footer(folder));
    ui.dialogs->shown.clear();

    EXPECT_FALSE(controller.DecompressCassette(22050));

    EXPECT_FALSE(QFile::exists(QString::fromStdString(WorkingFiles::Cassette(folder))));
    EXPECT_EQ(ReadAll(WorkingFiles::Footer(folder)), footer);
    for (int n = 1; n <= 2; ++n)
        EXPECT_TRUE(QFile::exists(QString::fromStdString(WorkingFiles::SectionFile(folder, n)))) << n;
    EXPECT_TRUE(doc.FCassTypeIsVorbis);
    EXPECT_FALSE(doc.FBusy);
    ASSERT_EQ(ui.dialogs->shown.size(), 1u);
    EXPECT_EQ(ui.dialogs->shown[0].caption, "KIV (decoding error)");
    EXPECT_EQ(ui.dialogs->openProgress, 0);
}

// A progress display that runs an action when each operation ends: the moment between the last
// file written and the working files of the other kind removed.
class ProgressWithEnd : public IProgress {
public:
    explicit ProgressWithEnd(std::function<void()> atEnd) : FAtEnd(std::move(atEnd)) {}
    // A display dropped without an End still runs the action. After an End it does nothing more,
    // as FOpen is already false.
    ~ProgressWithEnd() override { End(); }
    void Begin(const std::string &, int64_t) override { FOpen = true; }
    void Advance(int64_t) override {}
    void End() override
    {
        // The action runs once for each Begin that was ended, not for each call of End.
        if (FOpen)
            FAtEnd();
        FOpen = false;
    }

private:
    std::function<void()> FAtEnd;
    bool FOpen = false;
};

// A working file of the kind the document leaves that cannot be removed (it is another user's
// now, which the file layer never removes) would leave both kinds side by side, and the next
// start would take the folder for the kind the saved file is: the conversion is undone and told.
TEST_F(CompressFixture, WorkingFileThatCannotBeRemovedUndoesTheConversion)
{
    // Root is needed for chown, and the kernel would also let root remove the file. The refusal
    // tested is therefore the file layer's own, based on who owns the file.
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a file to another user needs root";
    WritePcmDocument(folder, {1, 2, 1});
    const std::string cassette = WorkingFiles::Cassette(folder);
    const std::vector<uint8_t> before = ReadAll(cassette);
    OpenPcmDocument(doc, folder, 3);
    std::string blocked = cassette;
    // The action runs when the progress ends, after the sections are encoded but before the
    // cassette is removed. Changing the owner earlier could stop the compress for another reason.
    ui->makeProgress = [&](QWidget *) {
        return std::make_unique<ProgressWithEnd>([&] { ASSERT_EQ(::chown(blocked.c_str(), 4242, 4242), 0); });
    };

    EXPECT_FALSE(controller.CompressCassette(22050, 3));

    // (Not ExpectPcmDocumentKept: the cassette, another user's now, is not opened again.)
    EXPECT_EQ(ReadAll(cassette), before);
    // The compressed files were complete by then, yet they must go: the cassette stays, and only
    // one kind may be left in the folder.
    for (int n = 1; n <= 3; ++n)
        EXPECT_FALSE(QFile::exists(QString::fromStdString(WorkingFiles::SectionFile(folder, n)))) << n;
    EXPECT_FALSE(QFile::exists(QString::fromStdString(WorkingFiles::Footer(folder))));
    EXPECT_EQ(doc.FCassType, ctPCM);
    EXPECT_FALSE(doc.FCassTypeIsVorbis);
    EXPECT_FALSE(doc.FBusy);
    ASSERT_EQ(ui.dialogs->shown.size(), 1u);
    EXPECT_EQ(ui.dialogs->shown[0].caption, "KIV (encoding error)");
    EXPECT_EQ(ui.dialogs->shown[0].text.toStdString(),
              "The working file " + cassette + " could not be removed: Permission denied.\r\nThe document was not compressed.");

    // The cassette is given back and opened again as the document's stream. The compress that
    // follows shows that the undone one left the document able to convert.
    ASSERT_EQ(::chown(cassette.c_str(), ::geteuid(), ::getegid()), 0);
    doc.OpenCassetteStream(cassette, fmOpenReadWrite | fmShareDenyWrite);
    // Without this the next compress would give the cassette away again when its progress ends.
    ui->makeProgress = nullptr;
    ASSERT_TRUE(controller.CompressCassette(22050, 3));
    // Holds the three section files at 0 to 2 and the footer at 3, to compare after the undone
    // decompress.
    std::vector<std::vector<uint8_t>> compressed;
    for (int n = 1; n <= 3; ++n)
        compressed.push_back(ReadAll(WorkingFiles::SectionFile(folder, n)));
    compressed.push_back(ReadAll(WorkingFiles::Footer(folder)));
    blocked = WorkingFiles::SectionFile(folder, 1);
    // Decompress shows a display for each section, so the action can run more than once; giving
    // the file to the same user again changes nothing.
    ui->makeProgress = [&](QWidget *) {
        return std::make_unique<ProgressWithEnd>([&] { ASSERT_EQ(::chown(blocked.c_str(), 4242, 4242), 0); });
    };
    ui.dialogs->shown.clear();

    EXPECT_FALSE(controller.DecompressCassette(22050));

    // The undo runs the other way here: the decoded cassette goes, and the section files and
    // footer must have the bytes they had before, whichever of them were dealt with before the
    // blocked one.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(cassette)));
    for (int n = 1; n <= 3; ++n)
        EXPECT_EQ(ReadAll(WorkingFiles::SectionFile(folder, n)), compressed[static_cast<size_t>(n - 1)]) << n;
    EXPECT_EQ(ReadAll(WorkingFiles::Footer(folder)), compressed[3]);
    EXPECT_EQ(doc.FCassType, ctOgg);
    EXPECT_TRUE(doc.FCassTypeIsVorbis);
    EXPECT_FALSE(doc.FBusy);
    ASSERT_EQ(ui.dialogs->shown.size(), 1u);
    EXPECT_EQ(ui.dialogs->shown[0].caption, "KIV (decoding error)");
    EXPECT_EQ(ui.dialogs->shown[0].text.toStdString(),
              "The working file " + blocked + " could not be removed: Permission denied.\r\nThe document was not decompressed.");
}

} // namespace
