// Ogg Vorbis export of a PCM working document into real files.
#include "conversion/pipelines/ExportController.h"

#include "pipelines/ExportFixture.h"

namespace {

// Runs Ogg exports through one controller and judges them by what they leave behind: the files in
// outDir, read back by decoding, and the boxes and progress captions that ui.dialogs has recorded.
// The controller is built on the base fixture's doc before SetUp opens it, so a test body starts
// with the document already open.
struct OggExport : ExportFixture {
    void SetUp() override
    {
        OpenPhysicsDocument();
    }
    // Returns the whole comment list in file order, so callers that want just the title take
    // front(). A failed open is reported by EXPECT_TRUE because ASSERT_TRUE can't be used in a
    // function that returns a value.
    std::vector<std::string> Titles(const std::string &file)
    {
        TMvOggVorbis probe;
        EXPECT_TRUE(probe.PrepareDecode(file));
        std::vector<std::string> comments = probe.Comments().Items();
        probe.FinishDecode();
        return comments;
    }
    // The hidden flag makes names that begin with a dot count too, and filter() matches .part
    // anywhere in a name.
    bool NoPartFiles() const { return QDir(QString::fromStdString(outDir.path())).entryList(QDir::Hidden | QDir::Files).filter(".part").isEmpty(); }

    ExportController controller {doc, ogg, nullptr};
};

TEST_F(OggExport, EverySectionToAFileOfItsOwnWithItsTitle)
{
    ASSERT_TRUE(controller.ExportOgg({out("talk.ogg"), TExportScope::ALL, 22050, 1, 3.0, ""}));

    const std::vector<std::string> files {out("talk001.ogg"), out("talk002.ogg"), out("talk003.ogg")};
    EXPECT_EQ(controller.Files(), files);
    // Section 2 has no name of its own, so its title falls back to the document's name and the
    // section number.
    const char *titles[] = {"TITLE=Intro to Optics", "TITLE=Physics 3 - Section #2", "TITLE=Waves"};
    for (size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(files[i]);
        EXPECT_TRUE(ToolsAccept(files[i]));
        const Decoded decoded = DecodeFile(files[i]);
        EXPECT_EQ(decoded.Rate, 22050);
        EXPECT_EQ(decoded.Channels, 1);
        // The length is checked in frames at the new rate: 0.25 s gives 5512.5, and the decoded
        // count must lie within 64 frames, about 3 ms, of that.
        EXPECT_NEAR(decoded.Frames, seconds[i] * 22050, 64);
        EXPECT_EQ(Titles(files[i]),
                  (std::vector<std::string> {titles[i], "DESCRIPTION=Quorvel Export", "COMMENT=Quorvel Export"}));
        for (const PageInfo &page : Pages(files[i]))
            EXPECT_EQ(page.Serial, ExportController::ExportSerial);
    }
    ASSERT_EQ(ui.dialogs->shown.size(), 1u);
    EXPECT_EQ(ui.dialogs->shown[0].caption, "Quorvel - OGG");
    EXPECT_EQ(ui.dialogs->shown[0].text.toStdString(), ExportJobs::CompletionList("", files));
    EXPECT_EQ(ui.dialogs->progressCaptions,
              (std::vector<std::string> {"Exporting talk001.ogg", "Exporting talk002.ogg", "Exporting talk003.ogg"}));
    EXPECT_TRUE(NoPartFiles());
    EXPECT_FALSE(doc.FBusy);
    EXPECT_FALSE(doc.FSleep);
}

TEST_F(OggExport, AllSectionsInOneFileKeepEverySample)
{
    ASSERT_TRUE(controller.ExportOgg({out("all.ogg"), TExportScope::CST, 44100, 2, 5.0, "/docs/notes.rtf"}));

    const Decoded decoded = DecodeFile(out("all.ogg"));
    EXPECT_EQ(decoded.Channels, 2);
    // Rate and channels equal the document's own, so the count must be exact: 0.5, 0.25 and 0.1 s
    // at 44100 Hz make 37485 frames.
    EXPECT_EQ(decoded.Frames, 22050 + 11025 + 4410);
    EXPECT_EQ(Titles(out("all.ogg")).front(), "TITLE=Physics 3");
    ASSERT_EQ(ui.dialogs->shown.size(), 1u);
    EXPECT_EQ(ui.dialogs->shown[0].text.toStdString(), "Export Done! Files:\r\n  notes.rtf,\r\n  all.ogg\r\ncreated!");
}

TEST_F(OggExport, ExistingTargetIsReplacedOnlyWhenConfirmed)
{
    const std::vector<uint8_t> old {1, 2, 3};
    WriteAll(out("one.ogg"), old);
    ui.dialogs->answers = {mrCancel};
    EXPECT_FALSE(controller.ExportOgg({out("one.ogg"), TExportScope::MSG, 22050, 2, 3.0, ""}));
    EXPECT_EQ(ReadAll(out("one.ogg")), old);
    ASSERT_EQ(ui.dialogs->shown.size(), 1u);
    EXPECT_EQ(ui.dialogs->shown[0].caption, "Confirm Overwriting");
    EXPECT_EQ(ui.dialogs->shown[0].text.toStdString(), "Overwrite Existing File:\r\n  " + out("one.ogg") + "?\r\n");
    EXPECT_EQ(ui.dialogs->shown[0].defaultButton, unsigned(mbCancel));
    EXPECT_TRUE(ui.dialogs->progressCaptions.empty());

    ui.dialogs->answers = {mrOk};
    ASSERT_TRUE(controller.ExportOgg({out("one.ogg"), TExportScope::MSG, 22050, 2, 3.0, ""}));
    const Decoded decoded = DecodeFile(out("one.ogg"));
    EXPECT_NEAR(decoded.Frames, 0.25 * 22050, 64); // the current section, number 2
    // The earlier question boxes are still in the list, so the completion notice is the last
    // entry.
    EXPECT_EQ(ui.dialogs->shown.back().text.toStdString(), "Export Done! File one.ogg created!");
    EXPECT_TRUE(NoPartFiles());
}

TEST_F(OggExport, UnwritableTargetShowsAnErrorAndLeavesNothing)
{
    EXPECT_FALSE(controller.ExportOgg({out("missing/one.ogg"), TExportScope::MSG, 22050, 2, 3.0, ""}));
    ASSERT_EQ(ui.dialogs->shown.size(), 1u);
    EXPECT_EQ(ui.dialogs->shown[0].caption, "KIV (writing error)");
    EXPECT_NE(ui.dialogs->shown[0].text.indexOf(QString::fromStdString("The folder " + out("missing/") + " does not exist.")), -1)
        << ui.dialogs->shown[0].text.toStdString();
    EXPECT_FALSE(QFile::exists(QString::fromStdString(out("missing/one.ogg"))));
    EXPECT_FALSE(doc.FBusy);
    EXPECT_FALSE(doc.FSleep);
    EXPECT_EQ(ui.dialogs->openProgress, 0);
}

} // namespace

// Vorbis comments are UTF-8: a name stored in Windows-1252 is written as UTF-8 and comes back from
// an import as it was stored.
TEST_F(OggExport, TitlesBeyondAsciiAreUtf8AndComeBackFromAnImport)
{
    // The literals are split because a hex escape takes in every hex digit that follows, and b is
    // one. In Windows-1252 the bytes 80 and 8C are the euro sign and the OE ligature, where
    // Latin-1 has control codes.
    WritePcmDocument(folder, seconds, Signal::Sine, {"\xDC" "bung \x80 \x8C"});
    OpenPcmDocument(doc, folder, 1);
    // The whole-document title comes from this path, without folder and extension.
    doc.CurrentKIVFile = "/lectures/\u041B\u0435\u043A\u0446\u0438\u044F \u21165.kiv";
    ASSERT_TRUE(controller.ExportOgg({out("one.ogg"), TExportScope::ALL, 22050, 1, 3.0, ""}));
    ASSERT_EQ(controller.Files().size(), 1u);
    EXPECT_EQ(Titles(controller.Files().front()).front(), "TITLE=\u00DCbung \u20AC \u0152");
    ASSERT_TRUE(controller.ExportOgg({out("all.ogg"), TExportScope::CST, 22050, 1, 3.0, ""}));
    EXPECT_EQ(Titles(out("all.ogg")).front(), "TITLE=\u041B\u0435\u043A\u0446\u0438\u044F \u21165");
}
