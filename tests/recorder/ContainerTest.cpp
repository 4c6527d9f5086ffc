// Saving working files into a lecture file and opening it again, with damaged inputs and disks
// that run full.
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

#include "DocumentFixtures.h"
#include "DocumentIOFakes.h"
#include "base/SysUtils.h"
#include "platform/OwnFiles.h"
#include "fakes/FakeDisk.h"
#include "fakes/SmallDisk.h"
#include "fakes/TempDir.h"
#include "recorder/DocumentIO.h"
#include "recorder/LectureContainer.h"
#include "recorder/WorkingFiles.h"

namespace {

// A working folder with a PCM document: two sections, the first deleted, and three text parts.
struct PcmDocument {
    explicit PcmDocument(const std::string &folder) : folder(folder + "/")
    {
        cassette = fixture::audio(3000) + fixture::header(fixture::pcmWord()) +
                   fixture::entry(DELETED_SECTION, 0, 1000) + fixture::entry(1, 1000, 3000, "1%a|2%b|1%Kept");
        fixture::write(WorkingFiles::Cassette(this->folder), cassette);
        parts = WorkingFiles::NotesPartFiles(WorkingFiles::RtfBase(this->folder));
        texts = {"Physics\r\n39146\r\nOptics\r\nDr. Who\r\n", "{\\rtf1 digest}", "{\\rtf1 notes}"};
        for (size_t i = 0; i < 3; ++i)
            fixture::write(parts[i], texts[i]);
    }
    TContainerSource source() const
    {
        TContainerSource s;
        s.Cassette = WorkingFiles::Cassette(folder);
        s.FormatWord = fixture::pcmWord();
        s.TextParts = parts;
        return s;
    }
    std::string expectedFile() const { return fixture::lecture(cassette, texts[0], texts[1], texts[2]); }
    std::string folder;
    std::string cassette;
    std::array<std::string, 3> parts;
    std::array<std::string, 3> texts;
};

// The operations a save makes, in order: "rename" for a file given its name, "sync-file" and
// "sync-folder" for a sync of a file's or a folder's descriptor.
std::vector<std::string> &savedOperations()
{
    static std::vector<std::string> operations;
    return operations;
}
int recordOperation(OwnFiles::TOperation operation, int fd, const std::string &)
{
    struct stat st {};
    if (operation == OwnFiles::TOperation::Rename)
        savedOperations().push_back("rename");
    else if (operation == OwnFiles::TOperation::Sync && ::fstat(fd, &st) == 0)
        savedOperations().push_back(S_ISDIR(st.st_mode) ? "sync-folder" : "sync-file");
    return 0;
}

// Ogg-like streams: tagged bytes stand in for real Ogg data (the container never decodes them).
std::string oggStream(int n, size_t size) { return "OggS" + fixture::audio(size - 4, static_cast<unsigned>(n)); }

} // namespace

TEST(Container, PcmSaveIsTheLayoutAndOpensBackByteForByte)
{
    TempDir work, other, docs;
    PcmDocument doc(work.path());
    RecordingProgress progress;
    const std::string target = docs.file("lecture.kiv");
    ASSERT_EQ(LectureContainer::Write(doc.source(), target, smFull, &progress), wrCopied);
    const std::string saved = fixture::read(target);
    EXPECT_EQ(saved, doc.expectedFile());
    EXPECT_EQ(progress.caption, "Saving...");
    EXPECT_EQ(progress.position, progress.maximum);
    EXPECT_EQ(progress.ended, 1);
    EXPECT_FALSE(FileExists(docs.file("~$lecture.kiv.tmp")));

    // Open into another working folder, save from there: the same bytes.
    const std::string folder2 = other.path() + "/";
    const auto parts2 = WorkingFiles::NotesPartFiles(WorkingFiles::RtfBase(folder2));
    LectureContainer::TReadInfo info;
    RecordingProgress openProgress;
    ASSERT_EQ(LectureContainer::Read(target, folder2, parts2, &openProgress, &info), rrDone);
    EXPECT_EQ(openProgress.caption, "Opening...");
    EXPECT_FALSE(info.Ogg);
    EXPECT_EQ(fixture::read(WorkingFiles::Cassette(folder2)), doc.cassette);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(fixture::read(parts2[i]), doc.texts[i]);
    TContainerSource again;
    again.Cassette = WorkingFiles::Cassette(folder2);
    again.TextParts = parts2;
    ASSERT_EQ(LectureContainer::Write(again, docs.file("again.kiv"), smFull, nullptr), wrCopied);
    EXPECT_EQ(fixture::read(docs.file("again.kiv")), saved);
}

// A save is on the disk when it says so: the file's bytes before it takes the document's name,
// and the folder's new entry after.
TEST(Container, ASaveSyncsTheFileBeforeItsRenameAndTheFolderAfter)
{
    TempDir work, docs;
    PcmDocument doc(work.path());
    fixture::write(docs.file("lecture.kiv"), "the previous file");
    savedOperations().clear();
    OwnFiles::SetOperationHook(recordOperation);
    const int result = LectureContainer::Write(doc.source(), docs.file("lecture.kiv"), smFull, nullptr);
    OwnFiles::SetOperationHook(nullptr);
    ASSERT_EQ(result, wrCopied);
    const std::vector<std::string> &ops = savedOperations();
    const auto rename = std::find(ops.begin(), ops.end(), "rename");
    ASSERT_NE(rename, ops.end());
    EXPECT_NE(std::find(ops.begin(), rename, "sync-file"), rename) << "no sync of the file before its rename";
    EXPECT_NE(std::find(rename, ops.end(), "sync-folder"), ops.end()) << "no sync of the folder after the rename";
}

TEST(Container, ReducedModes)
{
    TempDir work, docs;
    PcmDocument doc(work.path());
    const std::string audioOnly = docs.file("a.kiv"), textOnly = docs.file("t.kiv");
    ASSERT_EQ(LectureContainer::Write(doc.source(), audioOnly, smAudioOnly, nullptr), wrCopied);
    const uint32_t n = static_cast<uint32_t>(doc.cassette.size());
    EXPECT_EQ(fixture::read(audioOnly), doc.cassette + fixture::trailer(n, n, n));

    ASSERT_EQ(LectureContainer::Write(doc.source(), textOnly, smTextOnly, nullptr), wrCopied);
    EXPECT_EQ(fixture::read(textOnly), fixture::lecture(fixture::header(fixture::pcmWord()), doc.texts[0], doc.texts[1], doc.texts[2]));

    // An audio-only file opens with empty text parts.
    TempDir open;
    const std::string folder = open.path() + "/";
    const auto parts = WorkingFiles::NotesPartFiles(WorkingFiles::RtfBase(folder));
    ASSERT_EQ(LectureContainer::Read(audioOnly, folder, parts, nullptr, nullptr), rrDone);
    for (const auto &part : parts)
        EXPECT_EQ(FileSizeOf(part), 0);

    // Text only of an Ogg document writes the Ogg word and opens as an Ogg document without sections.
    TContainerSource ogg = doc.source();
    ogg.Ogg = true;
    ogg.FormatWord = MakeOggFormatWord(3, 44100);
    ASSERT_EQ(LectureContainer::Write(ogg, textOnly, smTextOnly, nullptr), wrCopied);
    EXPECT_EQ(fixture::read(textOnly).substr(0, 8), fixture::header(MakeOggFormatWord(3, 44100)));
    LectureContainer::TReadInfo info;
    ASSERT_EQ(LectureContainer::Read(textOnly, folder, parts, nullptr, &info), rrDone);
    EXPECT_TRUE(info.Ogg);
    EXPECT_EQ(info.SectionsExtracted, 0);
    EXPECT_EQ(fixture::read(WorkingFiles::Footer(folder)), fixture::header(MakeOggFormatWord(3, 44100)));
}

TEST(Container, OggSaveWritesAbsoluteOffsetsAndOpensIntoSectionFiles)
{
    TempDir work, docs, open;
    const std::string folder = work.path() + "/";
    const uint32_t word = MakeOggFormatWord(3, 44100);
    const std::vector<std::string> streams{oggStream(1, 500), oggStream(2, 300), oggStream(3, 700)};
    TContainerSource source;
    source.Ogg = true;
    source.FormatWord = word;
    source.Footer = WorkingFiles::Footer(folder);
    std::string footer = fixture::header(word);
    for (size_t i = 0; i < streams.size(); ++i) {
        source.SectionFiles.push_back(WorkingFiles::SectionFile(folder, static_cast<int>(i + 1)));
        fixture::write(source.SectionFiles.back(), streams[i]);
        footer += fixture::entry(static_cast<int32_t>(i + 1), 0, static_cast<uint32_t>(streams[i].size()));
    }
    fixture::write(source.Footer, footer);
    source.TextParts = WorkingFiles::NotesPartFiles(WorkingFiles::RtfBase(folder));
    fixture::write(source.TextParts[0], "a\r\n1\r\nb\r\nc\r\n");
    // Digest and Notes working files are missing: they count as empty.

    const std::string target = docs.file("ogg.kiv");
    ASSERT_EQ(LectureContainer::Write(source, target, smFull, nullptr), wrCopied);
    std::string expectedFooter = fixture::header(word) + fixture::entry(1, 0, 500) + fixture::entry(2, 500, 800) +
                                 fixture::entry(3, 800, 1500);
    EXPECT_EQ(fixture::read(source.Footer), expectedFooter);
    const std::string expected = fixture::lecture(streams[0] + streams[1] + streams[2] + expectedFooter,
                                                  "a\r\n1\r\nb\r\nc\r\n", "", "");
    EXPECT_EQ(fixture::read(target), expected);

    const std::string folder2 = open.path() + "/";
    const auto parts = WorkingFiles::NotesPartFiles(WorkingFiles::RtfBase(folder2));
    LectureContainer::TReadInfo info;
    ASSERT_EQ(LectureContainer::Read(target, folder2, parts, nullptr, &info), rrDone);
    EXPECT_TRUE(info.Ogg);
    EXPECT_EQ(info.SectionsExtracted, 3);
    for (size_t i = 0; i < streams.size(); ++i)
        EXPECT_EQ(fixture::read(WorkingFiles::SectionFile(folder2, static_cast<int>(i + 1))), streams[i]);
    EXPECT_EQ(fixture::read(WorkingFiles::Footer(folder2)), expectedFooter);
}

// The audio's first bytes may look like the other kind's: a PCM take whose first samples read
// "OggS", an Ogg document whose first section file is damaged. Each file opens again as the kind
// it was saved as, with its bytes.
TEST(Container, AFileOpensAsTheKindItWasSavedAsWhateverItsAudioBeginsWith)
{
    struct Case {
        bool ogg;
        std::string firstAudio;
    };
    for (const Case &c : {Case{false, "OggS" + fixture::audio(996)}, Case{true, "Physics\r\n" + fixture::audio(200)}}) {
        SCOPED_TRACE(c.ogg ? "ogg" : "pcm");
        TempDir work, docs, open;
        const std::string folder = work.path() + "/";
        TContainerSource source;
        source.Ogg = c.ogg;
        source.TextParts = WorkingFiles::NotesPartFiles(WorkingFiles::RtfBase(folder));
        fixture::write(source.TextParts[2], "{\\rtf1 notes}");
        if (c.ogg) {
            source.FormatWord = MakeOggFormatWord(3, 22050);
            source.Footer = WorkingFiles::Footer(folder);
            source.SectionFiles = {WorkingFiles::SectionFile(folder, 1), WorkingFiles::SectionFile(folder, 2)};
            fixture::write(source.SectionFiles[0], c.firstAudio);
            fixture::write(source.SectionFiles[1], oggStream(2, 300));
            fixture::write(source.Footer, fixture::header(source.FormatWord) + fixture::entry(1, 0, 0) + fixture::entry(2, 0, 0));
        } else {
            source.FormatWord = fixture::pcmWord();
            source.Cassette = WorkingFiles::Cassette(folder);
            fixture::write(source.Cassette, c.firstAudio + fixture::header(source.FormatWord) +
                                                fixture::entry(1, 0, static_cast<uint32_t>(c.firstAudio.size())));
        }
        const std::string target = docs.file("kind.kiv");
        ASSERT_EQ(LectureContainer::Write(source, target, smFull, nullptr), wrCopied);

        const std::string folder2 = open.path() + "/";
        const auto parts = WorkingFiles::NotesPartFiles(WorkingFiles::RtfBase(folder2));
        LectureContainer::TReadInfo info;
        std::string error;
        ASSERT_EQ(LectureContainer::Read(target, folder2, parts, nullptr, &info, &error), rrDone) << error;
        EXPECT_EQ(info.Ogg, c.ogg);
        EXPECT_EQ(fixture::read(parts[2]), "{\\rtf1 notes}");
        if (c.ogg)
            EXPECT_EQ(fixture::read(WorkingFiles::SectionFile(folder2, 1)), c.firstAudio);
        else
            EXPECT_EQ(fixture::read(WorkingFiles::Cassette(folder2)), fixture::read(source.Cassette));
    }
}

TEST(Container, DamagedFilesAreRefusedAndTheWorkingFilesStayUntouched)
{
    TempDir work, docs;
    PcmDocument doc(work.path());
    const std::string good = doc.expectedFile();
    const uint32_t audioSize = static_cast<uint32_t>(doc.cassette.size());
    const std::string dirTail = fixture::header(fixture::pcmWord()) + fixture::entry(1, 0, 3000);

    struct Case { const char *name; std::string bytes; int result; };
    const Case cases[] = {
        {"foreign bytes after the trailer", good + fixture::audio(1985, 3), rrDone},
        {"too many foreign bytes", good + fixture::audio(1986, 3), rrFailed},
        {"no trailer", fixture::audio(5000), rrFailed},
        {"truncated in the trailer", good.substr(0, good.size() - 5), rrFailed},
        {"cut inside the text parts", good.substr(0, good.size() - 36) + good.substr(good.size() - 16), rrFailed},
        {"empty", std::string(), rrFailed},
        {"offsets out of order", doc.cassette + "xyz" + fixture::trailer(audioSize, audioSize + 2, audioSize + 1), rrFailed},
        {"offset past the trailer", doc.cassette + fixture::trailer(audioSize, audioSize, audioSize + 100), rrFailed},
        {"section past the directory", fixture::lecture(fixture::audio(100) + dirTail, "", "", ""), rrFailed},
        {"Ogg section past the footer",
         fixture::lecture(oggStream(1, 100) + fixture::header(MakeOggFormatWord(3, 44100)) + fixture::entry(1, 0, 200), "", "", ""),
         rrFailed},
        {"Ogg section numbers with a gap",
         fixture::lecture(oggStream(1, 100) + fixture::header(MakeOggFormatWord(3, 44100)) + fixture::entry(1, 0, 50) +
                              fixture::entry(3, 50, 100), "", "", ""),
         rrFailed},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = docs.file("case.kiv");
        fixture::write(path, c.bytes);
        TempDir current;
        const std::string folder = current.path() + "/";
        fixture::write(WorkingFiles::Cassette(folder), "previous cassette");
        fixture::write(WorkingFiles::SectionFile(folder, 1), "previous section");
        const auto parts = WorkingFiles::NotesPartFiles(WorkingFiles::RtfBase(folder));
        fixture::write(parts[1], "previous digest");
        std::string error;
        EXPECT_EQ(LectureContainer::Read(path, folder, parts, nullptr, nullptr, &error), c.result);
        if (c.result != rrDone) {
            EXPECT_FALSE(error.empty());
            EXPECT_EQ(fixture::read(WorkingFiles::Cassette(folder)), "previous cassette");
            EXPECT_EQ(fixture::read(WorkingFiles::SectionFile(folder, 1)), "previous section");
            EXPECT_EQ(fixture::read(parts[1]), "previous digest");
            EXPECT_FALSE(FileExists(folder + "~$mvopen.cas"));
        } else {
            EXPECT_EQ(fixture::read(WorkingFiles::Cassette(folder)), doc.cassette);
            EXPECT_FALSE(FileExists(WorkingFiles::SectionFile(folder, 1)));
        }
    }
}

TEST(Container, IrregularNumbersOpenLocked)
{
    TempDir docs, current;
    const std::string bytes =
        fixture::lecture(fixture::audio(100) + fixture::header(fixture::pcmWord()) + fixture::entry(1, 0, 50) + fixture::entry(0, 50, 100), "", "", "");
    fixture::write(docs.file("l.kiv"), bytes);
    const std::string folder = current.path() + "/";
    LectureContainer::TReadInfo info;
    ASSERT_EQ(LectureContainer::Read(docs.file("l.kiv"), folder, WorkingFiles::NotesPartFiles(WorkingFiles::RtfBase(folder)), nullptr, &info), rrDone);
    EXPECT_TRUE(info.Locked);
}

TEST(Container, RoomRuleAndNoRoomModes)
{
    EXPECT_FALSE(HasRoomFor(4718592, 5767168));  // 4.5 MB needs 5.5, 5 free
    EXPECT_TRUE(HasRoomFor(4718592, 6501171));   // 6.2 MB free
    EXPECT_TRUE(HasRoomFor(100, -1));            // unknown free space: try

    TempDir work, docs;
    PcmDocument doc(work.path());
    ScopedFakeDisk disk;
    disk->freeBytes = 100;

    // PCM without room: the cassette itself becomes the lecture file.
    const std::string target = docs.file("moved.kiv");
    ASSERT_EQ(LectureContainer::Write(doc.source(), target, smFull, nullptr), wrMoved);
    EXPECT_EQ(fixture::read(target), doc.expectedFile());
    EXPECT_FALSE(FileExists(WorkingFiles::Cassette(doc.folder)));

    // Ogg without room and a section larger than the free bytes: nothing written.
    TContainerSource ogg;
    ogg.Ogg = true;
    ogg.SectionFiles = {work.file("s1.cas")};
    fixture::write(ogg.SectionFiles[0], oggStream(1, 500));
    ogg.Footer = work.file("f.xf");
    fixture::write(ogg.Footer, fixture::header(MakeOggFormatWord(3, 44100)));
    fixture::write(docs.file("old.kiv"), "old file");
    EXPECT_EQ(LectureContainer::Write(ogg, docs.file("old.kiv"), smFull, nullptr), wrNoRoom);
    EXPECT_EQ(fixture::read(docs.file("old.kiv")), "old file");
    // Sections that each fit the free bytes are moved into the file one by one.
    disk->freeBytes = 1000;
    EXPECT_EQ(LectureContainer::Write(ogg, docs.file("old.kiv"), smFull, nullptr), wrMoved);
    EXPECT_FALSE(FileExists(ogg.SectionFiles[0]));
    const std::string footer = fixture::header(MakeOggFormatWord(3, 44100)) + fixture::entry(1, 0, 500, "");
    EXPECT_EQ(fixture::read(docs.file("old.kiv")).substr(0, 500 + 8), oggStream(1, 500) + footer.substr(0, 8));
    EXPECT_EQ(fixture::read(ogg.Footer).substr(0, 20), footer.substr(0, 20));
}

// An Ogg save without room that fails part-way gives every moved section file back unchanged.
TEST(Container, FailedOggMoveGivesTheSectionsBack)
{
    TempDir work, docs;
    const std::string folder = work.path() + "/";
    TContainerSource ogg;
    ogg.Ogg = true;
    ogg.FormatWord = MakeOggFormatWord(3, 44100);
    ogg.Footer = WorkingFiles::Footer(folder);
    std::string footer = fixture::header(ogg.FormatWord);
    std::vector<std::string> streams;
    for (int n = 1; n <= 3; ++n) {
        streams.push_back(oggStream(n, 400 + 100 * static_cast<size_t>(n)));
        ogg.SectionFiles.push_back(WorkingFiles::SectionFile(folder, n));
        fixture::write(ogg.SectionFiles.back(), streams.back());
        footer += fixture::entry(n, 0, static_cast<uint32_t>(streams.back().size()));
    }
    fixture::write(ogg.Footer, footer);
    ogg.TextParts = WorkingFiles::NotesPartFiles(WorkingFiles::RtfBase(folder));
    fixture::write(ogg.TextParts[2], "{\\rtf1 notes}");
    const std::string target = docs.file("l.kiv");
    fixture::write(target, "previous");
    ScopedFakeDisk disk;
    disk->freeBytes = 1000;
    // The disk runs full once at the given byte; the bytes freed by the failed file make room
    // for the way back.
    for (int64_t failAt : {int64_t(600), int64_t(1200), int64_t(2000), int64_t(2230)}) {
        SCOPED_TRACE(failAt);
        int64_t written = 0;
        bool failed = false;
        DocumentIO::SetWriteGate([&](int64_t count) {
            if (!failed && written + count > failAt) {
                failed = true;
                return false;
            }
            written += count;
            return true;
        });
        std::string error;
        EXPECT_EQ(LectureContainer::Write(ogg, target, smFull, nullptr, &error), wrFailed);
        DocumentIO::SetWriteGate(nullptr);
        EXPECT_FALSE(error.empty());
        for (size_t i = 0; i < streams.size(); ++i)
            EXPECT_EQ(fixture::read(ogg.SectionFiles[i]), streams[i]);
        EXPECT_EQ(fixture::read(ogg.Footer), footer);
        EXPECT_EQ(fixture::read(target), "previous");
        EXPECT_FALSE(FileExists(docs.file("~$l.kiv.tmp")));
    }
}

TEST(Container, DiskFullDuringSaveKeepsThePreviousFileAndTheWorkingFiles)
{
    TempDir work, docs;
    PcmDocument doc(work.path());
    const std::string target = docs.file("lecture.kiv");
    fixture::write(target, "the user's previous file");
    for (int64_t budget : {int64_t(0), int64_t(100), int64_t(3000), int64_t(3350)}) {
        SCOPED_TRACE(budget);
        ScopedWriteGate gate(budget);
        RecordingProgress progress;
        std::string error;
        EXPECT_EQ(LectureContainer::Write(doc.source(), target, smFull, &progress, &error), wrFailed);
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(progress.ended, 1);
        EXPECT_EQ(fixture::read(target), "the user's previous file");
        EXPECT_EQ(fixture::read(WorkingFiles::Cassette(doc.folder)), doc.cassette);
        EXPECT_FALSE(FileExists(docs.file("~$lecture.kiv.tmp")));
    }
    // Move mode that fails after the move gives the cassette back unchanged.
    {
        ScopedFakeDisk disk;
        disk->freeBytes = 0;
        ScopedWriteGate gate(10);
        EXPECT_EQ(LectureContainer::Write(doc.source(), target, smFull, nullptr), wrFailed);
        EXPECT_EQ(fixture::read(WorkingFiles::Cassette(doc.folder)), doc.cassette);
        EXPECT_EQ(fixture::read(target), "the user's previous file");
    }
}

TEST(Container, DiskFullDuringOpenKeepsTheCurrentDocument)
{
    TempDir work, docs, current;
    PcmDocument doc(work.path());
    const std::string target = docs.file("lecture.kiv");
    ASSERT_EQ(LectureContainer::Write(doc.source(), target, smFull, nullptr), wrCopied);
    const std::string folder = current.path() + "/";
    fixture::write(WorkingFiles::Cassette(folder), "current cassette");
    const auto parts = WorkingFiles::NotesPartFiles(WorkingFiles::RtfBase(folder));
    fixture::write(parts[2], "current notes");
    for (int64_t budget : {int64_t(0), int64_t(2000), int64_t(3300)}) {
        ScopedWriteGate gate(budget);
        EXPECT_EQ(LectureContainer::Read(target, folder, parts, nullptr, nullptr), rrFailed);
        EXPECT_EQ(fixture::read(WorkingFiles::Cassette(folder)), "current cassette");
        EXPECT_EQ(fixture::read(parts[2]), "current notes");
    }
    ScopedFakeDisk disk;
    disk->freeBytes = 0;
    EXPECT_EQ(LectureContainer::Read(target, folder, parts, nullptr, nullptr), rrNoRoom);
    EXPECT_EQ(fixture::read(WorkingFiles::Cassette(folder)), "current cassette");
}

// A real file system that runs full: a small tmpfs. Needs the right to mount; skipped otherwise.
TEST(Container, RealFullDiskLosesNothing)
{
    TempDir work;
    SmallDisk mountPoint;
    if (!mountPoint.Mounted())
        GTEST_SKIP() << "cannot mount a tmpfs here";

    // Save: a previous file fills part of the small disk; the new one does not fit beside it.
    const std::string big = fixture::audio(40000) + fixture::header(fixture::pcmWord()) + fixture::entry(1, 0, 40000);
    fixture::write(WorkingFiles::Cassette(work.path() + "/"), big);
    TContainerSource source;
    source.Cassette = WorkingFiles::Cassette(work.path() + "/");
    const std::string target = mountPoint.file("lecture.kiv");
    fixture::write(target, fixture::audio(30000, 9));
    const std::string previous = fixture::read(target);
    std::string error;
    // The working cassette lies on another disk, so it cannot be moved there: no room, and the
    // error is the target's.
    EXPECT_EQ(LectureContainer::Write(source, target, smFull, nullptr, &error), wrNoRoom);
    EXPECT_NE(error.find(target), std::string::npos) << error;
    EXPECT_EQ(fixture::read(target), previous);
    EXPECT_EQ(fixture::read(source.Cassette), big);
    EXPECT_FALSE(FileExists(mountPoint.file("~$lecture.kiv.tmp")));

    // Open: the working folder on the small disk cannot take the file.
    DeleteFile(target);
    const std::string docPath = work.file("doc.kiv");
    ASSERT_EQ(LectureContainer::Write(source, docPath, smFull, nullptr), wrCopied);
    const std::string folder = mountPoint.path() + "/";
    fixture::write(WorkingFiles::Cassette(folder), fixture::audio(30000, 4));
    const std::string current = fixture::read(WorkingFiles::Cassette(folder));
    ScopedFakeDisk disk; // pass the room rule, so the disk itself runs full
    EXPECT_EQ(LectureContainer::Read(docPath, folder, WorkingFiles::NotesPartFiles(WorkingFiles::RtfBase(folder)), nullptr, nullptr),
              rrFailed);
    EXPECT_EQ(fixture::read(WorkingFiles::Cassette(folder)), current);
    EXPECT_FALSE(FileExists(folder + "~$mvopen.cas"));
}

// On a real small file system: a copy that runs the disk full, and the two ways of moving the
// working audio into the file when the disk has no room for a copy.
TEST(Container, RealFullDiskDuringCopyAndMoveLosesNothing)
{
    TempDir elsewhere;
    {
        // Copy: the room rule is passed (fake free space), the disk itself runs full.
        SmallDisk disk("64k");
        if (!disk.Mounted())
            GTEST_SKIP() << "cannot mount a tmpfs here";
        const std::string cassette = elsewhere.file("copy.cas");
        fixture::write(cassette, fixture::audio(90000) + fixture::header(fixture::pcmWord()));
        TContainerSource source;
        source.Cassette = cassette;
        const std::string target = disk.file("lecture.kiv");
        fixture::write(target, "previous");
        ScopedFakeDisk fake;
        std::string error;
        EXPECT_EQ(LectureContainer::Write(source, target, smFull, nullptr, &error), wrFailed);
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(fixture::read(target), "previous");
        EXPECT_FALSE(FileExists(disk.file("~$lecture.kiv.tmp")));
    }
    {
        // PCM move: the cassette goes into the file, the notes do not fit after it; the
        // cassette comes back whole.
        SmallDisk disk("128k");
        const std::string folder = disk.path() + "/";
        const std::string cassette = fixture::audio(40000) + fixture::header(fixture::pcmWord());
        TContainerSource source;
        source.Cassette = WorkingFiles::Cassette(folder);
        fixture::write(source.Cassette, cassette);
        source.TextParts = WorkingFiles::NotesPartFiles(WorkingFiles::RtfBase(elsewhere.path() + "/"));
        fixture::write(source.TextParts[1], fixture::audio(200000, 5));
        const std::string target = disk.file("lecture.kiv");
        fixture::write(target, "previous");
        std::string error;
        EXPECT_EQ(LectureContainer::Write(source, target, smFull, nullptr, &error), wrFailed);
        EXPECT_EQ(fixture::read(source.Cassette), cassette);
        EXPECT_EQ(fixture::read(target), "previous");
        EXPECT_FALSE(FileExists(disk.file("~$lecture.kiv.tmp")));
        // With notes that fit, the same save moves the cassette into the file.
        fixture::write(source.TextParts[1], "{\\rtf1 digest}");
        EXPECT_EQ(LectureContainer::Write(source, target, smFull, nullptr), wrMoved);
        EXPECT_EQ(fixture::read(target), fixture::lecture(cassette, "", "{\\rtf1 digest}", ""));
        EXPECT_FALSE(FileExists(source.Cassette));
    }
    {
        // Ogg move: three sections that together do not fit twice, each of which fits.
        SmallDisk disk("128k");
        const std::string folder = disk.path() + "/";
        TContainerSource ogg;
        ogg.Ogg = true;
        ogg.FormatWord = MakeOggFormatWord(5, 44100);
        ogg.Footer = WorkingFiles::Footer(folder);
        std::string footer = fixture::header(ogg.FormatWord), streams;
        for (int n = 1; n <= 3; ++n) {
            const std::string stream = oggStream(n, 24000);
            ogg.SectionFiles.push_back(WorkingFiles::SectionFile(folder, n));
            fixture::write(ogg.SectionFiles.back(), stream);
            footer += fixture::entry(n, 0, 24000);
            streams += stream;
        }
        fixture::write(ogg.Footer, footer);
        ogg.TextParts = WorkingFiles::NotesPartFiles(WorkingFiles::RtfBase(elsewhere.path() + "/"));
        const std::string target = disk.file("ogg.kiv");

        // Notes too large for the disk: every section file comes back.
        fixture::write(ogg.TextParts[2], fixture::audio(200000, 6));
        std::string error;
        EXPECT_EQ(LectureContainer::Write(ogg, target, smFull, nullptr, &error), wrFailed);
        for (int n = 1; n <= 3; ++n)
            EXPECT_EQ(fixture::read(ogg.SectionFiles[static_cast<size_t>(n - 1)]), oggStream(n, 24000));
        EXPECT_EQ(fixture::read(ogg.Footer), footer);
        EXPECT_FALSE(FileExists(target));
        EXPECT_FALSE(FileExists(disk.file("~$ogg.kiv.tmp")));

        fixture::write(ogg.TextParts[2], "{\\rtf1 notes}");
        EXPECT_EQ(LectureContainer::Write(ogg, target, smFull, nullptr), wrMoved);
        const std::string saved = fixture::read(target);
        EXPECT_EQ(saved.substr(0, streams.size()), streams);
        EXPECT_EQ(saved.substr(streams.size(), 8), fixture::header(ogg.FormatWord));
        for (const auto &file : ogg.SectionFiles)
            EXPECT_FALSE(FileExists(file));
    }
}

// Mutated and cut files never crash the reader, and a refused one touches nothing.
TEST(Container, MutatedFilesOpenOrAreRefusedCleanly)
{
    TempDir work, docs, current;
    PcmDocument doc(work.path());
    const std::string good = doc.expectedFile();
    const std::string folder = current.path() + "/";
    const auto parts = WorkingFiles::NotesPartFiles(WorkingFiles::RtfBase(folder));
    uint32_t x = 12345;
    auto next = [&x]() { return x = x * 1664525u + 1013904223u; };
    for (int round = 0; round < 150; ++round) {
        std::string bytes = good;
        if (round % 3 == 0) {
            bytes.resize(next() % bytes.size());
        } else {
            for (int flips = 1 + static_cast<int>(next() % 4); flips > 0; --flips) {
                // Mostly in the directory and the trailer, where the structure lives.
                const size_t span = std::min<size_t>(bytes.size(), 600);
                bytes[bytes.size() - 1 - next() % span] = static_cast<char>(next());
            }
        }
        fixture::write(docs.file("m.kiv"), bytes);
        fixture::write(WorkingFiles::Cassette(folder), "current");
        const int result = LectureContainer::Read(docs.file("m.kiv"), folder, parts, nullptr, nullptr);
        ASSERT_TRUE(result == rrDone || result == rrFailed) << round;
        if (result == rrFailed) {
            ASSERT_EQ(fixture::read(WorkingFiles::Cassette(folder)), "current") << round;
        }
    }
}

// Offsets are 32-bit: a document that would pass 2 GiB is refused, not written with wrapped offsets.
TEST(Container, DocumentsPastTwoGigabytesAreRefused)
{
    TempDir work, docs;
    PcmDocument doc(work.path());
    ASSERT_EQ(::truncate(WorkingFiles::Cassette(doc.folder).c_str(), 0x7FFFFFF0LL), 0); // sparse
    fixture::write(docs.file("big.kiv"), "previous");
    std::string error;
    EXPECT_EQ(LectureContainer::Write(doc.source(), docs.file("big.kiv"), smFull, nullptr, &error), wrFailed);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(fixture::read(docs.file("big.kiv")), "previous");
    // The text-only form of the same document still fits.
    EXPECT_EQ(LectureContainer::Write(doc.source(), docs.file("text.kiv"), smTextOnly, nullptr), wrCopied);
}

// A target without room on another disk than the working files: the cassette cannot be moved
// there, so nothing is written, and the error is the target's, never the working cassette's.
TEST(Container, NoRoomOnAnotherDiskNamesTheTarget)
{
    TempDir work;
    QTemporaryDir other(QStringLiteral("/dev/shm/quorvel-XXXXXX"));
    struct stat a {}, b {};
    if (!other.isValid() || ::stat(work.path().c_str(), &a) != 0 || ::stat(other.path().toUtf8().constData(), &b) != 0 ||
        a.st_dev == b.st_dev)
        GTEST_SKIP() << "needs a second file system";
    PcmDocument doc(work.path());
    ScopedFakeDisk disk;
    disk->freeBytes = 100;
    const std::string target = other.path().toStdString() + "/full.kiv";
    std::string error;
    EXPECT_EQ(LectureContainer::Write(doc.source(), target, smFull, nullptr, &error), wrNoRoom);
    EXPECT_EQ(error.find(WorkingFiles::CassetteName), std::string::npos) << error;
    EXPECT_FALSE(FileExists(target));
    EXPECT_EQ(fixture::read(WorkingFiles::Cassette(doc.folder)), doc.cassette);
}

// A save keeps the mode (and, where the system lets it, the owner and group) of the document it
// replaces, gives a new document the usual mode, also when the working audio itself became the
// file, and never replaces a document its user may not write: that file stays as it was.
TEST(Container, SaveKeepsTheDocumentsRightsAndRefusesAReadOnlyOne)
{
    TempDir work, docs;
    PcmDocument doc(work.path());
    const auto statOf = [](const std::string &path) {
        struct stat st {};
        ::stat(path.c_str(), &st);
        return st;
    };
    const mode_t mask = ::umask(022);
    struct Case {
        const char *name;
        mode_t mode; // 0: no document there
        bool noRoom;
        int result;
        mode_t after;
    } cases[] = {
        {"new.kiv", 0, false, wrCopied, 0644}, {"moved.kiv", 0, true, wrMoved, 0644},
        {"private.kiv", 0600, false, wrCopied, 0600}, {"group.kiv", 0660, false, wrCopied, 0660},
        {"readonly.kiv", 0444, false, wrReadOnly, 0444},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string target = docs.file(c.name);
        if (c.mode) {
            fixture::write(target, "old document");
            ASSERT_EQ(::chmod(target.c_str(), c.mode), 0);
        }
        if (!FileExists(doc.source().Cassette))
            fixture::write(doc.source().Cassette, doc.cassette);
        ScopedFakeDisk disk;
        disk->freeBytes = c.noRoom ? 100 : int64_t(1) << 40;
        std::string error;
        EXPECT_EQ(LectureContainer::Write(doc.source(), target, smFull, nullptr, &error), c.result);
        EXPECT_EQ(statOf(target).st_mode & 07777, c.after);
        if (c.result == wrReadOnly) {
            EXPECT_EQ(fixture::read(target), "old document");
            EXPECT_NE(error.find("read-only"), std::string::npos) << error;
        }
    }
    ::umask(mask);
    // Another user's document that this user may write (the superuser here) keeps its owner.
    if (::geteuid() == 0) {
        const std::string target = docs.file("theirs.kiv");
        fixture::write(target, "old document");
        ASSERT_EQ(::chown(target.c_str(), 65534, 65534), 0);
        ASSERT_EQ(LectureContainer::Write(doc.source(), target, smFull, nullptr), wrCopied);
        EXPECT_EQ(statOf(target).st_uid, 65534u);
        EXPECT_EQ(statOf(target).st_gid, 65534u);
        EXPECT_EQ(fixture::read(target), doc.expectedFile());
    }
}

// A save reads back what it wrote, as the open reads it, before the file takes the document's
// place: working files whose directory names audio that is not there (a damaged footer or
// cassette, what a dead session left) give no file that the open then refuses. The previous file
// stays, and the error says why.
TEST(Container, ASaveThatWouldNotOpenKeepsThePreviousFile)
{
    const uint32_t ogg = MakeOggFormatWord(3, 44100);
    struct Case {
        const char *name;
        bool compressed;
        std::string directory;     // the footer, or what follows the cassette's audio
        int sectionFiles;          // compressed: files 1..n of 400 bytes each
        bool noRoom = false;       // the working audio itself goes into the file (and must come back)
    } cases[] = {
        {"a footer naming section 1, no section file", true, fixture::header(ogg) + fixture::entry(1, 0, 1000), 0},
        {"a footer naming section 3 beside two files", true,
         fixture::header(ogg) + fixture::entry(1, 0, 400) + fixture::entry(2, 0, 400) + fixture::entry(3, 0, 10), 2},
        {"a cassette whose section ends beyond its audio", false,
         fixture::header(fixture::pcmWord()) + fixture::entry(1, 0, 5000), 0},
        {"the same cassette moved into the file for want of room", false,
         fixture::header(fixture::pcmWord()) + fixture::entry(1, 0, 5000), 0, true},
        {"section files moved into the file for want of room", true,
         fixture::header(ogg) + fixture::entry(1, 0, 400) + fixture::entry(2, 0, 400) + fixture::entry(3, 0, 10), 2, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir work, docs;
        const std::string folder = work.path() + "/";
        TContainerSource source;
        source.Ogg = c.compressed;
        source.FormatWord = c.compressed ? ogg : fixture::pcmWord();
        source.Footer = WorkingFiles::Footer(folder);
        source.Cassette = WorkingFiles::Cassette(folder);
        if (c.compressed) {
            fixture::write(source.Footer, c.directory);
            for (int n = 1; n <= c.sectionFiles; ++n) {
                source.SectionFiles.push_back(WorkingFiles::SectionFile(folder, n));
                fixture::write(source.SectionFiles.back(), oggStream(n, 400));
            }
        } else {
            fixture::write(source.Cassette, fixture::audio(1000) + c.directory);
        }
        source.TextParts = WorkingFiles::NotesPartFiles(WorkingFiles::RtfBase(folder));
        fixture::write(source.TextParts[2], "{\\rtf1 notes}");
        const std::string target = docs.file("Physics.kiv");
        fixture::write(target, "the previous lecture file");
        std::map<std::string, std::string> working;
        for (const std::string &file : source.SectionFiles)
            working[file] = fixture::read(file);
        if (!c.compressed)
            working[source.Cassette] = fixture::read(source.Cassette);
        ScopedFakeDisk disk;
        if (c.noRoom)
            disk->freeBytes = 1000;
        std::string error;
        EXPECT_EQ(LectureContainer::Write(source, target, smFull, nullptr, &error), wrFailed);
        for (const auto &[file, bytes] : working)
            EXPECT_EQ(fixture::read(file), bytes) << "the working audio did not come back whole: " << file;
        EXPECT_EQ(fixture::read(target), "the previous lecture file");
        EXPECT_NE(error.find("would not open"), std::string::npos) << error;
        EXPECT_NE(error.find(target), std::string::npos) << error;
        EXPECT_EQ(QDir(QString::fromStdString(docs.path())).entryList(QDir::Files | QDir::Hidden).size(), 1)
            << "a partial file stays beside the document";
    }
}

// A compressed document's footer that went missing while the document was open (or that cannot
// be read) is no empty directory: the save fails, naming the footer and the system's reason,
// instead of writing every section under a default title, and the lecture file saved before
// stays byte for byte, as do the section files (none of them moved for want of room).
TEST(Container, AFooterThatIsGoneFailsTheSaveAndKeepsTheSavedFile)
{
    const uint32_t word = MakeOggFormatWord(3, 44100);
    enum class Damage { Removed, Folder };
    struct Case {
        const char *name;
        Damage damage;
        bool noRoom;        // the section files would go into the new file for want of room
        const char *reason; // what the error says of the footer
    } cases[] = {
        {"the footer removed", Damage::Removed, false, "No such file or directory"},
        {"the footer removed, no room for a copy", Damage::Removed, true, "No such file or directory"},
        {"a folder under the footer's name", Damage::Folder, false, "Is a directory"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir work, docs;
        const std::string folder = work.path() + "/";
        TContainerSource source;
        source.Ogg = true;
        source.FormatWord = word;
        source.Footer = WorkingFiles::Footer(folder);
        std::string footer = fixture::header(word);
        for (int n = 1; n <= 2; ++n) {
            source.SectionFiles.push_back(WorkingFiles::SectionFile(folder, n));
            fixture::write(source.SectionFiles.back(), oggStream(n, 400));
            footer += fixture::entry(n, 0, 400, "Chapter " + std::to_string(n));
        }
        fixture::write(source.Footer, footer);
        source.TextParts = WorkingFiles::NotesPartFiles(WorkingFiles::RtfBase(folder));
        fixture::write(source.TextParts[2], "{\\rtf1 notes}");
        const std::string target = docs.file("Physics.kiv");
        ASSERT_EQ(LectureContainer::Write(source, target, smFull, nullptr), wrCopied);
        const std::string saved = fixture::read(target);

        ASSERT_TRUE(DeleteFile(source.Footer));
        if (c.damage == Damage::Folder) {
            ASSERT_TRUE(QDir().mkdir(QString::fromStdString(source.Footer)));
        }
        std::map<std::string, std::string> working;
        for (const std::string &file : source.SectionFiles)
            working[file] = fixture::read(file);
        ScopedFakeDisk disk;
        if (c.noRoom)
            disk->freeBytes = 1000;
        std::string error;
        EXPECT_EQ(LectureContainer::Write(source, target, smFull, nullptr, &error), wrFailed);
        EXPECT_TRUE(fixture::read(target) == saved) << "the saved lecture file changed";
        EXPECT_NE(error.find(source.Footer), std::string::npos) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        for (const auto &[file, bytes] : working)
            EXPECT_EQ(fixture::read(file), bytes) << "the working audio changed: " << file;
        EXPECT_EQ(QDir(QString::fromStdString(docs.path())).entryList(QDir::Files | QDir::Hidden).size(), 1)
            << "a partial file stays beside the document";
    }
}

// A compressed document's section file that went missing while the document was open (or that
// cannot be read) is no empty section: the save fails, naming the file and the system's reason,
// and the good lecture file saved before stays byte for byte, as do the other section files
// (given back when the save moved them for want of room).
TEST(Container, ASectionFileThatIsGoneFailsTheSaveAndKeepsTheSavedFile)
{
    const uint32_t word = MakeOggFormatWord(3, 44100);
    enum class Damage { Removed, Folder };
    struct Case {
        const char *name;
        int section;        // the section whose working file is damaged
        Damage damage;
        bool noRoom;        // the section files go into the new file for want of room
        const char *reason; // what the error says of the file
    } cases[] = {
        {"the first section's file removed", 1, Damage::Removed, false, "No such file or directory"},
        {"the last section's file removed, no room for a copy", 3, Damage::Removed, true, "No such file or directory"},
        {"a folder under the second section's name", 2, Damage::Folder, false, "Is a directory"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir work, docs;
        const std::string folder = work.path() + "/";
        TContainerSource source;
        source.Ogg = true;
        source.FormatWord = word;
        source.Footer = WorkingFiles::Footer(folder);
        std::string footer = fixture::header(word);
        for (int n = 1; n <= 3; ++n) {
            source.SectionFiles.push_back(WorkingFiles::SectionFile(folder, n));
            fixture::write(source.SectionFiles.back(), oggStream(n, 400));
            footer += fixture::entry(n, 0, 400);
        }
        fixture::write(source.Footer, footer);
        source.TextParts = WorkingFiles::NotesPartFiles(WorkingFiles::RtfBase(folder));
        fixture::write(source.TextParts[2], "{\\rtf1 notes}");
        const std::string target = docs.file("Physics.kiv");
        ASSERT_EQ(LectureContainer::Write(source, target, smFull, nullptr), wrCopied);
        const std::string saved = fixture::read(target);

        const std::string damaged = source.SectionFiles[static_cast<size_t>(c.section - 1)];
        ASSERT_TRUE(DeleteFile(damaged));
        if (c.damage == Damage::Folder) {
            ASSERT_TRUE(QDir().mkdir(QString::fromStdString(damaged)));
        }
        std::map<std::string, std::string> working;
        for (const std::string &file : source.SectionFiles)
            if (file != damaged)
                working[file] = fixture::read(file);
        ScopedFakeDisk disk;
        if (c.noRoom)
            disk->freeBytes = 1000;
        std::string error;
        EXPECT_EQ(LectureContainer::Write(source, target, smFull, nullptr, &error), wrFailed);
        EXPECT_TRUE(fixture::read(target) == saved) << "the saved lecture file changed";
        EXPECT_NE(error.find(damaged), std::string::npos) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        for (const auto &[file, bytes] : working)
            EXPECT_EQ(fixture::read(file), bytes) << "the working audio did not come back whole: " << file;
        EXPECT_EQ(QDir(QString::fromStdString(docs.path())).entryList(QDir::Files | QDir::Hidden).size(), 1)
            << "a partial file stays beside the document";
    }
}
