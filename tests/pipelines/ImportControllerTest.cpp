// Import of WAV, MP3 and Ogg Vorbis files into PCM and Ogg working documents, on real files in a
// temporary working folder; the fixtures are made by the test (our encoder, lame).
#include "pipelines/ImportFixture.h"

#include <gtest/gtest.h>

using namespace oggtest;
using namespace importtest;

namespace {

// The kind hangs on the end of the path alone: a folder called x.wav does not count, a name
// shorter than three characters has no kind, and a trailing slash makes the last three characters
// "gg/", which match nothing.
TEST(ImportKind, IsTheLastThreeCharactersInAnyCase)
{
    const struct {
        const char *path;
        TImportKind kind;
    } cases[] = {{"/a/talk.WAV", TImportKind::Wav}, {"b.Mp3", TImportKind::Mp3}, {"/x.wav/c.ogg", TImportKind::Ogg},
                 {"notes.txt", TImportKind::None}, {"og", TImportKind::None},      {"/talk.ogg/", TImportKind::None}};
    for (const auto &k : cases)
        EXPECT_EQ(ImportKindOf(k.path), k.kind) << k.path;
}

// Each source goes into the same two-section document, so the result is always section 3. The
// checks then follow the cassette's layout: old audio untouched, new audio straight after it, and
// a rewritten directory behind both.
TEST_F(ImportFixture, FilesBecomeNamedFullLengthSectionsOfAPcmDocument)
{
    // talk.mp3 is made by lame when the fixture's sources are built; without the tool its case
    // would fail for a reason that has nothing to do with the import.
    ASSERT_TRUE(sources.lame) << "lame is needed";
    // A tolerance of 0 asks for the exact byte count; any other value is the allowed difference in
    // seconds. For cut.wav, 0.0001 s is about four frames at 44100 Hz.
    const struct {
        const char *file;
        const char *name;
        double seconds;
        double tolerance; // seconds
        const char *caption;
    } cases[] = {
        {"week3.ogg", "Week 3", 2.0, 0, "Quorvel \u2013 OGG"},     // named from its TITLE comment
        {"plain.ogg", "plain", 1.0, 0, "Quorvel \u2013 OGG"},      // 22050 Hz mono into 44100 Hz stereo
        {"tone.wav", "tone", 1.5, 0, "Quorvel - MAC"},
        {"cut.wav", "cut", 300.0 / 22050, 0.0001, "Quorvel - MAC"}, // what the file holds
        {"talk.mp3", "talk", 1.5, 0.1, "Quorvel - MAC"},           // the encoder's delay and padding
    };
    const std::string cassette = WorkingFiles::Cassette(folder);
    // Receives the position at which the directory was found, which is also where the audio ends.
    int64_t audioEnd = 0;
    ASSERT_TRUE(PcmDirectory(cassette, &audioEnd));
    const std::vector<uint8_t> before = ReadAll(cassette);
    for (const auto &k : cases) {
        SCOPED_TRACE(k.file);
        // The previous case left a third section behind, so both the bytes on disk and the
        // document's own state go back to two sections before the next import.
        WriteAll(cassette, before);
        OpenPcmDocument(doc, folder, 2);
        ui->shown.clear();

        EXPECT_EQ(controller.Import(sources.Path(k.file)), ImportController::TResult::Imported);

        ExpectLoadedAndIdle();
        EXPECT_EQ(doc.FSectionCount, 3);
        EXPECT_EQ(host.reloads.back(), 3);
        const std::vector<uint8_t> after = ReadAll(cassette);
        // Guards the comparison below, which would read past the end of a cassette that had become
        // shorter than its old audio.
        ASSERT_GE(after.size(), static_cast<size_t>(audioEnd));
        // Only the bytes before audioEnd can be compared, because the new section's audio takes
        // the place where the old directory stood.
        EXPECT_TRUE(std::equal(before.begin(), before.begin() + audioEnd, after.begin())) << "old audio kept";
        int64_t newAudioEnd = 0;
        const auto directory = PcmDirectory(cassette, &newAudioEnd);
        ASSERT_TRUE(directory);
        ASSERT_EQ(directory->Entries.size(), 3u);
        EXPECT_EQ(SectionNameOf(TitleText(directory->Entries[1].Title)), "Optics");
        const TSectionEntry &entry = directory->Entries[2];
        EXPECT_EQ(entry.Number, 3);
        EXPECT_EQ(entry.Start, static_cast<uint32_t>(audioEnd));
        EXPECT_EQ(entry.End, static_cast<uint32_t>(newAudioEnd));
        EXPECT_EQ(SectionNameOf(TitleText(entry.Title)), k.name);
        // The document holds 16-bit stereo at 44100 Hz, four bytes a frame. The 1.5 s of tone.wav
        // are thus 66150 frames, or 264600 bytes between Start and End.
        const double seconds = static_cast<double>(entry.End - entry.Start) / (44100 * 4);
        if (k.tolerance == 0)
            EXPECT_EQ(static_cast<int64_t>(entry.End - entry.Start), static_cast<int64_t>(k.seconds * 44100) * 4);
        else
            EXPECT_NEAR(seconds, k.seconds, k.tolerance);
        ASSERT_EQ(ui->shown.size(), 1u);
        EXPECT_EQ(ui->shown[0].caption.toStdString(), k.caption);
        EXPECT_EQ(ui->shown[0].text.toStdString(), "Conversion Done! File " + std::string(k.file) + " imported!");
    }
}

// In a compressed document each section is a file of its own and the directory sits in a separate
// footer file. A new section must match the stream format of the existing ones, and a source that
// already does is taken over byte for byte.
TEST_F(ImportFixture, FilesBecomeNamedFullLengthSectionFilesOfAnOggDocument)
{
    Compress();
    // The first section stands for the whole document: its stream facts are what every imported
    // section is measured against.
    const std::string first = WorkingFiles::SectionFile(folder, 1);
    const TOggStreamFacts documentStream = ReadOggStreamFacts(first);
    ASSERT_TRUE(documentStream.Valid);
    const struct {
        const char *file;
        const char *name;
        double seconds;
        bool copied;
    } cases[] = {
        {"tone.wav", "tone", 1.5, false},
        {"same.ogg", "same", 1.0, true},    // the document's rate, channels and set-up: taken as it is
        {"week3.ogg", "week3", 2.0, false}, // 44100 Hz: encoded again at the document's rate
        {"plain.ogg", "plain", 1.0, false}, // mono
    };
    // Taken after Compress, so it holds the two section files and the footer that every case
    // starts from.
    const auto before = Snapshot(folder);
    for (const auto &k : cases) {
        SCOPED_TRACE(k.file);
        for (const auto &[name, bytes] : before)
            WriteAll(folder + name, bytes);
        // Writing the snapshot back replaces files but removes none, so the section file added by
        // the previous case has to be deleted separately.
        DeleteFile(WorkingFiles::SectionFile(folder, 3));
        // Reads the restored footer again; otherwise the document would still count three sections
        // from the previous case.
        host.ReloadDocument(1);
        ui->shown.clear();

        EXPECT_EQ(controller.Import(sources.Path(k.file)), ImportController::TResult::Imported);

        ExpectLoadedAndIdle();
        EXPECT_EQ(doc.FSectionCount, 3);
        const std::string file = WorkingFiles::SectionFile(folder, 3);
        const auto footer = FooterDirectory(WorkingFiles::Footer(folder));
        ASSERT_TRUE(footer);
        ASSERT_EQ(footer->Entries.size(), 3u);
        const TSectionEntry &entry = footer->Entries[2];
        EXPECT_EQ(entry.Number, 3);
        // Offsets are relative to the section's own file, so an entry runs from 0 to the file's
        // size rather than following on from the section before.
        EXPECT_EQ(entry.Start, 0u);
        EXPECT_EQ(static_cast<int64_t>(entry.End), FileSizeOf(file));
        // The name comes from the file name here, even for week3.ogg and same.ogg, which carry a
        // TITLE comment. In a PCM document week3.ogg is named "Week 3" after that comment.
        EXPECT_EQ(SectionNameOf(TitleText(entry.Title)), k.name);
        const TOggStreamFacts made = ReadOggStreamFacts(file);
        EXPECT_TRUE(made.Joinable(documentStream)) << "the new section joins the others without re-encoding";
        EXPECT_NEAR(static_cast<double>(made.Samples) / 22050, k.seconds, 0.01);
        // Checks both directions: a copied source must be identical to its section file, and a
        // source that was encoded again must differ from it.
        EXPECT_EQ(ReadAll(file) == ReadAll(sources.Path(k.file)), k.copied);
        EXPECT_TRUE(ToolsAccept(file));
        ASSERT_EQ(ui->shown.size(), 1u);
        EXPECT_EQ(ui->shown[0].caption.toStdString(), "Quorvel \u2013 OGG");
        EXPECT_EQ(ui->shown[0].text.toStdString(), "Conversion Done! File " + std::string(k.file) + " imported!");
    }
}

// Covers both ways an import can end without a new section, Refused and Failed. Either way the
// user sees exactly one box and the working files keep their contents.
TEST_F(ImportFixture, RefusedAndFailedImportsChangeNothing)
{
    ASSERT_TRUE(sources.lame) << "lame is needed";
    const std::string mp3Refusal = ImportController::Mp3IntoOggText();
    // rfind with position 0 matches only at the start, so a result of 0 means that the text begins
    // with these words.
    EXPECT_EQ(mp3Refusal.rfind("You can not import MP3 files into this meeting file because it is already compressed "
                               "to OGG format\r\nand direct",
                               0),
              0u);
    EXPECT_NE(mp3Refusal.find("not possible.\r\nYou have two solutions for this situation:\r\n\t1) decompress the "
                              "meeting file (Options - Decompress meeting file)"),
              std::string::npos);
    EXPECT_NE(mp3Refusal.find("directly\r\n\t2) use some other audio software"), std::string::npos);

    // The same source can be reported differently by document type: noblock.wav, whose 81 data
    // bytes do not fill one 1024-byte block, gives another caption and text in a PCM document than
    // in an Ogg one.
    const struct {
        bool ogg;
        const char *file;
        ImportController::TResult result;
        std::string caption, text;
    } cases[] = {
        {false, "notes.txt", ImportController::TResult::Refused, "", "Cannot open " + sources.Path("notes.txt")},
        {false, "bad.ogg", ImportController::TResult::Failed, "KIV (decoding error)",
         "File " + sources.Path("bad.ogg") + " is not valid Ogg Vorbis file"},
        {false, "damaged.ogg", ImportController::TResult::Failed, "KIV (decoding error)",
         "File " + sources.Path("damaged.ogg") + " is not valid Ogg Vorbis file"},
        {false, "holed.ogg", ImportController::TResult::Failed, "KIV (decoding error)",
         "File " + sources.Path("holed.ogg") + " is not valid Ogg Vorbis file"},
        {false, "garbage.wav", ImportController::TResult::Failed, "Quorvel - MAC #195", "File Format not Supported!"},
        {false, "noblock.wav", ImportController::TResult::Failed, "Quorvel - MAC #195", "File Corruped: noblock.wav"},
        {false, "align0.wav", ImportController::TResult::Failed, "Quorvel - MAC #195", "File Corruped: align0.wav"},
        {true, "notes.txt", ImportController::TResult::Refused, "", "Cannot open " + sources.Path("notes.txt")},
        {true, "talk.mp3", ImportController::TResult::Refused, "", mp3Refusal},
        {true, "bad.ogg", ImportController::TResult::Failed, "KIV (decoding error)",
         "File " + sources.Path("bad.ogg") + " is not valid Ogg Vorbis file"},
        {true, "garbage.wav", ImportController::TResult::Failed, "KIV (encoding error)", "File Format not Supported!"},
        {true, "noblock.wav", ImportController::TResult::Failed, "KIV (encoding error)",
         "File " + sources.Path("noblock.wav") + " holds no audio."},
    };
    // PCM has to come first: Compress converts the fixture's only document and nothing here turns
    // it back.
    for (const bool ogg : {false, true}) {
        if (ogg)
            Compress();
        // One snapshot serves all cases of a document type, with no restoring in between, so each
        // import also starts from what the failed ones before it left.
        const auto before = Snapshot(folder);
        for (const auto &k : cases) {
            if (k.ogg != ogg)
                continue;
            SCOPED_TRACE(std::string(k.file) + (ogg ? " into Ogg" : " into PCM"));
            ui->shown.clear();

            EXPECT_EQ(controller.Import(sources.Path(k.file)), k.result);

            // The maps compare names as well as contents, so a leftover work file in the folder
            // fails this just as a changed cassette does.
            EXPECT_EQ(Snapshot(folder), before) << "the working files are as they were";
            ExpectLoadedAndIdle();
            EXPECT_EQ(doc.FSectionCount, 2);
            ASSERT_EQ(ui->shown.size(), 1u) << "one box";
            EXPECT_EQ(ui->shown.back().caption.toStdString(), k.caption);
            EXPECT_EQ(ui->shown.back().text.toStdString(), k.text);
        }
    }
}

// The source is a good one that imports in the first PCM test, so the failure can only come from
// the document. SetUp loaded it while the directory was still there, which leaves the import
// itself to find it gone.
TEST_F(ImportFixture, ADocumentWithoutDirectoryIsReportedAndKept)
{
    const std::string cassette = WorkingFiles::Cassette(folder);
    std::vector<uint8_t> bytes = ReadAll(cassette);
    // Cuts the two section entries and the eight bytes that go with them off the end, leaving the
    // audio in front as it was.
    bytes.resize(bytes.size() - 2 * SECTION_ENTRY_SIZE - 8); // the directory is gone
    WriteAll(cassette, bytes);
    doc.CloseCassetteStream();
    ui->shown.clear();

    EXPECT_EQ(controller.Import(sources.Path("week3.ogg")), ImportController::TResult::Failed);

    EXPECT_EQ(ReadAll(cassette), bytes);
    EXPECT_FALSE(doc.FBusy);
    ASSERT_EQ(ui->shown.size(), 1u);
    // The message names the lecture file from CurrentKIVFile without its folder, not the working
    // cassette that was actually read.
    EXPECT_EQ(ui->shown[0].text.toStdString(), "File physics.kiv is corrupt. Select another Meeting file.");
}

} // namespace
