// The main window's document commands over real working files: open, save, prompts and refusals.
#include <QFile>
#include <QLineEdit>
#include <QTextEdit>
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <deque>
#include <filesystem>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <cerrno>
#include <cstring>
#include <functional>
#include <utility>
#include <fcntl.h>
#include <ctime>
#include <QThread>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "../recorder/DocumentFixtures.h"
#include "../recorder/SyncProbe.h"
#include "ChildProcess.h"
#include "FormFolders.h"
#include "Components/Uc/UcClasses.h"
#include "app/AudioEditForm.h"
#include "app/ChangeClothesUnit1.h"
#include "app/KIVMainForm.h"
#include "app/QtUserInterface.h"
#include "base/SysUtils.h"
#include "fakes/FakeDisk.h"
#include "fakes/FileClock.h"
#include "fakes/ScriptedDialogs.h"
#include "fakes/TempDir.h"
#include "base/Classes.h"
#include "recorder/DocumentIO.h"
#include "recorder/RecentFiles.h"
#include "recorder/SectionDirectory.h"
#include "recorder/TransportButtons.h"
#include "app/SaveErrorUnit.h"
#include <QLabel>
#include <QPushButton>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTimer>
#include <QKeyEvent>
#include "platform/OwnFiles.h"
#include "platform/Shell.h"
#include "skins/Marquee.h"
#include "skins/ProControls.h"
#include "recorder/Transport.h"
#include "recorder/WorkingFiles.h"
#include "recorder/WorkingFilesSpent.h"
#include "conversion/MvOggVorbis.h"
#include "platform/AudioPending.h"
#include "platform/AudioVirtualCard.h"

namespace {

struct ScriptedFileDialogs {
    bool OpenFile(const std::string &, std::string &fileName) { return answer(fileName); }
    bool SaveFile(std::string &fileName)
    {
        proposed.push_back(fileName);
        return answer(fileName);
    }
    bool answer(std::string &fileName)
    {
        if (names.empty())
            return false;
        fileName = names.front();
        names.pop_front();
        return !fileName.empty();
    }
    std::deque<std::string> names; // "" = cancel
    std::vector<std::string> proposed;
};

class DocumentCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The window finds its default folders under HOME: keep them inside the test's home.
        if (!qEnvironmentVariableIsEmpty("QUORVEL_TEST_HOME"))
            qputenv("HOME", qgetenv("QUORVEL_TEST_HOME"));
        form = std::make_unique<TKIVForm>();
        files = std::make_shared<ScriptedFileDialogs>();
        // Saves and opens show the program's own progress window.
        boxes->makeProgress = [](QWidget *parent) { return QtUserInterface().MakeProgress(parent); };
        boxes->openFile = [this](const std::string &folder, std::string &name) { return files->OpenFile(folder, name); };
        boxes->saveFile = [this](std::string &name) { return files->SaveFile(name); };
        boxes->saveError = [this](const std::string &text) {
            saveErrors.push_back(text);
            return mrOk;
        };
        form->FDefaultFolder = docs.path() + "/";
        form->Settings.FTempFolderSelection = tfmCustom;
        form->Settings.FTempFolderCustom = work.path();
        form->SetTempFolder(docs.path());
        ASSERT_EQ(form->Doc().FTempFolder, folder());
        form->OpenStartDocument(std::string());
    }
    void TearDown() override
    {
        form->Doc().CloseCassetteStream();
        form.reset();
    }
    std::string folder() const { return work.path() + "/"; }
    // The panel's button states, as the open document keeps them.
    const TTransportButtons &Panel() const { return form->Doc().Buttons; }
    std::string cassette() const { return WorkingFiles::Cassette(folder()); }
    QTextEdit *notes() const { return form->findChild<QTextEdit *>(QStringLiteral("reNotes")); }

    void savedUnchanged(std::string &current, std::string &cassetteBefore);
    // Puts a recorded PCM document into the working cassette, as recording would leave it.
    void recordSections()
    {
        form->Doc().CloseCassetteStream();
        audio = fixture::audio(4000) + fixture::header(fixture::pcmWord()) + fixture::entry(1, 0, 1000) +
                fixture::entry(DELETED_SECTION, 1000, 2000) + fixture::entry(2, 2000, 4000, "1%a|2%b|1%Second");
        fixture::write(cassette(), audio);
        form->Doc().FCassType = ctPCM;
        ASSERT_TRUE(form->ReadCassetteFooter());
        form->Doc().FModified = true;
    }

    TempDir work, docs;
    ScopedScriptedDialogs boxes;
    std::unique_ptr<TKIVForm> form;
    std::shared_ptr<ScriptedFileDialogs> files;
    std::vector<std::string> saveErrors;
    std::string audio;
};

} // namespace

TEST_F(DocumentCommands, NewDocumentIsAnEightByteCassetteUnderADefaultName)
{
    EXPECT_TRUE(form->GetCassetteIn());
    EXPECT_EQ(ExtractFilePath(form->Doc().CurrentKIVFile), docs.path() + "/");
    EXPECT_EQ(ExtractFileName(form->Doc().CurrentKIVFile).rfind("Untitled ", 0), 0u);
    form->Doc().CloseCassetteStream();
    // A first start records mono, 8 bits, 44100 Hz until the user chooses otherwise.
    EXPECT_EQ(fixture::read(cassette()), fixture::header(MakePcmFormatWord(1, 8, 44100)));
    EXPECT_EQ(form->View.FMessageCaption, "0/0");
    // The label and the ticker show what the fields hold.
    ASSERT_TRUE(form->Panel.message && form->Panel.mname);
    EXPECT_EQ(form->Panel.message->Caption(), "0/0");
    EXPECT_TRUE(form->Panel.mname->Text().contains("(empty)"));
    EXPECT_TRUE(form->Doc().IsAudioEmpty());
}

TEST_F(DocumentCommands, DirectoryReadSetsSectionsAndLocks)
{
    recordSections();
    EXPECT_EQ(form->Doc().FSectionCount, 2);
    EXPECT_EQ(form->Doc().FMessageNumber, 1);
    EXPECT_EQ(form->Doc().GetMessageStart(), 0);
    EXPECT_EQ(form->Doc().GetMessageEnd(), 1000);
    EXPECT_EQ(form->View.FMessageCaption, "1/2");
    EXPECT_EQ(form->Panel.message->Caption(), "1/2");
    EXPECT_TRUE(form->Panel.mname->Text().contains("(Section: 1)"));
    EXPECT_FALSE(form->Doc().FCassetteLocked);
    EXPECT_EQ(form->Doc().OneSecondBytes(), 176400);

    form->Doc().CloseCassetteStream();
    fixture::write(cassette(), fixture::audio(100) + fixture::header(fixture::pcmWord()) + fixture::entry(0x10000, 0, 100) +
                                   fixture::entry(1, 0, 100));
    ASSERT_TRUE(form->ReadCassetteFooter());
    EXPECT_TRUE(form->Doc().FCassetteLocked);
    EXPECT_EQ(form->Doc().FSectionCount, 1);
}

TEST_F(DocumentCommands, DamagedWorkingDirectoryNeverKeepsTheLectureFileName)
{
    recordSections();
    const std::string saved = docs.file("lecture.kiv");
    files->names = {saved};
    ASSERT_TRUE(form->SaveAsDocument());
    const std::string bytes = fixture::read(saved);
    form->Doc().CloseCassetteStream();
    fixture::write(cassette(), fixture::audio(500)); // directory gone
    EXPECT_FALSE(form->ReadCassetteFooter());
    ASSERT_FALSE(boxes->shown.empty());
    EXPECT_EQ(boxes->shown.back().text.toStdString(), "File lecture.kiv is corrupt. Select another Lecture file.");
    EXPECT_NE(form->Doc().CurrentKIVFile, saved);
    form->Doc().FModified = true;
    files->names = {""};
    form->SaveDocument();
    EXPECT_EQ(fixture::read(saved), bytes);
}

TEST_F(DocumentCommands, SaveAsThenOpenIsByteIdentical)
{
    recordSections();
    files->names = {docs.file("physics")}; // no extension: saved as physics.kiv
    ASSERT_TRUE(form->SaveAsDocument());
    const std::string saved = docs.file("physics.kiv");
    EXPECT_EQ(form->Doc().CurrentKIVFile, saved);
    EXPECT_FALSE(form->Doc().FModified);
    EXPECT_EQ(LiveProgressWindows(), 0);
    std::string strings, digest, notes;
    form->GetNotesFileNames(0, strings, digest, notes);
    EXPECT_EQ(fixture::read(saved), fixture::lecture(audio, fixture::read(strings), fixture::read(digest), fixture::read(notes)));

    // Open it again from the File menu and save under another name: the same bytes.
    files->names = {saved};
    form->Open2Click();
    EXPECT_EQ(form->Doc().CurrentKIVFile, saved);
    EXPECT_EQ(form->Doc().FSectionCount, 2);
    files->names = {docs.file("copy.kiv")};
    ASSERT_TRUE(form->SaveAsDocument());
    EXPECT_EQ(fixture::read(docs.file("copy.kiv")), fixture::read(saved));
    EXPECT_TRUE(boxes->shown.empty());
}

// Two recorded sections saved as mine.kiv, unchanged since: the saved file's path and the
// working cassette's bytes, for the tests of opens that must leave that document as it was.
void DocumentCommands::savedUnchanged(std::string &current, std::string &cassetteBefore)
{
    recordSections();
    files->names = {docs.file("mine.kiv")};
    ASSERT_TRUE(form->SaveAsDocument());
    form->Doc().FModified = false;
    current = form->Doc().CurrentKIVFile;
    form->Doc().CloseCassetteStream();
    cassetteBefore = fixture::read(cassette());
}

TEST_F(DocumentCommands, RefusedFilesLeaveTheCurrentDocumentAsItWas)
{
    std::string current, cassetteBefore;
    ASSERT_NO_FATAL_FAILURE(savedUnchanged(current, cassetteBefore));

    struct Case { std::string name; std::string bytes; std::string text; uintmax_t sparseSize = 0; };
    const std::vector<Case> cases = {
        {"lecture.txt", "whatever", "Unknown file extension! Only *.kiv are valid KIV files."},
        {"foreign.kiv", fixture::audio(3000),
         "Cannot open specified file: " + docs.file("foreign.kiv") + "\r\nIt is not a Lecture file, or it is damaged."},
        {"cut.kiv", fixture::read(current).substr(0, 3000),
         "Cannot open specified file: " + docs.file("cut.kiv") + "\r\nIt is not a Lecture file, or it is damaged."},
        // Its own document followed by nothing (a sparse file): past what the format can address.
        {"large.kiv", fixture::read(current),
         "Cannot open specified file: " + docs.file("large.kiv") +
             "\r\nIt is larger than 2 GiB, which the format of Lecture files cannot address.",
         uintmax_t(1) << 31},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        fixture::write(docs.file(c.name), c.bytes);
        if (c.sparseSize)
            std::filesystem::resize_file(docs.file(c.name), c.sparseSize);
        boxes->shown.clear();
        files->names = {docs.file(c.name)};
        form->Open2Click();
        ASSERT_EQ(boxes->shown.size(), 1u);
        EXPECT_EQ(boxes->shown[0].text.toStdString().rfind(c.text, 0), 0u);
        EXPECT_EQ(form->Doc().CurrentKIVFile, current);
        EXPECT_EQ(form->Doc().FSectionCount, 2);
        form->Doc().CloseCassetteStream();
        EXPECT_EQ(fixture::read(cassette()), cassetteBefore);
    }
    // Through the open routine itself, a refused file keeps the open document too.
    fixture::write(docs.file("LECTURE.KIV"), fixture::audio(100));
    form->OpenCassetteOrNew(docs.file("LECTURE.KIV"));
    EXPECT_EQ(form->Doc().CurrentKIVFile, current);
    EXPECT_EQ(boxes->shown.back().caption.toStdString(), "Quorvel - Error opening file");
}

// An open refused for the room its working files need touches nothing, whichever way the file
// came (the Open dialog, the recent files, a second start): the document that was open stays
// open under its own name, with its working files, and only the refusal is said.
TEST_F(DocumentCommands, AnOpenRefusedOnAFullDiskKeepsTheOpenDocument)
{
    std::string current, cassetteBefore;
    ASSERT_NO_FATAL_FAILURE(savedUnchanged(current, cassetteBefore));
    const std::string other = docs.file("other.kiv");
    fixture::write(other, fixture::read(current));

    const struct {
        const char *path;
        std::function<void()> open;
    } cases[] = {
        {"Open", [&] { files->names = {other}, form->Open2Click(); }},
        {"a recent file",
         [&] {
             QAction item;
             item.setData(QString::fromStdString(other));
             form->RecentFileClick(&item);
         }},
        {"a second start", [&] { form->WMOpenHandedOverFile(other); }},
    };
    ScopedFakeDisk disk;
    disk->freeBytes = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        boxes->shown.clear();
        c.open();
        ASSERT_EQ(boxes->shown.size(), 1u);
        EXPECT_EQ(boxes->shown[0].caption.toStdString(), "Cannot open Lecture file!");
        EXPECT_EQ(boxes->shown[0].text.toStdString().rfind("Low disk free space on drive: " + folder() + ".", 0), 0u);
        // What the disk answered, in the system's words.
        EXPECT_NE(boxes->shown[0].text.toStdString().find("in " + folder() + ": "), std::string::npos)
            << boxes->shown[0].text.toStdString();
        EXPECT_NE(boxes->shown[0].text.toStdString().find("The system says: No space left on device."), std::string::npos)
            << boxes->shown[0].text.toStdString();
        EXPECT_EQ(form->Doc().CurrentKIVFile, current);
        EXPECT_EQ(form->Doc().FSectionCount, 2);
        form->Doc().CloseCassetteStream();
        EXPECT_EQ(fixture::read(cassette()), cassetteBefore);
    }
}

TEST_F(DocumentCommands, SavePromptGoesOnOnlyForNoOrARealSave)
{
    recordSections();
    struct Case { int answer; bool diskFull; bool goesOn; };
    for (const Case c : {Case{mrCancel, false, false}, Case{mrNo, false, true}, Case{mrYes, true, false}, Case{mrYes, false, true}}) {
        SCOPED_TRACE(c.answer);
        form->Doc().FModified = true;
        boxes->answers = {c.answer};
        files->names = {docs.file("prompt.kiv")};
        if (c.diskFull)
            DocumentIO::SetWriteGate([](int64_t) { return false; });
        boxes->shown.clear();
        const std::string name = form->Doc().CurrentKIVFile;
        EXPECT_EQ(form->QuerySaveChanges(), c.goesOn);
        DocumentIO::SetWriteGate(nullptr);
        ASSERT_FALSE(boxes->shown.empty());
        EXPECT_EQ(boxes->shown[0].caption.toStdString(), "Save Changes");
        EXPECT_EQ(boxes->shown[0].text.toStdString(), "Do You want to save current file: " + name + "?");
        EXPECT_EQ(boxes->shown[0].buttons, unsigned(mbYesNoCancel));
        EXPECT_EQ(form->Doc().FModified, !(c.answer == mrYes && !c.diskFull));
    }
    EXPECT_EQ(saveErrors.size(), 1u);
    EXPECT_FALSE(FileExists(docs.file("~$prompt.kiv.tmp")));
}

TEST_F(DocumentCommands, FailedSaveKeepsThePreviousFileAndSaysSo)
{
    recordSections();
    const std::string target = docs.file("keep.kiv");
    files->names = {target};
    ASSERT_TRUE(form->SaveAsDocument());
    const std::string before = fixture::read(target);
    form->Doc().CloseCassetteStream();
    fixture::write(cassette(), audio + fixture::entry(3, 4000, 4000)); // more audio
    form->Doc().FModified = true;
    DocumentIO::SetWriteGate([](int64_t) { return false; });
    EXPECT_FALSE(form->SaveDocument());
    DocumentIO::SetWriteGate(nullptr);
    ASSERT_EQ(saveErrors.size(), 1u);
    EXPECT_NE(saveErrors[0].find("No Lecture file was saved."), std::string::npos);
    EXPECT_EQ(fixture::read(target), before);
    EXPECT_TRUE(form->Doc().FModified);
    EXPECT_EQ(fixture::read(cassette()), audio + fixture::entry(3, 4000, 4000));

    // Export from the failed save's box: the sections as WAV files and the notes as files of
    // their own; the document stays open, as nothing of it left.
    boxes->saveError = [this](const std::string &text) {
        saveErrors.push_back(text);
        return int(secExport);
    };
    DocumentIO::SetWriteGate([](int64_t count) { return count < 4000; }); // the save fails, the export fits
    EXPECT_FALSE(form->SaveDocument());
    DocumentIO::SetWriteGate(nullptr);
    EXPECT_EQ(fixture::read(folder() + "Section_1.wav").substr(44), audio.substr(0, 1000));
    EXPECT_EQ(fixture::read(folder() + "Section_2.wav").substr(44), audio.substr(2000, 2000));
    EXPECT_TRUE(FileExists(folder() + "Strings.rtf"));
    EXPECT_NE(boxes->shown.back().text.toStdString().find("\t" + folder() + "Section_2.wav\r\n"), std::string::npos);
    EXPECT_EQ(form->Doc().CurrentKIVFile, target);
    EXPECT_EQ(form->Doc().FSectionCount, 2);
    EXPECT_TRUE(form->Doc().FModified);
    form->Doc().CloseCassetteStream();
    EXPECT_EQ(fixture::read(cassette()), audio + fixture::entry(3, 4000, 4000));

    // No room at all for an Ogg-less move either: the read-only location is refused first.
    ScopedFakeDisk disk;
    disk->readOnly.insert(docs.path());
    boxes->shown.clear();
    EXPECT_FALSE(form->SaveDocument());
    ASSERT_EQ(boxes->shown.size(), 1u);
    EXPECT_EQ(boxes->shown[0].text.toStdString(), "Unable to Save on a read-only device. Select different location.");
}

TEST_F(DocumentCommands, SaveIsRefusedWhilePlayingOrRecording)
{
    recordSections();
    for (bool playing : {true, false}) {
        (playing ? form->FPlaying : form->FRecording) = true;
        boxes->shown.clear();
        EXPECT_FALSE(form->SaveDocument());
        EXPECT_FALSE(form->SaveAsDocument());
        ASSERT_EQ(boxes->shown.size(), 2u);
        EXPECT_EQ(boxes->shown[0].text.toStdString(),
                  playing ? "Save is not possible during Playback." : "Save is not possible during Recording.");
        EXPECT_TRUE(files->proposed.empty());
        form->FPlaying = form->FRecording = false;
    }
}

TEST_F(DocumentCommands, SaveAsProposesTheCourseAndAsksBeforeOverwriting)
{
    recordSections();
    const std::string untitled = form->Doc().CurrentKIVFile;
    fixture::write(docs.file("taken.kiv"), "someone's file");
    // A course beyond ASCII is proposed as typed (file names are UTF-8).
    for (const char *course : {"Physics", "\u00DCbung \u20AC"}) {
        SCOPED_TRACE(course);
        form->Notes.edClass->setText(QString::fromUtf8(course));
        files->proposed.clear();
        files->names = {docs.file("taken.kiv")};
        boxes->answers = {mrNo};
        EXPECT_FALSE(form->SaveAsDocument());
        ASSERT_EQ(files->proposed.size(), 1u);
        EXPECT_EQ(files->proposed[0], docs.path() + "/" + course + ExtractFileName(untitled).substr(8));
        EXPECT_EQ(boxes->shown.back().text.toStdString(), "Overwrite Existing File?");
        EXPECT_EQ(boxes->shown.back().defaultButton, unsigned(mbNo));
        EXPECT_EQ(fixture::read(docs.file("taken.kiv")), "someone's file");
    }
}

// A subject typed beyond its code page and saved at once, the field never left, is told about
// before the save stores it.
TEST_F(DocumentCommands, ASaveFirstTellsWhatTheHeaderCannotStore)
{
    recordSections();
    form->Notes.edSubject->setText(QString::fromUtf8("Optik \u041B\u0435\u043A\u0446\u0438\u044F"));
    files->names = {docs.file("told.kiv")};
    boxes->shown.clear();
    boxes->answers = {mrOk};
    ASSERT_TRUE(form->SaveDocument());
    ASSERT_FALSE(boxes->shown.empty());
    EXPECT_EQ(boxes->shown[0].text.toStdString().rfind("A Lecture file cannot store these characters in the subject: ", 0), 0u);
    EXPECT_EQ(form->Notes.edSubject->text(), QStringLiteral("Optik ??????"));
}

TEST_F(DocumentCommands, RecentFilesMenuFollowsTheSavedFiles)
{
    // Files saved by earlier tests of this process may still be on the list.
    for (int i = 1; i <= RecentFiles::Count; ++i)
        form->WriteSetting("RecentKIVFile" + std::to_string(i), "");
    recordSections();
    for (const char *name : {"a.kiv", "b&c.kiv"}) {
        files->names = {docs.file(name)};
        ASSERT_TRUE(form->SaveAsDocument());
    }
    QMenu menu;
    for (int i = 0; i < 12; ++i)
        menu.addAction(QString::number(i));
    form->BuildRecentFilesMenu(&menu);
    const auto actions = menu.actions();
    ASSERT_EQ(actions.size(), 15);
    EXPECT_TRUE(actions[12]->isSeparator());
    EXPECT_EQ(actions[13]->text().toStdString(), "&1 " + docs.path() + "/b&&c.kiv");
    EXPECT_EQ(actions[14]->data().toString().toStdString(), docs.file("a.kiv"));
    form->FPlaying = true;
    form->BuildRecentFilesMenu(&menu);
    EXPECT_EQ(menu.actions().size(), 12);
    form->FPlaying = false;

    // Choosing one opens it.
    form->BuildRecentFilesMenu(&menu);
    form->RecentFileClick(menu.actions()[14]);
    EXPECT_EQ(form->Doc().CurrentKIVFile, docs.file("a.kiv"));

    // One deleted since the menu was built: nothing happens but the format settings.
    form->BuildRecentFilesMenu(&menu);
    ASSERT_EQ(menu.actions()[14]->data().toString().toStdString(), docs.file("b&c.kiv"));
    DeleteFile(docs.file("b&c.kiv"));
    form->WriteSetting("RecQuality", "0");
    boxes->shown.clear();
    form->RecentFileClick(menu.actions()[14]);
    EXPECT_EQ(form->Doc().CurrentKIVFile, docs.file("a.kiv"));
    EXPECT_TRUE(boxes->shown.empty());
    EXPECT_EQ(form->ReadSetting("RecQuality"), "3");
}

TEST(ChangeClothes, CaptionsAndGauge)
{
    TChangeClothes window;
    EXPECT_EQ(window.Caption().toStdString(), "Loading...");
    EXPECT_EQ(window.size(), QSize(229, 24));
    EXPECT_EQ(window.FCaptions->GetCount(), 20);
    window.ShowStatus(pcSaving);
    EXPECT_EQ(window.Caption().toStdString(), "Saving...");
    window.ShowStatusNumber(pcDecompressingSection, QStringLiteral("3"));
    EXPECT_EQ(window.Caption().toStdString(), "Decompressing Section #3");
    window.ShowStatusNumber(pcCopying, QStringLiteral("x"));
    EXPECT_EQ(window.Caption().toStdString(), "Copying...");
    window.ShowStatusNumber(pcExportingFile, QStringLiteral("a %1 b"));
    EXPECT_EQ(window.Caption().toStdString(), "Exporting a %1 b");
    window.Gauge->MaxValue = 200;
    window.Gauge->SetProgress(50);
    EXPECT_EQ(window.Gauge->PercentDone(), 25);
    window.Gauge->MaxValue = 0;
    EXPECT_EQ(window.Gauge->PercentDone(), 0);
}

namespace {

// Another session of the program (a process with its own settings and working folder): it opens
// the lecture file QUORVEL_CHILD_FILE, types the course "Chemistry" and saves it.
void SavesTheLectureFileToo()
{
    ScopedScriptedDialogs boxes;
    TempDir work;
    const std::string file = qEnvironmentVariable("QUORVEL_CHILD_FILE").toStdString();
    TKIVForm form;
    OpenInTestFolders(form, ExtractFilePath(file), work.path());
    form.OpenCassetteOrNew(file);
    ASSERT_EQ(form.Doc().CurrentKIVFile, file);
    form.Notes.edClass->setText(QStringLiteral("Chemistry"));
    form.Doc().FModified = true;
    EXPECT_TRUE(form.SaveDocument());
    EXPECT_TRUE(boxes->shown.empty());
    form.Doc().CloseCassetteStream();
}
[[maybe_unused]] const bool otherSessionRegistered = RegisterChildProcess("SavesTheLectureFileToo", SavesTheLectureFileToo);

// The file at path is the same inode as before, with the same size and modification time.
void ExpectSameInodeSizeAndModificationTime(const std::string &path, const struct stat &before)
{
    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    ASSERT_EQ(after.st_ino, before.st_ino);
    ASSERT_EQ(after.st_size, before.st_size);
    ASSERT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    ASSERT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
}

} // namespace

// This session has a lecture file open when another session (a second process) saves it, or a
// program writes it again in place (also one that puts its size and modification time back, as
// touch -r and cp -p do); this session's next save asks before replacing it. Cancel
// keeps the file as the other one left it, Yes replaces it, No saves under another name.
TEST_F(DocumentCommands, ASaveOverAFileChangedSinceItWasOpenedAsksFirst)
{
    recordSections();
    const std::string lecture = docs.file("lecture.kiv");
    files->names = {lecture};
    ASSERT_TRUE(form->SaveAsDocument());
    const struct {
        const char *change;
        int answer;
    } cases[] = {{"other session", mrCancel}, {"other session", mrYes},   {"times put back", mrCancel},
                 {"cp -p", mrCancel},         {"written in place", mrCancel}, {"other session", mrNo}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.change << ", answer " << c.answer);
        if (std::string(c.change) == "written in place") {
            fixture::write(lecture, fixture::read(lecture)); // the same bytes, a new modification time
        } else if (std::string(c.change) == "times put back" || std::string(c.change) == "cp -p") {
            // One byte changed in place, the size and the modification time as this session's own
            // save left them.
            struct stat before {};
            ASSERT_EQ(::stat(lecture.c_str(), &before), 0);
            WaitForTheFileClockAfter(before.st_ctim);
            std::string changed = fixture::read(lecture);
            // Each such change flips a byte of its own: flipping the one the row before flipped
            // would give back the bytes this session saved, which is no change at all.
            changed[changed.size() / 2 + (std::string(c.change) == "cp -p" ? 1 : 0)] ^= 0x20;
            if (std::string(c.change) == "cp -p") {
                const std::string copy = docs.file("copy.kiv");
                fixture::write(copy, changed);
                const struct timespec times[2] = {before.st_atim, before.st_mtim};
                ASSERT_EQ(::utimensat(AT_FDCWD, copy.c_str(), times, 0), 0);
                ASSERT_EQ(QProcess::execute("cp", {"-p", QString::fromStdString(copy), QString::fromStdString(lecture)}), 0);
                std::filesystem::remove(copy);
            } else {
                fixture::write(lecture, changed);
                const struct timespec times[2] = {before.st_atim, before.st_mtim};
                ASSERT_EQ(::utimensat(AT_FDCWD, lecture.c_str(), times, 0), 0);
            }
            ASSERT_NO_FATAL_FAILURE(ExpectSameInodeSizeAndModificationTime(lecture, before));
        } else {
            QProcess other;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("QUORVEL_CHILD_FILE", QString::fromStdString(lecture));
            other.setProcessEnvironment(env);
            other.setProcessChannelMode(QProcess::ForwardedChannels);
            other.start(QCoreApplication::applicationFilePath(), {ChildProcessArgument("SavesTheLectureFileToo")});
            ASSERT_TRUE(other.waitForFinished(120000));
            ASSERT_EQ(other.exitCode(), 0);
        }
        const std::string theirs = fixture::read(lecture);
        form->Notes.edClass->setText(QStringLiteral("Biology"));
        form->Doc().FModified = true;
        boxes->shown.clear();
        boxes->answers = {c.answer};
        files->names = {docs.file("mine.kiv")};
        form->Save1Click();
        ASSERT_EQ(boxes->shown.size(), 1u);
        EXPECT_EQ(boxes->shown[0].text.toStdString(),
                  lecture + " was changed by another program since it was opened. Replace it?\r\n"
                            "Yes replaces it with this document; No saves this document under another name; "
                            "Cancel saves nothing.");
        EXPECT_EQ(boxes->shown[0].defaultButton, unsigned(mbNo));
        if (c.answer == mrYes) {
            EXPECT_NE(fixture::read(lecture).find("Biology"), std::string::npos);
            EXPECT_FALSE(form->Doc().FModified);
            // The file is this session's own again: the next save asks nothing.
            form->Doc().FModified = true;
            boxes->shown.clear();
            form->Save1Click();
            EXPECT_TRUE(boxes->shown.empty());
        } else {
            EXPECT_EQ(fixture::read(lecture), theirs);
        }
        EXPECT_EQ(c.answer == mrCancel, form->Doc().FModified);
        if (c.answer == mrNo) {
            EXPECT_EQ(form->Doc().CurrentKIVFile, docs.file("mine.kiv"));
            EXPECT_NE(fixture::read(docs.file("mine.kiv")).find("Biology"), std::string::npos);
        } else {
            EXPECT_EQ(form->Doc().CurrentKIVFile, lecture);
        }
        if (std::string(c.change) == "other session") {
            EXPECT_NE(theirs.find("Chemistry"), std::string::npos);
        }
    }
}

// What changes only a lecture file's status moves its status change time and nothing else: a
// chmod, a new hard link, an extended attribute (as backup tools and indexers write). Its bytes
// are what this session opened or saved, so the save replaces it without asking.
TEST_F(DocumentCommands, ASaveOverAFileWhoseStatusAloneChangedAsksNothing)
{
    recordSections();
    const std::string lecture = docs.file("lecture.kiv");
    files->names = {lecture};
    ASSERT_TRUE(form->SaveAsDocument());
    const std::string link = docs.file("second name.kiv");
    const struct {
        const char *change;
        std::function<int()> make;
    } cases[] = {
        {"chmod", [&] { return ::chmod(lecture.c_str(), 0640); }},
        {"a new hard link", [&] { return ::link(lecture.c_str(), link.c_str()); }},
        {"an extended attribute",
         [&] { return ::setxattr(lecture.c_str(), "user.backup.done", "2026-12-14", 10, 0); }},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.change);
        struct stat before {};
        ASSERT_EQ(::stat(lecture.c_str(), &before), 0);
        WaitForTheFileClockAfter(before.st_ctim);
        const int made = c.make();
        if (made != 0 && std::string(c.change) == "an extended attribute" && (errno == ENOTSUP || errno == EPERM))
            GTEST_SKIP() << "no user extended attributes on this file system";
        ASSERT_EQ(made, 0) << std::strerror(errno);
        ASSERT_NO_FATAL_FAILURE(ExpectSameInodeSizeAndModificationTime(lecture, before));
        struct stat after {};
        ASSERT_EQ(::stat(lecture.c_str(), &after), 0);
        ASSERT_NE(std::pair(after.st_ctim.tv_sec, after.st_ctim.tv_nsec), std::pair(before.st_ctim.tv_sec, before.st_ctim.tv_nsec));
        const QString course = QStringLiteral("Course %1").arg(++n);
        form->Notes.edClass->setText(course);
        form->Doc().FModified = true;
        boxes->shown.clear();
        form->Save1Click();
        EXPECT_TRUE(boxes->shown.empty()) << (boxes->shown.empty() ? "" : boxes->shown[0].text.toStdString());
        EXPECT_FALSE(form->Doc().FModified);
        EXPECT_EQ(form->Doc().CurrentKIVFile, lecture);
        EXPECT_NE(fixture::read(lecture).find(course.toStdString()), std::string::npos);
    }
    std::filesystem::remove(link);
}

TEST_F(DocumentCommands, OggDocumentOpensIntoSectionFiles)
{
    const uint32_t word = MakeOggFormatWord(4, 22050);
    const std::string s1 = "OggS" + fixture::audio(600, 1), s2 = "OggS" + fixture::audio(200, 2);
    const std::string footer = fixture::header(word) + fixture::entry(1, 0, 604) + fixture::entry(2, 604, 808, "1%x|2%y|1%Two");
    const std::string path = docs.file("ogg.kiv");
    fixture::write(path, fixture::lecture(s1 + s2 + footer, "", "", ""));
    files->names = {path};
    form->Open2Click();
    ASSERT_EQ(form->Doc().CurrentKIVFile, path);
    EXPECT_TRUE(form->Doc().CassTypeIsVorbis());
    EXPECT_EQ(form->Doc().FSectionCount, 2);
    EXPECT_EQ(form->Doc().FMessageNumber, 1);
    EXPECT_EQ(form->Doc().FOggQuality, 4);
    EXPECT_EQ(form->Doc().FSampleRate, 22050);
    EXPECT_EQ(form->Doc().GetMessageStart(), 0);
    EXPECT_EQ(form->Doc().GetMessageEnd(), 604);
    EXPECT_EQ(fixture::read(WorkingFiles::SectionFile(folder(), 2)), s2);
    // Section files that do not decode have no length rather than a guessed one.
    EXPECT_EQ(form->Doc().MessageDuration(), 0);
    EXPECT_EQ(Panel().PlayButtonState, sbsEnabled);
    EXPECT_EQ(Panel().RecButtonState, sbsEnabled);
    EXPECT_EQ(Panel().NextSectionState, sbsEnabled);
    EXPECT_EQ(Panel().MoreButtonState, sbsEnabled);
    // Saved again, the audio part and its directory are the same bytes; the text parts now hold
    // the (empty) notes of the window.
    form->Doc().FModified = true;
    ASSERT_TRUE(form->SaveDocument());
    const std::string saved = fixture::read(path);
    EXPECT_EQ(saved.substr(0, s1.size() + s2.size() + footer.size()), s1 + s2 + footer);
    EXPECT_EQ(saved.substr(s1.size() + s2.size() + footer.size(), 2), "\r\n");
}

// A compressed section whose file cannot be measured (unreadable, or not audio) has no length for
// the editor's ruler: the editor does not open, a box names the file, and the section is kept.
TEST_F(DocumentCommands, AnUnmeasurableCompressedSectionOpensNoEditor)
{
    const uint32_t word = MakeOggFormatWord(4, 22050);
    const std::string s1 = "OggS" + fixture::audio(600, 1);
    const std::string path = docs.file("ogg.kiv");
    fixture::write(path, fixture::lecture(s1 + fixture::header(word) + fixture::entry(1, 0, 604), "", "", ""));
    files->names = {path};
    form->Open2Click();
    ASSERT_TRUE(form->Doc().CassTypeIsVorbis());
    ASSERT_EQ(form->Doc().GetMessageEnd(), 604);
    boxes->shown.clear();
    // Should an editor open, it is closed again (shown first: one that closed as it opened is
    // hidden and would wait for ever).
    bool opened = false;
    QTimer::singleShot(500, form.get(), [this, &opened] {
        if (TAudioEditForm *editor = form->FAudioEditForm) {
            opened = true;
            editor->show();
            editor->done(QDialog::Rejected);
        }
    });
    form->AudioEditor1Click();
    EXPECT_FALSE(opened);
    const std::string section = WorkingFiles::SectionFile(folder(), 1);
    ASSERT_EQ(boxes->shown.size(), 1u);
    EXPECT_EQ(boxes->shown[0].caption.toStdString(), "Cannot edit Section!");
    EXPECT_NE(boxes->shown[0].text.toStdString().find(section), std::string::npos) << boxes->shown[0].text.toStdString();
    EXPECT_NE(boxes->shown[0].text.toStdString().find("The audio editor was not opened."), std::string::npos);
    EXPECT_EQ(fixture::read(section), s1);
    EXPECT_EQ(form->Doc().GetMessageEnd(), 604);
    EXPECT_FALSE(form->Doc().FModified);
}

TEST_F(DocumentCommands, NewOggDocumentHasAnOggFooter)
{
    form->Settings.FNewFileTypeOgg = true;
    form->Settings.FNewOggQuality = 6;
    form->WriteSetting("NewFileType", "OGG");
    form->Doc().FModified = false;
    form->New1Click();
    EXPECT_TRUE(form->Doc().CassTypeIsVorbis());
    EXPECT_EQ(fixture::read(WorkingFiles::Footer(folder())), fixture::header(MakeOggFormatWord(6, 44100)));
    EXPECT_EQ(form->View.FMessageCaption, "0/0");
    EXPECT_EQ(Panel().RecButtonState, sbsEnabled);
    form->WriteSetting("NewFileType", "PCM");
}

TEST_F(DocumentCommands, CancelledNewReopensThePreviousFile)
{
    recordSections();
    const std::string saved = docs.file("prev.kiv");
    files->names = {saved};
    ASSERT_TRUE(form->SaveAsDocument());
    boxes->newDocument = [] { return false; };
    form->New1Click();
    EXPECT_EQ(form->Doc().CurrentKIVFile, saved);
    EXPECT_EQ(form->Doc().FSectionCount, 2);
    boxes->newDocument = [] { return true; };
    form->New1Click();
    EXPECT_NE(form->Doc().CurrentKIVFile, saved);
    EXPECT_EQ(form->Doc().FSectionCount, 0);
}

TEST_F(DocumentCommands, SaveAsCarriesTheWorkingFilesToTheDocumentFolder)
{
    recordSections();
    form->Settings.FTempFolderSelection = tfmCurrent;
    TempDir other;
    files->names = {other.file("moved.kiv")};
    ASSERT_TRUE(form->SaveAsDocument());
    const std::string moved = other.path() + "/";
    EXPECT_EQ(form->Doc().FTempFolder, moved);
    EXPECT_EQ(fixture::read(WorkingFiles::Cassette(moved)), audio);
    EXPECT_FALSE(FileExists(cassette()));
    // The stream stays closed after a save; whoever needs it next opens the moved cassette.
    EXPECT_EQ(form->Doc().GetFTmpCassetteFileName(), WorkingFiles::Cassette(moved));
    EXPECT_EQ(form->Doc().FTmpFooterFileName, WorkingFiles::Footer(moved));
}

// What the panel offers after a document is set up: an empty one only records; one with
// sections plays and moves between them; one whose sections were all deleted still plays.
TEST_F(DocumentCommands, PanelButtonsFollowTheDocument)
{
    EXPECT_EQ(Panel().PlayButtonState, sbsDisabled);
    EXPECT_EQ(Panel().RecButtonState, sbsEnabled);
    EXPECT_EQ(Panel().RewButtonState, sbsDisabled);
    EXPECT_EQ(Panel().NextSectionState, sbsDisabled);
    EXPECT_EQ(Panel().ExitButtonState, sbsEnabled);

    recordSections();
    EXPECT_EQ(Panel().PlayButtonState, sbsEnabled);
    EXPECT_EQ(Panel().RecButtonState, sbsEnabled);
    EXPECT_EQ(Panel().PauseButtonState, sbsDisabled);
    EXPECT_EQ(Panel().StopButtonState, sbsDisabled);
    EXPECT_EQ(Panel().ForwButtonState, sbsEnabled);
    EXPECT_EQ(Panel().NextSectionState, sbsEnabled);
    EXPECT_EQ(Panel().PrevSectionState, sbsDisabled);

    form->Doc().CloseCassetteStream();
    fixture::write(cassette(), fixture::audio(100) + fixture::header(fixture::pcmWord()) +
                                   fixture::entry(DELETED_SECTION, 0, 100));
    ASSERT_TRUE(form->ReadCassetteFooter());
    EXPECT_EQ(form->Doc().FSectionCount, 0);
    EXPECT_EQ(form->View.FMessageCaption, "0/0");
    EXPECT_EQ(Panel().PlayButtonState, sbsEnabled);
    EXPECT_EQ(Panel().RecButtonState, sbsEnabled);
    EXPECT_EQ(Panel().ForwButtonState, sbsDisabled);
    EXPECT_EQ(Panel().NextSectionState, sbsDisabled);
}

// The reduced forms the e-mail commands send open as the layout says: text only as a document
// without sections of the same kind, audio only with empty header fields and today's date.
TEST_F(DocumentCommands, ReducedFilesOpenAsTheirLayoutSays)
{
    const std::string textOnly = docs.file("text.kiv");
    fixture::write(textOnly, fixture::lecture(fixture::header(MakePcmFormatWord(2, 16, 22050)),
                                              "Physics\r\n39146\r\nOptics\r\nDr. Who\r\n", "", ""));
    files->names = {textOnly};
    form->Open2Click();
    ASSERT_EQ(form->Doc().CurrentKIVFile, textOnly);
    EXPECT_FALSE(form->Doc().CassTypeIsVorbis());
    EXPECT_EQ(form->Doc().FSectionCount, 0);
    EXPECT_EQ(form->Doc().FSampleRate, 22050);
    EXPECT_EQ(form->Notes.edClass->text().toStdString(), "Physics");
    EXPECT_EQ(form->Notes.FLectureDate, 39146);
    EXPECT_EQ(Panel().PlayButtonState, sbsDisabled);

    const std::string audioOnly = docs.file("audio.kiv");
    const std::string audioPart = fixture::audio(1000) + fixture::header(fixture::pcmWord()) + fixture::entry(1, 0, 1000);
    const uint32_t n = static_cast<uint32_t>(audioPart.size());
    fixture::write(audioOnly, audioPart + fixture::trailer(n, n, n));
    files->names = {audioOnly};
    form->Open2Click();
    ASSERT_EQ(form->Doc().CurrentKIVFile, audioOnly);
    EXPECT_EQ(form->Doc().FSectionCount, 1);
    EXPECT_TRUE(form->Notes.edClass->text().isEmpty());
    EXPECT_TRUE(form->Notes.edProfessor->text().isEmpty());
    EXPECT_EQ(form->Notes.FLectureDate, static_cast<int32_t>(Date()));
    EXPECT_TRUE(form->IsTextEmpty());
}

TEST(SaveErrorForm, ShowsTheMessageAsALabelAndAnswersWithItsButtons)
{
    TSaveErrorForm dialog;
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Error saving file!");
    dialog.SetMessage("Export Lecture file into\r\nOGG && RTF files");
    EXPECT_EQ(dialog.labMsg->text().toStdString(), "Export Lecture file into\nOGG & RTF files");
    EXPECT_EQ(dialog.btnClose->text().toStdString(), "Close");
    EXPECT_TRUE(dialog.btnClose->isDefault());
    dialog.btnExport->click();
    EXPECT_EQ(dialog.result(), TSaveErrorForm::mrExport);
    dialog.reject();
    EXPECT_EQ(dialog.result(), TSaveErrorForm::mrClose);
    std::vector<std::string> opened;
    Shell::SetOpener([&](const std::string &target) {
        opened.push_back(target);
        return true;
    });
    TempDir program;
    QDir().mkpath(QString::fromStdString(program.file("Help")));
    fixture::write(program.file("Help/index.html"), "<html></html>");
    dialog.HelpFolder = program.path() + "/";
    QKeyEvent f1(QEvent::KeyRelease, Qt::Key_F1, Qt::NoModifier);
    QCoreApplication::sendEvent(&dialog, &f1);
    Shell::SetOpener(nullptr);
    EXPECT_EQ(opened, (std::vector<std::string>{program.file("Help/index.html")}));
}

// With the system working folder, Save As keeps the working files where they are, and opening
// another document replaces them.
TEST_F(DocumentCommands, SystemWorkingFolderStaysAcrossSaveAsAndOpen)
{
    TempDir sys;
    // The system choice is the user's private folder in the cache folder.
    const QByteArray previousCache = qgetenv("XDG_CACHE_HOME");
    qputenv("XDG_CACHE_HOME", QByteArray::fromStdString(sys.path()));
    const std::string sysFolder = sys.path() + "/Quorvel/";
    form->Settings.FTempFolderSelection = tfmSystem;
    form->Settings.FMoveTempFiles = true;
    form->SetTempFolder(docs.path());
    ASSERT_EQ(form->Doc().FTempFolder, sysFolder);
    EXPECT_TRUE(FileExists(WorkingFiles::Cassette(sysFolder)));

    form->Doc().CloseCassetteStream();
    const std::string audioA = fixture::audio(800) + fixture::header(fixture::pcmWord()) + fixture::entry(1, 0, 800);
    fixture::write(WorkingFiles::Cassette(sysFolder), audioA);
    form->Doc().FCassType = ctPCM;
    ASSERT_TRUE(form->ReadCassetteFooter());
    files->names = {docs.file("a.kiv")};
    ASSERT_TRUE(form->SaveAsDocument());
    EXPECT_EQ(form->Doc().FTempFolder, sysFolder);
    EXPECT_EQ(fixture::read(WorkingFiles::Cassette(sysFolder)), audioA);

    const std::string audioB = fixture::audio(500, 2) + fixture::header(fixture::pcmWord()) + fixture::entry(1, 0, 500);
    fixture::write(docs.file("b.kiv"), fixture::lecture(audioB, "", "", ""));
    fixture::write(WorkingFiles::SectionFile(sysFolder, 3), "left over");
    files->names = {docs.file("b.kiv")};
    form->Open2Click();
    EXPECT_EQ(form->Doc().CurrentKIVFile, docs.file("b.kiv"));
    EXPECT_EQ(form->Doc().FTempFolder, sysFolder);
    form->Doc().CloseCassetteStream();
    EXPECT_EQ(fixture::read(WorkingFiles::Cassette(sysFolder)), audioB);
    EXPECT_FALSE(FileExists(WorkingFiles::SectionFile(sysFolder, 3)));
    EXPECT_EQ(fixture::read(docs.file("a.kiv")).substr(0, audioA.size()), audioA);
    qputenv("XDG_CACHE_HOME", previousCache);
}

// The export a failed save offers writes into the working folder, which may be the person's own
// lecture folder: a file already under one of its names is replaced only when the person says
// so (No by default), and No exports nothing.
TEST_F(DocumentCommands, ExportOfTheWorkingFilesAsksBeforeReplacingAFile)
{
    recordSections();
    files->names = {docs.file("keep.kiv")};
    ASSERT_TRUE(form->SaveAsDocument());
    boxes->saveError = [](const std::string &) { return int(secExport); };
    const std::string mine = "the person's own file";
    for (const int answer : {mrNo, mrYes}) {
        SCOPED_TRACE(answer == mrYes ? "Yes" : "No");
        std::filesystem::remove(folder() + "Section_1.wav");
        for (const char *name : {"Section_2.wav", "Strings.rtf"})
            fixture::write(folder() + name, mine);
        form->Doc().FModified = true;
        boxes->shown.clear();
        boxes->answers = {answer};
        DocumentIO::SetWriteGate([](int64_t count) { return count < 4000; }); // the save fails, the export fits
        EXPECT_FALSE(form->SaveDocument());
        DocumentIO::SetWriteGate(nullptr);
        ASSERT_FALSE(boxes->shown.empty());
        EXPECT_EQ(boxes->shown[0].text.toStdString(), "Overwrite Existing Files:\r\n  " + folder() + "Section_2.wav,\r\n  " +
                                                          folder() + "Strings.rtf?\r\n");
        EXPECT_EQ(boxes->shown[0].defaultButton, unsigned(mbNo));
        if (answer == mrNo) {
            EXPECT_EQ(boxes->shown.size(), 1u);
            EXPECT_EQ(fixture::read(folder() + "Section_2.wav"), mine);
            EXPECT_EQ(fixture::read(folder() + "Strings.rtf"), mine);
            EXPECT_FALSE(FileExists(folder() + "Section_1.wav"));
        } else {
            EXPECT_EQ(fixture::read(folder() + "Section_2.wav").substr(44), audio.substr(2000, 2000));
            EXPECT_NE(fixture::read(folder() + "Strings.rtf"), mine);
            EXPECT_TRUE(FileExists(folder() + "Section_1.wav"));
        }
        EXPECT_TRUE(form->Doc().FModified);
    }
}

// An Ogg document whose sections do not fit the disk: nothing is written, the box says so, and
// its Export leaves every section and note as a file of its own before the document closes.
TEST_F(DocumentCommands, OggSaveWithoutRoomOffersTheExport)
{
    const uint32_t word = MakeOggFormatWord(4, 22050);
    const std::string s1 = "OggS" + fixture::audio(600, 1), s2 = "OggS" + fixture::audio(200, 2);
    const std::string footer = fixture::header(word) + fixture::entry(1, 0, 604) + fixture::entry(2, 604, 808);
    const std::string path = docs.file("ogg.kiv");
    const std::string stored = fixture::lecture(s1 + s2 + footer, "Physics\r\n39146\r\nOptics\r\nDr. Who\r\n", "", "");
    fixture::write(path, stored);
    files->names = {path};
    form->Open2Click();
    ASSERT_EQ(form->Doc().FSectionCount, 2);

    ScopedFakeDisk disk;
    disk->freeBytes = 300; // section 1 does not fit
    boxes->saveError = [this](const std::string &text) {
        saveErrors.push_back(text);
        return int(secExport);
    };
    form->Doc().FModified = true;
    boxes->shown.clear();
    EXPECT_FALSE(form->SaveDocument());
    EXPECT_EQ(fixture::read(path), stored);
    ASSERT_EQ(saveErrors.size(), 1u);
    EXPECT_EQ(saveErrors[0],
              "Low disk free space on drive: " + docs.path() + "/.\r\n" +
                  "Not enough free space for " + path + ".\r\n" + "There is not enough free space in " + docs.path() +
                  "/: 300 bytes free, 604 bytes needed. The system says: No space left on device.\r\n" +
                  "No Lecture file was saved. You can close this dialog and try to save it on different drive.\r\n" +
                  "If there isn't enough free space on any drive available, You may Export Lecture file into\r\n" +
                  "OGG && RTF files to prevent loss of changes. File will be exported in:\r\n" + "\t\t" + folder() +
                  "\r\n" +
                  "Note that Current file will be closed on Export. Note also that Export option is irreversible.\r\n");
    EXPECT_EQ(fixture::read(folder() + "Section_1.ogg"), s1);
    EXPECT_EQ(fixture::read(folder() + "Section_2.ogg"), s2);
    EXPECT_EQ(fixture::read(folder() + "Strings.rtf").substr(0, 9), "Physics\r\n");
    ASSERT_FALSE(boxes->shown.empty());
    EXPECT_EQ(boxes->shown.back().text.toStdString().rfind("Lecture file exported to:\r\n\t" + folder() + "Section_1.ogg\r\n", 0), 0u);
    // The document is closed: a new one stands in its place.
    EXPECT_NE(form->Doc().CurrentKIVFile, path);
    EXPECT_EQ(form->Doc().FSectionCount, 0);
    EXPECT_TRUE(FileExists(folder() + "Section_1.ogg"));
}

// A compressed document whose first section's working file vanished while it was open: the
// save fails, its box names the file and the system's reason, and the lecture file stays whole.
TEST_F(DocumentCommands, AnOggSaveWhoseSectionFileIsGoneKeepsTheFileAndSaysWhy)
{
    const uint32_t word = MakeOggFormatWord(4, 22050);
    const std::string s1 = "OggS" + fixture::audio(600, 1), s2 = "OggS" + fixture::audio(200, 2);
    const std::string footer = fixture::header(word) + fixture::entry(1, 0, 604) + fixture::entry(2, 604, 808);
    const std::string path = docs.file("ogg.kiv");
    const std::string stored = fixture::lecture(s1 + s2 + footer, "Physics\r\n39146\r\nOptics\r\nDr. Who\r\n", "", "");
    fixture::write(path, stored);
    files->names = {path};
    form->Open2Click();
    ASSERT_EQ(form->Doc().FSectionCount, 2);

    const std::string gone = form->Doc().SectionTempFileName(1);
    ASSERT_TRUE(DeleteFile(gone));
    form->Doc().FModified = true;
    EXPECT_FALSE(form->SaveDocument());
    EXPECT_TRUE(fixture::read(path) == stored) << "the lecture file changed";
    ASSERT_EQ(saveErrors.size(), 1u);
    EXPECT_NE(saveErrors[0].find(gone), std::string::npos) << saveErrors[0];
    EXPECT_NE(saveErrors[0].find("No such file or directory"), std::string::npos) << saveErrors[0];
    EXPECT_NE(saveErrors[0].find("No Lecture file was saved."), std::string::npos) << saveErrors[0];
    EXPECT_TRUE(form->Doc().FModified);
    EXPECT_EQ(fixture::read(form->Doc().SectionTempFileName(2)), s2);
}

// The window may run its timers while the save waits for the disk, but a handed-over document
// waits until the save has ended, and the window is busy all the while.
TEST_F(DocumentCommands, NoOtherDocumentOpensInsideASave)
{
    recordSections();
    const std::string other = docs.file("other.kiv");
    fixture::write(other, fixture::lecture(fixture::audio(400, 3) + fixture::header(fixture::pcmWord()) +
                                               fixture::entry(1, 0, 400),
                                           "", "", ""));
    bool timerRan = false, ranInside = false, busyInside = true;
    QTimer::singleShot(0, [&] { timerRan = true; });
    QCoreApplication::postEvent(form.get(), new TKIVMessage(WM_OPENHANDEDOVERFILE, other));
    const auto previous = DocumentIO::SetWriteGate([&](int64_t) {
        ranInside = ranInside || form->Doc().CurrentKIVFile == other;
        busyInside = busyInside && form->Doc().FBusy;
        return true;
    });
    const std::string saved = docs.file("saved.kiv");
    EXPECT_TRUE(form->SaveCassette(saved, smFull));
    DocumentIO::SetWriteGate(previous);
    EXPECT_FALSE(ranInside) << "something ran inside the save";
    EXPECT_TRUE(busyInside);
    EXPECT_FALSE(form->Doc().FBusy);

    // Afterwards all of it runs.
    QElapsedTimer t;
    t.start();
    while ((!timerRan || form->Doc().CurrentKIVFile != other) && t.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_TRUE(timerRan);
    EXPECT_EQ(form->Doc().CurrentKIVFile, other);
}

// A document handed over while the window is busy is opened once the window is free again.
TEST_F(DocumentCommands, AHandedOverDocumentWaitsWhileTheWindowIsBusy)
{
    const std::string other = docs.file("other.kiv");
    fixture::write(other, fixture::lecture(fixture::audio(400, 3) + fixture::header(fixture::pcmWord()) +
                                               fixture::entry(1, 0, 400),
                                           "", "", ""));
    const std::string before = form->Doc().CurrentKIVFile;
    form->Doc().FBusy = true;
    form->WMOpenHandedOverFile(other);
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(form->Doc().CurrentKIVFile, before);
    form->Doc().FBusy = false;
    QElapsedTimer t;
    t.start();
    while (form->Doc().CurrentKIVFile != other && t.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(form->Doc().CurrentKIVFile, other);
}

// The working folder on the same nearly full disk: the audio moves into the lecture file. That
// is a save: the notice says so, and Save and Save As report success without renaming the new
// empty document after the saved file.
TEST_F(DocumentCommands, ASaveThatMovedTheAudioReportsSuccess)
{
    for (bool saveAs : {false, true}) {
        SCOPED_TRACE(saveAs);
        recordSections();
        const std::string name = docs.file(saveAs ? "as.kiv" : "plain.kiv");
        if (!saveAs) {
            // A file this session never opened nor saved: replacing it is confirmed first.
            fixture::write(name, "old");
            form->SetCurrentKIVFile(name);
            boxes->answers = {mrYes};
        } else {
            files->names = {name};
        }
        ScopedFakeDisk disk;
        disk->freeBytes = 100;
        boxes->shown.clear();
        EXPECT_TRUE(saveAs ? form->SaveAsDocument() : form->SaveDocument());
        ASSERT_EQ(boxes->shown.size(), saveAs ? 1u : 2u);
        EXPECT_NE(boxes->shown.back().text.toStdString().find("Lecture file is saved"), std::string::npos);
        EXPECT_EQ(fixture::read(name).substr(0, audio.size()), audio);
        EXPECT_NE(form->Doc().CurrentKIVFile, name) << "the document was closed; the new one keeps its own name";
        EXPECT_FALSE(FileExists(form->Doc().CurrentKIVFile));
        EXPECT_FALSE(form->Doc().FModified);
    }
}

// Save on a document its user may not write: nothing is replaced, the box offers Save As, and
// the changes go to the file chosen there.
TEST_F(DocumentCommands, SaveRefusesAReadOnlyDocumentAndOffersSaveAs)
{
    recordSections();
    const std::string name = docs.file("read only.kiv"), other = docs.file("copy.kiv");
    fixture::write(name, "old");
    ASSERT_EQ(::chmod(name.c_str(), 0444), 0);
    form->SetCurrentKIVFile(name);
    form->Doc().SetModified(true);
    for (const bool saveAs : {false, true}) {
        SCOPED_TRACE(saveAs);
        boxes->shown.clear();
        boxes->answers = {saveAs ? mrYes : mrNo};
        files->names = {other};
        EXPECT_EQ(form->SaveDocument(), saveAs);
        ASSERT_FALSE(boxes->shown.empty());
        EXPECT_NE(boxes->shown[0].text.toStdString().find(name + " is read-only"), std::string::npos);
        EXPECT_EQ(fixture::read(name), "old");
        struct stat st {};
        ASSERT_EQ(::stat(name.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0444u);
    }
    EXPECT_EQ(form->Doc().CurrentKIVFile, other);
    EXPECT_FALSE(form->Doc().FModified);
    EXPECT_EQ(fixture::read(other).substr(0, audio.size()), audio);
}

// A new compressed document on the virtual card: a recording becomes a section that plays, and
// after a save and a new open it is still there with its length.
TEST_F(DocumentCommands, OggRecordingPlaysAndSurvivesSaveAndOpen)
{
    auto &card = VirtualSoundCard::Instance();
    card.Reset();
    form->Settings.FNewFileTypeOgg = true;
    form->Settings.FNewOggQuality = 3;
    form->WriteSetting("NewFileType", "OGG");
    form->Doc().FModified = false;
    form->New1Click();
    ASSERT_TRUE(form->Doc().CassTypeIsVorbis());
    form->recButtonClick();
    ASSERT_TRUE(form->FRecording);
    card.RunFor(3000);
    form->stopButtonClick();
    ASSERT_FALSE(form->FRecording);
    EXPECT_TRUE(boxes->shown.empty());
    EXPECT_EQ(form->Doc().FSectionCount, 1);
    EXPECT_EQ(form->Doc().MessageDuration(), 3);
    EXPECT_EQ(Panel().PlayButtonState, sbsEnabled);

    card.Output.clear();
    form->Doc().SetCurrentPos(0);
    form->playButtonClick();
    ASSERT_TRUE(form->FPlaying);
    card.RunFor(4000);
    Audio::DeliverPending();
    EXPECT_FALSE(form->FPlaying);
    EXPECT_EQ(static_cast<int64_t>(card.Output.size()), int64_t(3) * form->Doc().OneSecondBytes());

    const std::string saved = docs.file("ogg lecture.kiv");
    files->names = {saved};
    ASSERT_TRUE(form->SaveAsDocument());
    form->Doc().FModified = false;
    form->WriteSetting("NewFileType", "PCM");
    form->Settings.FNewFileTypeOgg = false;
    form->New1Click();
    ASSERT_FALSE(form->Doc().CassTypeIsVorbis());
    files->names = {saved};
    form->Open2Click();
    ASSERT_EQ(form->Doc().CurrentKIVFile, saved);
    EXPECT_TRUE(form->Doc().CassTypeIsVorbis());
    EXPECT_EQ(form->Doc().FSectionCount, 1);
    EXPECT_EQ(form->Doc().MessageDuration(), 3);
    form->Doc().CloseCassetteStream();
    TMvOggVorbis reader;
    ASSERT_TRUE(reader.PrepareDecode(WorkingFiles::SectionFile(folder(), 1)));
    EXPECT_EQ(reader.TotalInPCMSamples(), int64_t(3) * form->Doc().FSampleRate);
    reader.FinishDecode();
    card.Reset();
}

// An insert recording into a compressed document, started and stopped with the transport
// buttons: the cut and the join of the section show their progress window, which goes when the
// join is done.
TEST_F(DocumentCommands, OggInsertFromTheButtonsShowsItsProgressWindow)
{
    struct ShownWindows : QObject {
        std::vector<QString> captions;
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (event->type() == QEvent::Show)
                if (auto *window = dynamic_cast<TChangeClothes *>(watched))
                    captions.push_back(window->Caption());
            return false;
        }
    } shown;
    auto &card = VirtualSoundCard::Instance();
    card.Reset();
    form->Settings.FNewFileTypeOgg = true;
    form->WriteSetting("NewFileType", "OGG");
    form->Doc().FModified = false;
    form->New1Click();
    ASSERT_TRUE(form->Doc().CassTypeIsVorbis());
    form->recButtonClick();
    card.RunFor(3000);
    form->stopButtonClick();
    ASSERT_EQ(form->Doc().FSectionCount, 1);
    const int64_t before = FileSizeOf(WorkingFiles::SectionFile(folder(), 1));

    form->Doc().SetCurrentPos(form->Doc().GetMessageEnd() / 2);
    form->TheTransport().InsertRecording = true;
    qApp->installEventFilter(&shown);
    form->recButtonClick();
    ASSERT_TRUE(form->FRecording);
    card.RunFor(1000);
    form->stopButtonClick();
    qApp->removeEventFilter(&shown);
    ASSERT_FALSE(form->FRecording);
    EXPECT_EQ(form->Doc().FSectionCount, 1);
    EXPECT_GT(FileSizeOf(WorkingFiles::SectionFile(folder(), 1)), before);
    EXPECT_EQ(shown.captions, (std::vector<QString>{"Splitting Section #1", "Inserting..."}));
    EXPECT_EQ(form->Conversion.FOggProgressForm, nullptr);
    EXPECT_TRUE(boxes->shown.empty());
    card.Reset();
}

// Every working file a document makes while it records, inserts and keeps its notes (cassette,
// insert, section files, footer, journal, notes parts) may be read by its user only, wherever
// the working folder is and whatever the file-creation mask allows.
TEST_F(DocumentCommands, WorkingFilesOfARecordingAreReadableByTheirUserOnly)
{
    const mode_t mask = ::umask(022);
    auto &card = VirtualSoundCard::Instance();
    card.Reset();
    for (const bool ogg : {false, true}) {
        SCOPED_TRACE(ogg ? "compressed document" : "PCM document");
        form->Settings.FNewFileTypeOgg = ogg;
        form->WriteSetting("NewFileType", ogg ? "OGG" : "PCM");
        form->Doc().FModified = false;
        form->New1Click();
        ASSERT_EQ(form->Doc().CassTypeIsVorbis(), ogg);
        form->recButtonClick();
        card.RunFor(2000);
        form->stopButtonClick();
        form->Doc().SetCurrentPos((form->Doc().GetMessageStart() + form->Doc().GetMessageEnd()) / 2);
        form->TheTransport().InsertRecording = true;
        form->recButtonClick();
        ASSERT_TRUE(form->FRecording);
        card.RunFor(1000);
        form->stopButtonClick();
        form->Notes.edClass->setText(QStringLiteral("Physics"));
        form->SaveNotes();
        form->Doc().CloseCassetteStream();
        const QFileInfoList working =
            QDir(QString::fromStdString(folder())).entryInfoList({QStringLiteral("~$*")}, QDir::Files | QDir::Hidden);
        ASSERT_GE(working.size(), 3);
        for (const QFileInfo &file : working) {
            struct stat st {};
            ASSERT_EQ(::stat(file.filePath().toLocal8Bit().constData(), &st), 0);
            EXPECT_EQ(st.st_mode & 077, 0u) << file.fileName().toStdString();
        }
    }
    ::umask(mask);
    card.Reset();
}

// Delete All Sections on a document opened from disk empties it in its own kind and format,
// whatever new documents are set to (an Ogg document while new ones are PCM, and the mirror);
// saved, the file opens again with no sections and all its notes.
TEST_F(DocumentCommands, DeleteAllEmptiesTheDocumentInItsOwnKind)
{
    for (const bool ogg : {true, false}) {
        SCOPED_TRACE(ogg ? "compressed document, new documents PCM" : "PCM document, new documents Ogg");
        const std::string path = docs.file(ogg ? "ogg.kiv" : "pcm.kiv");
        const std::string s1 = "OggS" + fixture::audio(600, 1), s2 = "OggS" + fixture::audio(200, 2);
        if (ogg) {
            const std::string footer = fixture::header(MakeOggFormatWord(4, 22050)) + fixture::entry(1, 0, 604) +
                                       fixture::entry(2, 604, 808, "1%x|2%y|1%Two");
            fixture::write(path, fixture::lecture(s1 + s2 + footer, "", "", ""));
        } else {
            recordSections();
            files->names = {path};
            ASSERT_TRUE(form->SaveAsDocument());
        }
        form->Settings.FNewFileTypeOgg = !ogg;
        form->WriteSetting("NewFileType", ogg ? "PCM" : "OGG");
        form->Doc().FModified = false;
        files->names = {path};
        form->Open2Click();
        ASSERT_EQ(form->Doc().CurrentKIVFile, path);
        ASSERT_EQ(form->Doc().FSectionCount, 2);
        const int rate = form->Doc().FSampleRate;
        form->Notes.edClass->setText("Course kept");
        notes()->setPlainText("Notes kept");

        boxes->answers = {mrYes};
        form->DeleteCassette1Click();
        EXPECT_EQ(form->Doc().FSectionCount, 0);
        EXPECT_EQ(form->Doc().CassTypeIsVorbis(), ogg);
        if (ogg) {
            EXPECT_TRUE(WorkingFiles::SectionFileNumbers(folder()).empty()) << "the sections would come back";
            EXPECT_EQ(fixture::read(WorkingFiles::Footer(folder())), fixture::header(MakeOggFormatWord(4, 22050)));
        }
        ASSERT_TRUE(form->SaveDocument());

        form->Doc().FModified = false;
        form->New1Click();
        ASSERT_TRUE(form->Notes.edClass->text().isEmpty());
        ASSERT_TRUE(notes()->toPlainText().isEmpty());
        form->Doc().FModified = false;
        files->names = {path};
        form->Open2Click();
        ASSERT_EQ(form->Doc().CurrentKIVFile, path) << "the saved file opens: "
                                                << (boxes->shown.empty() ? "" : boxes->shown.back().text.toStdString());
        EXPECT_EQ(form->Doc().CassTypeIsVorbis(), ogg);
        EXPECT_EQ(form->Doc().FSectionCount, 0);
        EXPECT_EQ(form->Doc().FSampleRate, rate);
        if (ogg) {
            EXPECT_EQ(form->Doc().FOggQuality, 4);
        }
        EXPECT_EQ(form->Notes.edClass->text(), "Course kept");
        EXPECT_EQ(notes()->toPlainText(), "Notes kept");
        form->Doc().FModified = false;
    }
    form->WriteSetting("NewFileType", "PCM");
    form->Settings.FNewFileTypeOgg = false;
}

namespace {

// The disk syncs of a moment, as a busy disk makes them: a sync made on the window's own thread is
// counted (the window would stand still for it); one made on any other thread is held until the
// window, running its timer meanwhile, lets it go.
namespace HeldSyncs {
std::mutex mutex;
std::condition_variable changed;
std::thread::id window;
int onWindow = 0, arrived = 0, released = 0, writesOnWindow = 0;

int hook(OwnFiles::TOperation operation, int fd, const std::string &)
{
    if (operation == OwnFiles::TOperation::Write) {
        // The audio's copy is counted: the small files beside it (the settings store, the notes'
        // parts, the working folder's lock note, the mark of spent working files) are written
        // where they are, only their syncs aside.
        const std::string path = QFile::symLinkTarget(QStringLiteral("/proc/self/fd/%1").arg(fd)).toStdString();
        // (A new lock note is written under a free name of the lock's kind before it takes its name.)
        const std::string name = ExtractFileName(path);
        const bool small = path.find(".reg") != std::string::npos || path.find(".rtf") != std::string::npos ||
                           ExtractFileExt(name) == ExtractFileExt(WorkingFiles::LockName) ||
                           name == WorkingFiles::SpentName;
        std::lock_guard<std::mutex> lock(mutex);
        if (std::this_thread::get_id() == window && !small)
            ++writesOnWindow;
        return 0;
    }
    if (operation != OwnFiles::TOperation::Sync)
        return 0;
    std::unique_lock<std::mutex> lock(mutex);
    if (std::this_thread::get_id() == window) {
        ++onWindow;
        return 0;
    }
    const int ticket = ++arrived;
    // A window that never lets it go fails the test rather than hanging it.
    changed.wait_for(lock, std::chrono::seconds(20), [&] { return released >= ticket; });
    return 0;
}

// Installed for one moment; the window's timer releases what is held and counts it.
struct Scope {
    Scope()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            window = std::this_thread::get_id();
            onWindow = arrived = released = writesOnWindow = 0;
        }
        OwnFiles::SetOperationHook(hook);
        timer.setInterval(1);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            {
                std::lock_guard<std::mutex> lock(mutex);
                if (released == arrived)
                    return;
                released = arrived;
                ++answeredWhileHeld;
            }
            changed.notify_all();
        });
        timer.start();
    }
    ~Scope() { OwnFiles::SetOperationHook(nullptr); }
    int OnWindow()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return onWindow;
    }
    int WritesOnWindow()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return writesOnWindow;
    }
    QTimer timer;
    int answeredWhileHeld = 0;
};
} // namespace HeldSyncs

} // namespace

// Save of a PCM and of a compressed document with the disk busy: every sync of the save runs away
// from the window's thread, and the window runs its events while the sync is held; the save then
// ends as it would have.
TEST_F(DocumentCommands, SavesWaitForTheDiskAwayFromTheWindow)
{
    const std::string oggPath = docs.file("ogg.kiv");
    const std::string s1 = "OggS" + fixture::audio(600, 1), s2 = "OggS" + fixture::audio(200, 2);
    const std::string footer = fixture::header(MakeOggFormatWord(4, 22050)) + fixture::entry(1, 0, 604) +
                               fixture::entry(2, 604, 808, "1%x|2%y|1%Two");
    fixture::write(oggPath, fixture::lecture(s1 + s2 + footer, "", "", ""));
    const std::string pcmPath = docs.file("pcm.kiv");
    recordSections();
    files->names = {pcmPath};
    ASSERT_TRUE(form->SaveAsDocument());
    // Each save comes after an open of its document, outside what is held.
    struct Moment {
        const char *name;
        std::string path;
        std::string audio;
    };
    const Moment moments[] = {
        {"Save of a PCM document", pcmPath, audio},
        {"Save of a compressed document", oggPath, s1 + s2},
    };
    for (const Moment &moment : moments) {
        SCOPED_TRACE(moment.name);
        form->Doc().FModified = false;
        files->names = {moment.path};
        form->Open2Click();
        ASSERT_EQ(form->Doc().CurrentKIVFile, moment.path);
        form->Doc().FModified = true;
        HeldSyncs::Scope syncs;
        EXPECT_TRUE(form->SaveDocument());
        EXPECT_EQ(syncs.OnWindow(), 0) << "the window stood still for the disk";
        EXPECT_GT(syncs.answeredWhileHeld, 0) << "the window ran no event while the disk was held";
        EXPECT_FALSE(form->Doc().FBusy);
        EXPECT_FALSE(form->Doc().FModified);
        EXPECT_EQ(fixture::read(moment.path).substr(0, moment.audio.size()), moment.audio);
    }
    EXPECT_TRUE(boxes->shown.empty());
}

// The other moments a person clicks, with the disk busy, for a PCM and a compressed document:
// Save As (the notes and the settings written at its start), Open (the settings, and the copy of
// the file into the working files), the notes written when their field is left, and Close. Every
// sync and write of the moment runs away from the window's thread, the window running its events
// while the disk is held, and the moment ends as it would have.
TEST_F(DocumentCommands, OpenSaveAsNotesAndCloseWaitForTheDiskAwayFromTheWindow)
{
    const std::string oggPath = docs.file("ogg.kiv");
    const std::string s1 = "OggS" + fixture::audio(600, 1), s2 = "OggS" + fixture::audio(200, 2);
    const std::string footer = fixture::header(MakeOggFormatWord(4, 22050)) + fixture::entry(1, 0, 604) +
                               fixture::entry(2, 604, 808, "1%x|2%y|1%Two");
    fixture::write(oggPath, fixture::lecture(s1 + s2 + footer, "", "", ""));
    const std::string pcmPath = docs.file("pcm.kiv");
    recordSections();
    files->names = {pcmPath};
    ASSERT_TRUE(form->SaveAsDocument());
    struct Document {
        const char *name;
        std::string path;
    };
    for (const Document &document : {Document{"PCM document", pcmPath}, Document{"compressed document", oggPath}}) {
        SCOPED_TRACE(document.name);
        struct Moment {
            const char *name;
            std::function<bool()> run;
            bool copies = false; // the moment copies audio: those writes run away from the window too
        };
        const std::string copy = docs.file(std::string("copy of ") + document.name + ".kiv");
        const Moment moments[] = {
            {"Open", [&] {
                 form->Doc().FModified = false;
                 files->names = {document.path};
                 form->Open2Click();
                 return form->Doc().CurrentKIVFile == document.path && form->Doc().FSectionCount == 2;
             }, true},
            {"notes written", [&] {
                 form->Notes.edClass->setText(QStringLiteral("Physics"));
                 return form->SaveNotes();
             }},
            {"Save As", [&] {
                 files->names = {copy};
                 return form->SaveAsDocument() && form->Doc().CurrentKIVFile == copy;
             }, true},
            {"Close", [&] {
                 form->Doc().FModified = false;
                 form->Close1Click();
                 return form->Doc().FSectionCount == 0;
             }},
        };
        for (const Moment &moment : moments) {
            SCOPED_TRACE(moment.name);
            HeldSyncs::Scope syncs;
            EXPECT_TRUE(moment.run());
            EXPECT_EQ(syncs.OnWindow(), 0) << "the window stood still for the disk";
            if (moment.copies) {
                EXPECT_EQ(syncs.WritesOnWindow(), 0) << "the window stood still for the copy";
            }
            EXPECT_FALSE(form->Doc().FBusy);
        }
    }
    EXPECT_TRUE(boxes->shown.empty());
}

// Record and Stop of a compressed document with the disk busy: the journal of the start and the
// last syncs of the pages are waited for away from the window's thread, the window running its
// events while they are held; the section is filed all the same.
TEST_F(DocumentCommands, CompressedRecordAndStopWaitForTheDiskAwayFromTheWindow)
{
    auto &card = VirtualSoundCard::Instance();
    card.Reset();
    // A quiet room: the pages fill slowly, and each ended after a second is forced to the disk.
    card.SetInput(VirtualSoundCard::Silence());
    form->Settings.FNewFileTypeOgg = true;
    form->Settings.FNewOggQuality = 3;
    form->WriteSetting("NewFileType", "OGG");
    form->Doc().FModified = false;
    form->New1Click();
    ASSERT_TRUE(form->Doc().CassTypeIsVorbis());
    SyncProbe pages;
    form->TheTransport().OggSession.SyncPages = pages.Function();
    {
        SCOPED_TRACE("Record");
        HeldSyncs::Scope syncs;
        form->recButtonClick();
        ASSERT_TRUE(form->FRecording);
        EXPECT_EQ(syncs.OnWindow(), 0) << "the window stood still for the disk";
        EXPECT_GT(syncs.answeredWhileHeld, 0) << "the window ran no event while the disk was held";
    }
    pages.Hold();
    card.RunFor(3000);
    Audio::DeliverPending();
    ASSERT_TRUE(pages.WaitForCallsElsewhere(1));
    bool ranWhileHeld = false;
    QTimer release;
    release.setInterval(1);
    QObject::connect(&release, &QTimer::timeout, [&] {
        ranWhileHeld = true;
        pages.Release();
    });
    release.start();
    form->stopButtonClick();
    release.stop();
    pages.Release();
    EXPECT_TRUE(ranWhileHeld) << "Stop held the window until the pages were on the disk";
    EXPECT_EQ(pages.OnTestThread(), 0);
    EXPECT_FALSE(form->FRecording);
    EXPECT_FALSE(form->Doc().FBusy);
    EXPECT_EQ(form->Doc().FSectionCount, 1);
    EXPECT_EQ(form->Doc().MessageDuration(), 3);
    EXPECT_TRUE(boxes->shown.empty());
    form->TheTransport().OggSession.SyncPages = BackgroundSync::DataSync;
    form->WriteSetting("NewFileType", "PCM");
    form->Settings.FNewFileTypeOgg = false;
    card.Reset();
}

namespace {
// Fails with EIO the first `times` operations of one kind on files whose names end so, while it
// lives.
struct FailFiles {
    FailFiles(OwnFiles::TOperation operation, const char *ending, int times = 1 << 30)
    {
        Operation = operation;
        Ending = ending;
        Left = times;
        OwnFiles::SetOperationHook([](OwnFiles::TOperation op, int fd, const std::string &name) {
            std::string path = name;
            if (fd >= 0) {
                char target[4096] = {};
                const ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), target, sizeof target - 1);
                path.assign(target, n > 0 ? static_cast<size_t>(n) : 0);
            }
            const bool match = op == Operation && path.size() >= Ending.size() &&
                               path.compare(path.size() - Ending.size(), Ending.size(), Ending) == 0;
            return match && Left-- > 0 ? EIO : 0;
        });
    }
    ~FailFiles() { OwnFiles::SetOperationHook(nullptr); }
    static inline OwnFiles::TOperation Operation = OwnFiles::TOperation::Write;
    static inline std::string Ending;
    static inline int Left = 0;
};
} // namespace

// Delete All Sections on a compressed document whose section file cannot be moved or removed:
// the sections go all or none. Either every section is gone (nothing the next start would file
// again), or every one stays with its file and the box names the file and the system's reason.
TEST_F(DocumentCommands, DeleteAllOfACompressedDocumentTakesEverySectionOrNone)
{
    struct Case {
        const char *what;
        OwnFiles::TOperation operation;
    };
    const Case cases[] = {
        {"the second section file cannot be removed", OwnFiles::TOperation::Remove},
        {"the second section file cannot be renamed", OwnFiles::TOperation::Rename},
    };
    const std::string path = docs.file("ogg.kiv");
    const std::string s1 = "OggS" + fixture::audio(600, 1), s2 = "OggS" + fixture::audio(200, 2);
    const std::string footer = fixture::header(MakeOggFormatWord(4, 22050)) + fixture::entry(1, 0, 604) +
                               fixture::entry(2, 604, 808);
    fixture::write(path, fixture::lecture(s1 + s2 + footer, "", "", ""));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        form->Doc().FModified = false;
        files->names = {path};
        form->Open2Click();
        ASSERT_EQ(form->Doc().FSectionCount, 2);
        boxes->shown.clear();
        boxes->answers = {mrYes};
        {
            FailFiles failing(c.operation, "~$mvkiv_2.cas");
            form->DeleteCassette1Click();
        }
        const std::vector<int> left = WorkingFiles::SectionFileNumbers(folder());
        if (form->Doc().FSectionCount == 0) {
            EXPECT_TRUE(left.empty()) << "a section file left would come back at the next start";
        } else {
            EXPECT_EQ(form->Doc().FSectionCount, 2);
            EXPECT_EQ(left, (std::vector<int> {1, 2}));
            EXPECT_EQ(fixture::read(WorkingFiles::SectionFile(folder(), 1)), s1);
            EXPECT_EQ(fixture::read(WorkingFiles::SectionFile(folder(), 2)), s2);
            ASSERT_FALSE(boxes->shown.empty());
            const std::string text = boxes->shown.back().text.toStdString();
            EXPECT_NE(text.find(WorkingFiles::SectionFile(folder(), 2)), std::string::npos) << text;
            EXPECT_NE(text.find(std::strerror(EIO)), std::string::npos) << text;
        }
    }
    form->Doc().FModified = false;
}

// The note beside the working files names their document for whoever finds them after a crash.
// An open whose note cannot name the file stops before the file is taken, and says why; a
// save under another name whose note cannot be written is saved all the same, and the note still
// names the new file beside the old one, so that a start after a crash finds the work saved. A
// notes part that cannot be read when the save proposes a name proposes none, and the save goes on.
TEST_F(DocumentCommands, AWorkingFilesNoteThatCannotBeWrittenLeavesNoWorkToBeFiledAgain)
{
    const std::string lecture = docs.file("Lecture.kiv"), copy = docs.file("Copy.kiv"), third = docs.file("Third.kiv");
    recordSections();
    files->names = {lecture};
    ASSERT_TRUE(form->SaveAsDocument());
    {
        const FailFiles fail(OwnFiles::TOperation::Open, "_Strings_0.rtf", 1);
        form->Doc().FModified = true;
        files->names = {copy};
        ASSERT_TRUE(form->SaveAsDocument()) << "a notes part the proposal cannot read stops no save";
    }
    ASSERT_EQ(form->Doc().CurrentKIVFile, copy);
    {
        const FailFiles fail(OwnFiles::TOperation::Write, ".lck");
        files->names = {lecture};
        boxes->shown.clear();
        form->Open2Click();
    }
    EXPECT_NE(form->Doc().CurrentKIVFile, lecture) << "the open stopped";
    EXPECT_NE(fixture::read(cassette()), fixture::lectureAudio(fixture::read(lecture))) << "nothing of it was taken";
    ASSERT_FALSE(boxes->shown.empty());
    EXPECT_NE(boxes->shown.back().text.toStdString().find(lecture), std::string::npos);
    EXPECT_NE(boxes->shown.back().text.toStdString().find("Input/output error"), std::string::npos);

    {
        const FailFiles fail(OwnFiles::TOperation::Write, ".lck", 1);
        form->Doc().FModified = true;
        files->names = {third};
        ASSERT_TRUE(form->SaveAsDocument());
    }
    EXPECT_EQ(form->Doc().CurrentKIVFile, third);
    // As a start after a crash finds them: the note names the file they are saved in.
    const std::string folder = form->Doc().FTempFolderLock.Folder();
    form->Doc().CloseCassetteStream();
    form->Doc().FTempFolderLock.Leave();
    WorkingFiles::FolderLock next;
    ASSERT_TRUE(next.Take(folder));
    EXPECT_TRUE(next.LeftDocument() == third || next.LeftSavingAs() == third)
        << next.LeftDocument() << " / " << next.LeftSavingAs();
    next.Leave();
}

// A working directory that cannot be read (the disk refuses the cassette) is not a damaged one:
// the document and its working files stay as they are (the audio recorded since the last save
// with them), and a box names the file.
TEST_F(DocumentCommands, AnUnreadableWorkingDirectoryKeepsTheUnsavedAudio)
{
    recordSections();
    form->Doc().CloseCassetteStream();
    boxes->shown.clear();
    const std::string cassette = folder() + "~$mvkiv.cas";
    const std::string before = fixture::read(cassette);
    {
        const FailFiles fail(OwnFiles::TOperation::Open, "~$mvkiv.cas", 1);
        EXPECT_FALSE(form->ReadCassetteFooter());
    }
    EXPECT_EQ(fixture::read(cassette), before) << "the unsaved audio stays in the working files";
    const bool told = std::any_of(boxes->shown.begin(), boxes->shown.end(),
                                  [&](const MessageRequest &box) { return box.text.toStdString().find(cassette) != std::string::npos; });
    EXPECT_TRUE(told);
}
