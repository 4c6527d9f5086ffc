/*
 * Checks a document object that has no window: what a section directory makes of its fields and
 * buttons, how that directory is read from the shared stream, how the kind is decided and how
 * working files are exported. Some tests hand TakeDirectory a directory built in memory; others
 * write files into a TempDir and let the document open and parse them. Fields are public and set
 * directly, so a test can start from a chosen state. Order counts with streams: FTempFolder is set
 * before NameWorkingFiles, and a stream is closed before its file is written again.
 */
#include "recorder/LectureDocument.h"

#include "DocumentFixtures.h"
#include "base/Classes.h"
#include "base/SysUtils.h"
#include "fakes/TempDir.h"
#include "recorder/SectionExport.h"
#include "recorder/WorkingFiles.h"

#include <QSignalSpy>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <gtest/gtest.h>

namespace {

// Entries are moved in unchecked, so a case can hold ranges past the audio or a number such as -7.
SectionDirectory directoryOf(uint32_t word, std::vector<TSectionEntry> entries)
{
    SectionDirectory d;
    d.FormatWord = word;
    d.Entries = std::move(entries);
    return d;
}

TSectionEntry entry(int32_t number, uint32_t start, uint32_t end, const std::string &title = "1%05.03.2007|2%Waves")
{
    TSectionEntry e;
    e.Number = number;
    e.Start = start;
    e.End = end;
    const std::string bytes = MakeSectionTitle(title);
    // The copy stops at SECTION_TITLE_SIZE, so a longer title is cut instead of running past the
    // field.
    std::copy(bytes.begin(), bytes.begin() + std::min<size_t>(bytes.size(), SECTION_TITLE_SIZE), e.Title);
    return e;
}

} // namespace

// What a directory read from the working audio makes of the document: format, count, lock,
// current section with its range kept inside the audio, and the panel's buttons.
TEST(LectureDocument, ADirectoryGivesFormatSectionsLockAndTheFirstLiveSection)
{
    struct Case {
        const char *name;
        std::vector<TSectionEntry> entries;
        int64_t audioEnd;
        bool ogg;
        // Index into entries of the section made current, -1 for none; number below is the entry's
        // own number. With a deleted entry in front, the index is 1 and the number is 1 too.
        int first;
        int32_t number;
        int64_t start, end, position;
        bool locked;
        TSkinButtonState play, next;
    };
    const uint32_t pcm = MakePcmFormatWord(1, 8, 22050);
    const uint32_t ogg = MakeOggFormatWord(5, 44100);
    // Clamping by example: 200 to 5000 in audio of 800 becomes 200 to 800, and 2000 to 5000
    // becomes the empty range 800 to 800; both lock the cassette. The compressed case passes an
    // audio end of 0 and keeps its 300 to 9000, with the position at 0 instead of at the start.
    const Case cases[] = {
        {"two sections", {entry(1, 0, 1000), entry(2, 1000, 3000)}, 3000, false, 0, 1, 0, 1000, 0, false, sbsEnabled,
         sbsEnabled},
        {"a deleted first entry", {entry(DELETED_SECTION, 0, 500), entry(1, 500, 900)}, 900, false, 1, 1, 500, 900,
         500, false, sbsEnabled, sbsDisabled},
        {"a range beyond the audio is clamped and locks", {entry(1, 200, 5000)}, 800, false, 0, 1, 200, 800, 200, true,
         sbsEnabled, sbsDisabled},
        {"a range wholly beyond the audio ends at it", {entry(1, 2000, 5000)}, 800, false, 0, 1, 800, 800, 800, true,
         sbsEnabled, sbsDisabled},
        {"an irregular entry locks", {entry(1, 0, 100), entry(-7, 100, 200)}, 200, false, 0, 1, 0, 100, 0, true,
         sbsEnabled, sbsDisabled},
        {"only deleted entries: playing is offered, no section is current", {entry(DELETED_SECTION, 0, 100)}, 100,
         false, -1, 0, 0, 0, 0, false, sbsEnabled, sbsDisabled},
        {"no entries: nothing to play", {}, 0, false, -1, 0, 0, 0, 0, false, sbsDisabled, sbsDisabled},
        {"compressed sections count from their own file", {entry(1, 300, 9000), entry(2, 0, 10)}, 0, true, 0, 1, 300,
         9000, 0, false, sbsEnabled, sbsEnabled},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LectureDocument doc;
        // The lock starts as the opposite of what is expected, so TakeDirectory has to both set
        // and clear it; a value merely left alone would fail.
        doc.FCassetteLocked = !c.locked;
        // No case expects 12345, so a position that was not reset shows up.
        doc.SetCurrentPos(12345);
        const int first = doc.TakeDirectory(directoryOf(c.ogg ? ogg : pcm, c.entries), c.ogg, c.audioEnd, 3);
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(doc.FMessageNumber, c.number);
        EXPECT_EQ(doc.FMessageStart, c.start);
        EXPECT_EQ(doc.FMessageEnd, c.end);
        EXPECT_EQ(doc.GetCurrentPos(), c.position);
        EXPECT_EQ(doc.FCassetteLocked, c.locked);
        // Play depends on the directory having entries at all, even if only deleted ones; Next
        // needs another regular section after the current one, which the entry numbered -7 does
        // not provide.
        EXPECT_EQ(doc.Buttons.PlayButtonState, c.play);
        EXPECT_EQ(doc.Buttons.RecButtonState, sbsEnabled);
        EXPECT_EQ(doc.Buttons.NextSectionState, c.next);
        EXPECT_EQ(doc.Buttons.PrevSectionState, sbsDisabled);
        if (c.ogg) {
            EXPECT_EQ(doc.FSampleRate, 44100);
            EXPECT_EQ(doc.FOggQuality, 5);
        } else {
            // The same three numbers as in the format word, but here the rate stands before the
            // bits.
            EXPECT_EQ(doc.Format(), (TWaveFormat{1, 22050, 8}));
            EXPECT_EQ(doc.FPlayRate, 22050);
        }
    }
}

TEST(LectureDocument, TheSectionNameComesFromTheTitle)
{
    LectureDocument doc;
    doc.TakeDirectory(directoryOf(MakePcmFormatWord(2, 16, 44100), {entry(3, 0, 40, "1%05.03.2007|2%09:04|3%Optics")}),
                      false, 40, 3);
    // The expected name goes through the same helpers, so this checks that the title reaches them,
    // not how they parse it.
    EXPECT_EQ(doc.FSectionName, SectionNameOf(TitleText(entry(3, 0, 40, "1%05.03.2007|2%09:04|3%Optics").Title)));
    // The directory holds a single entry, numbered 3, so this count is not the number of entries.
    EXPECT_EQ(doc.FSectionCount, 3);
    doc.ClearSections();
    EXPECT_TRUE(doc.FSectionName.empty());
    EXPECT_EQ(doc.FSectionCount, 0);
}

// The shared stream: the directory is read from it, a damaged one reads as none, and the
// document sleeps while the stream is closed.
TEST(LectureDocument, TheWorkingDirectoryIsReadFromTheSharedStream)
{
    TempDir dir;
    LectureDocument doc;
    doc.FTempFolder = dir.path();
    doc.NameWorkingFiles();
    // The folder was given without a closing slash; WorkingFolder adds it.
    EXPECT_EQ(doc.WorkingFolder(), dir.path() + "/");
    EXPECT_EQ(doc.FTmpCassetteFileName, WorkingFiles::Cassette(dir.path()));
    int64_t at = -1;
    EXPECT_FALSE(doc.ReadWorkingDirectory(false, at)) << "no stream open";

    const std::string audio = fixture::audio(1000);
    // The directory lies directly behind the 1000 bytes of audio, which is why its offset is
    // expected to be 1000 below.
    const std::string bytes = audio + fixture::header(fixture::pcmWord()) + fixture::entry(1, 0, 1000);
    {
        // The braces end the writing stream before the document opens the same file.
        TFileStream s(doc.FTmpCassetteFileName, fmCreate);
        s.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    }
    doc.FCassetteIn = true;
    EXPECT_TRUE(doc.GetSleep());
    ASSERT_TRUE(doc.OpenCassetteStream(doc.FTmpCassetteFileName, fmOpenReadWrite | fmShareDenyWrite));
    EXPECT_FALSE(doc.GetSleep());
    const auto directory = doc.ReadWorkingDirectory(false, at);
    ASSERT_TRUE(directory);
    EXPECT_EQ(at, 1000);
    EXPECT_EQ(directory->SectionCount(), 1);

    // A cut directory is no directory.
    doc.CloseCassetteStream();
    EXPECT_TRUE(doc.GetSleep());
    {
        TFileStream s(doc.FTmpCassetteFileName, fmCreate);
        // Leaving off the last 3 bytes damages only the entry; the header is whole, yet the read
        // must give nothing instead of a directory with fewer sections.
        s.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size() - 3));
    }
    ASSERT_TRUE(doc.OpenCassetteStream(doc.FTmpCassetteFileName, fmOpenReadWrite | fmShareDenyWrite));
    EXPECT_FALSE(doc.ReadWorkingDirectory(false, at));
    // A stream that cannot open leaves the document asleep.
    EXPECT_FALSE(doc.OpenCassetteStream(dir.file("missing"), fmOpenReadWrite));
    EXPECT_TRUE(doc.GetSleep());
    // The stream opened before was still open here, so a failed open also gives up the old stream
    // and does not fall back on it.
    EXPECT_FALSE(doc.FCassetteStream);
}

// A working file that cannot be opened is no damaged directory: the read names the file and the
// system's reason. A missing file says nothing more than an empty one.
TEST(LectureDocument, AWorkingFileThatCannotBeOpenedIsToldNotTakenForDamage)
{
    TempDir dir;
    LectureDocument doc;
    // Opening a directory for writing fails with EISDIR whoever runs the test, whereas a file
    // without permissions would still open for root.
    ASSERT_EQ(::mkdir(dir.file("folder").c_str(), 0700), 0);
    const struct {
        std::string path;
        bool told;
    } cases[] = {{dir.file("folder"), true}, {dir.file("missing"), false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_FALSE(doc.OpenCassetteStream(c.path, fmOpenReadWrite | fmShareDenyWrite));
        int64_t at = -1;
        std::string unreadable;
        // The open only returns false; the reason is delivered by this read, through the optional
        // last argument.
        EXPECT_FALSE(doc.ReadWorkingDirectory(false, at, &unreadable));
        if (c.told) {
            EXPECT_NE(unreadable.find(c.path), std::string::npos) << unreadable;
            EXPECT_NE(unreadable.find(std::strerror(EISDIR)), std::string::npos) << unreadable;
        } else {
            EXPECT_EQ(unreadable, "");
        }
    }
}

TEST(LectureDocument, AnOggFooterWithARateTheFormatCannotHoldIsRefused)
{
    TempDir dir;
    LectureDocument doc;
    const std::string footer = dir.file("footer");
    // The footer is a directory with no audio in front. Both files written differ only in the
    // format word, so that word alone decides between acceptance and refusal.
    auto write = [&](uint32_t word) {
        const std::string bytes = fixture::header(word) + fixture::entry(1, 0, 10);
        TFileStream s(footer, fmCreate);
        s.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    };
    int64_t at = 0;
    write(MakeOggFormatWord(3, 22050));
    ASSERT_TRUE(doc.OpenCassetteStream(footer, fmOpenRead));
    EXPECT_TRUE(doc.ReadWorkingDirectory(true, at));
    doc.CloseCassetteStream();
    // The word is put together by hand, with 3 above the low 16 bits and 12345 in them.
    write((3u << 16) | 12345u);
    ASSERT_TRUE(doc.OpenCassetteStream(footer, fmOpenRead));
    EXPECT_FALSE(doc.ReadWorkingDirectory(true, at));
}

TEST(LectureDocument, ChangesAreAnnounced)
{
    LectureDocument doc;
    QSignalSpy changed(&doc, &LectureDocument::Changed);
    doc.SetModified(true);
    doc.SetModified(true);
    EXPECT_EQ(changed.count(), 1) << "only a real change is announced";
    // A plain field write announces nothing. The count has to be there before SetSection, because
    // section 2 of 3 has a neighbour on both sides and so enables both buttons.
    doc.FSectionCount = 3;
    doc.SetSection(2, 100, 200);
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(doc.Buttons.NextSectionState, sbsEnabled);
    EXPECT_EQ(doc.Buttons.PrevSectionState, sbsEnabled);
    doc.SetFormat({1, 8000, 8});
    // One channel of 8 bits at 8000 samples a second makes 8000 bytes.
    EXPECT_EQ(doc.OneSecondBytes(), 8000);
    doc.ClearSections();
    doc.ButtonsChanged();
    // SetFormat, ClearSections and ButtonsChanged bring the count from 2 to 5.
    EXPECT_EQ(changed.count(), 5);
}

// The document's kind without a window: from its kind, else the head of its lecture file, else
// what a new document would be; a compressed section's range is its own file.
TEST(LectureDocument, TheKindComesFromTheFileOrTheNewDocumentSetting)
{
    TempDir dir;
    LectureDocument doc;
    doc.FTempFolder = dir.path() + "/";
    bool newIsOgg = false;
    // The setting is captured by reference, so changing newIsOgg later changes the answer without
    // setting the callback again.
    doc.NewDocumentIsOgg = [&] { return newIsOgg; };
    doc.NewOggQuality = [] { return 2; };
    doc.CurrentKIVFile = dir.file("none.kiv");
    EXPECT_FALSE(doc.CassTypeIsVorbis());
    newIsOgg = true;
    EXPECT_TRUE(doc.CassTypeIsVorbis());

    doc.CurrentKIVFile = dir.file("ogg.kiv");
    {
        const std::string head = fixture::header(MakeOggFormatWord(6, 44100)) + fixture::entry(1, 0, 10);
        TFileStream s(doc.CurrentKIVFile, fmCreate);
        s.WriteBuffer(head.data(), static_cast<int64_t>(head.size()));
    }
    // The setting now says PCM and would offer quality 2, so the quality of 6 below can only come
    // from the head of the file.
    newIsOgg = false;
    EXPECT_TRUE(doc.CassTypeIsVorbis());
    EXPECT_EQ(doc.FOggQuality, 6);
    doc.FCassType = ctPCM;
    EXPECT_FALSE(doc.CassTypeIsVorbis()) << "a known kind is not read again";

    doc.FCassType = ctOgg;
    doc.FMessageNumber = 2;
    // A start of 100 must not show through: for a compressed section the range is 0 to the size of
    // its file, here 777.
    doc.FMessageStart = 100;
    {
        TFileStream s(doc.SectionTempFileName(2), fmCreate);
        // The temporary string lives until the end of the full expression, so the pointer stays
        // valid during the write.
        s.WriteBuffer(fixture::audio(777).data(), 777);
    }
    EXPECT_EQ(doc.GetMessageStart(), 0);
    EXPECT_EQ(doc.GetMessageEnd(), 777);
    EXPECT_EQ(doc.GetFTmpCassetteFileName(), doc.SectionTempFileName(2));
    // Quality 6 was read from the lecture file earlier and still holds, although the kind has been
    // set by hand since.
    EXPECT_EQ(doc.DocumentFormatWord(), MakeOggFormatWord(6, 44100));
}

// The last-resort export works on the document alone: PCM sections are copied as WAV files and
// the notes copied, the document stays; compressed sections and the notes move out.
TEST(LectureDocument, TheWorkingFilesExportCopiesOrMovesByKind)
{
    for (const bool ogg : {false, true}) {
        SCOPED_TRACE(ogg ? "ogg" : "pcm");
        TempDir dir;
        LectureDocument doc;
        doc.FTempFolder = dir.path() + "/";
        doc.FCassType = ogg ? ctOgg : ctPCM;
        doc.FSectionCount = 1;
        const std::string audio = fixture::audio(4000);
        const std::string notes = dir.file("notes-part");
        fixture::write(notes, "{\\rtf1 x}");
        // The compressed round has a section file and no footer; the PCM round has one cassette
        // whose directory covers all 4000 bytes.
        if (ogg)
            fixture::write(doc.SectionTempFileName(1), audio);
        else
            fixture::write(WorkingFiles::Cassette(doc.FTempFolder),
                           audio + fixture::header(fixture::pcmWord()) + fixture::entry(1, 0, 4000));
        // Two of the three notes files do not exist. They are passed over: the result has two
        // files and is not marked incomplete.
        const TWorkingFilesExport result = ExportWorkingFiles(doc, {notes, dir.file("missing"), dir.file("missing")});
        EXPECT_EQ(result.AudioMoved, ogg);
        EXPECT_FALSE(result.Incomplete);
        // This must stop the test on failure, because the lines below index both elements.
        ASSERT_EQ(result.Files.size(), 2u);
        EXPECT_EQ(result.Files[0], doc.FTempFolder + (ogg ? "Section_1.ogg" : "Section_1.wav"));
        EXPECT_EQ(result.Files[1], doc.FTempFolder + "Strings.rtf");
        EXPECT_EQ(fixture::read(result.Files[1]), "{\\rtf1 x}");
        EXPECT_EQ(FileExists(notes), !ogg) << "notes are moved only when the audio left";
        // In the compressed round the file has been moved away; in the PCM round it was never
        // there.
        EXPECT_EQ(FileExists(doc.SectionTempFileName(1)), false);
    }
}
