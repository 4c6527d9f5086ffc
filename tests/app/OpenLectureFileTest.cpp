// Opening lecture files through the main window: files that are not regular are refused with the
// open error and never block, and a file whose directory cannot be used opens as corrupt with its
// header fields and notes loaded.
#include <gtest/gtest.h>

#include "../recorder/DocumentFixtures.h"
#include "../recorder/FifoWatchdog.h"
#include "app/KIVMainForm.h"
#include "base/SysUtils.h"
#include "controls/LrRichEdit.h"
#include "FormFolders.h"
#include "fakes/ScriptedDialogs.h"
#include "fakes/TempDir.h"
#include "recorder/SectionDirectory.h"
#include "recorder/WorkingFiles.h"

#include <QLineEdit>

namespace {

class OpenLectureFile : public WindowInTestFolders {
protected:
    void SetUp() override
    {
        WindowInTestFolders::SetUp();
        boxes->shown.clear();
    }
    std::string lastBox() { return boxes->shown.empty() ? std::string() : boxes->shown.back().text.toStdString(); }
};

const std::string Strings = "Physics\r\n39146\r\nOptics\r\nDr. Who\r\n";

} // namespace

TEST_F(OpenLectureFile, FifoIsRefusedWithTheOpenErrorAndNeverBlocks)
{
    const std::string current = form->Doc().CurrentKIVFile;
    const std::string fifo = docs.file("x.kiv");
    FifoWatchdog watchdog(fifo);
    ASSERT_TRUE(watchdog.Made());
    // From the command line, and through the checks of the Open command and a handed-over file.
    form->OpenStartDocument(fifo);
    EXPECT_FALSE(watchdog.Fired()) << "the FIFO was opened";
    ASSERT_EQ(boxes->shown.size(), 1u);
    EXPECT_EQ(lastBox(), "Cannot open specified file: " + fifo + "\r\nIt is a FIFO or a socket, not a file.");
    EXPECT_EQ(boxes->shown.back().caption.toStdString(), "Quorvel - Error opening file");
    EXPECT_TRUE(form->GetCassetteIn());
    EXPECT_NE(form->Doc().CurrentKIVFile, fifo);

    boxes->shown.clear();
    EXPECT_FALSE(form->CheckLectureFile(fifo));
    EXPECT_FALSE(watchdog.Fired()) << "the FIFO was opened";
    EXPECT_EQ(lastBox(), "Cannot open specified file: " + fifo + "\r\nIt is a FIFO or a socket, not a file.");
}

TEST_F(OpenLectureFile, UnusableDirectoryOpensAsCorruptWithTheNotes)
{
    // Deeper than any directory a document can hold: an entry for every number and one more.
    std::string deep = fixture::audio(100) + fixture::header(fixture::pcmWord());
    const std::string one = fixture::entry(1, 0, 100);
    deep.reserve(deep.size() + one.size() * DELETED_SECTION);
    for (int i = 1; i <= DELETED_SECTION; ++i)
        deep += one;
    struct Case { const char *name; std::string audio; };
    const Case cases[] = {
        {"rate 8000", fixture::audio(100) + fixture::header(MakePcmFormatWord(1, 16, 8000)) + fixture::entry(1, 0, 100)},
        {"directory deeper than the scan reaches", deep},
        {"Ogg with rate 8000", "OggS" + fixture::audio(96) + fixture::header(MakeOggFormatWord(3, 8000)) + fixture::entry(1, 0, 100)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = docs.file("lecture.kiv");
        fixture::write(path, fixture::lecture(c.audio, Strings, "{\\rtf1 digest}", "{\\rtf1 Read chapter 3}"));
        boxes->shown.clear();
        EXPECT_TRUE(form->CheckLectureFile(path));
        form->OpenCassetteOrNew(path);
        ASSERT_EQ(boxes->shown.size(), 1u);
        EXPECT_EQ(lastBox(), "File lecture.kiv is corrupt. Select another Lecture file.");
        EXPECT_TRUE(form->GetCassetteIn());
        EXPECT_EQ(form->Doc().FSectionCount, 0);
        EXPECT_EQ(form->Notes.edClass->text().toStdString(), "Physics");
        EXPECT_EQ(form->Notes.reNotes->toPlainText().toStdString(), "Read chapter 3");
        EXPECT_EQ(form->Notes.reDigest->toPlainText().toStdString(), "digest");
        // The lecture file itself is never the target of the next save.
        EXPECT_NE(form->Doc().CurrentKIVFile, path);
    }
}

// A Notes part in the Korean code page whose bytes the system converter refuses used to crash
// the program as the file opened.
TEST_F(OpenLectureFile, NotesWithUndecodableKoreanBytesOpen)
{
    const std::string audio = fixture::audio(100) + fixture::header(fixture::pcmWord()) + fixture::entry(1, 0, 100);
    const std::string path = docs.file("korean.kiv");
    fixture::write(path, fixture::lecture(audio, Strings, "", "{\\rtf1{\\fonttbl{\\f0\\fcharset129 x;}}\\f0\\'a2\\'e8}"));
    form->OpenCassetteOrNew(path);
    EXPECT_TRUE(boxes->shown.empty()) << lastBox();
    EXPECT_EQ(form->Doc().CurrentKIVFile, path);
    EXPECT_EQ(form->Notes.reNotes->toPlainText(), QString(QChar(0xFFFD)));
}
