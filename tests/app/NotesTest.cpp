// The notes beside the recording: typed text survives autosave, save and open, and a move of the
// working folder; a part file that cannot be written keeps its last good copy.
#include "app/AudioEditForm.h"
#include "app/AudioEditMainHost.h"
#include "app/KIVMainForm.h"
#include "controls/LrRichEdit.h"
#include "fakes/SmallDisk.h"
#include "fakes/TempDir.h"
#include "notes/NoteParts.h"
#include "platform/Files.h"
#include "platform/Shell.h"
#include "fakes/ScriptedDialogs.h"
#include "UnwritableFolder.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLineEdit>
#include <QTextBlock>
#include <QTest>
#include <QTimer>
#include <deque>
#include <gtest/gtest.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <memory>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Answers the file dialogs from a queue of names. Each call uses up one name, and an empty queue
// answers false, as a cancelled dialog does, so a test must refill it before every dialog it
// expects.
struct OneFileDialogs {
    bool take(const std::string &, std::string &fileName) { return take(fileName); }
    bool take(std::string &fileName)
    {
        if (names.empty())
            return false;
        fileName = names.front();
        names.pop_front();
        return true;
    }
    std::deque<std::string> names;
};

// Runs each test on a real form whose documents and working files lie in two temporary folders.
// Members are destroyed in reverse order, so the form goes before the dialogs and the folders it
// uses.
class Notes : public ::testing::Test {
protected:
    // Both folders are set before the start document is opened, so that its working files are made
    // in the test's folder from the beginning.
    void SetUp() override
    {
        form = std::make_unique<TKIVForm>();
        files = std::make_shared<OneFileDialogs>();
        ui->openFile = [this](const std::string &folder, std::string &name) { return files->take(folder, name); };
        ui->saveFile = [this](std::string &name) { return files->take(name); };
        form->FDefaultFolder = docs.path() + "/";
        useWorkingFolder(work.path());
        form->OpenStartDocument(std::string());
    }
    // The cassette stream is closed first, while the document that owns it still exists; then the
    // form goes, with the scripted dialogs and folders still alive.
    void TearDown() override
    {
        form->Doc().CloseCassetteStream();
        form.reset();
    }
    // Points the form at a working folder of the test's choice and has existing files moved along.
    // The check at the end confirms the switch, including the slash the form appends; if it fails,
    // only this helper returns and the calling test goes on.
    void useWorkingFolder(const std::string &folder)
    {
        form->Settings.FTempFolderSelection = tfmCustom;
        form->Settings.FTempFolderCustom = folder;
        form->Settings.FMoveTempFiles = true;
        form->SetTempFolder(docs.path());
        ASSERT_EQ(form->Doc().FTempFolder, folder + "/");
    }
    void type()
    {
        form->Notes.edClass->setText(QStringLiteral("Physik f\u00fcr Anf\u00e4nger"));
        // The date is set as a number in the form, not as text in its field, so ShowLectureDate
        // has to be called to bring the field in line.
        form->Notes.FLectureDate = 36526;
        form->ShowLectureDate();
        form->Notes.edSubject->setText(QStringLiteral("Waves"));
        form->Notes.edProfessor->setText(QStringLiteral("Dr. Lee"));
        form->Notes.reDigest->setPlainText(QStringLiteral("Standing waves"));
        form->Notes.reNotes->setPlainText(QStringLiteral("Read chapter 3"));
    }
    void expectTyped()
    {
        EXPECT_EQ(form->Notes.edClass->text(), QStringLiteral("Physik f\u00fcr Anf\u00e4nger"));
        EXPECT_EQ(form->Notes.FLectureDate, 36526);
        EXPECT_EQ(form->Notes.edSubject->text(), "Waves");
        EXPECT_EQ(form->Notes.edProfessor->text(), "Dr. Lee");
        EXPECT_EQ(form->Notes.reDigest->toPlainText(), "Standing waves");
        EXPECT_EQ(form->Notes.reNotes->toPlainText(), "Read chapter 3");
    }
    // Built anew on each call from the document's current file name, so after a move of the
    // working folder the names point to the new place. Keep a copy if the old names are needed.
    TNotePartNames parts() const { return NotePartNames(form->Doc().FTmpRTFFileName, 0); }

    TempDir work, docs;
    ScopedScriptedDialogs ui;
    std::unique_ptr<TKIVForm> form;
    std::shared_ptr<OneFileDialogs> files;
};

} // namespace

TEST_F(Notes, TypingMarksTheDocumentAndAutosaveWritesTheParts)
{
    // Opening the start document may have touched the flag; cleared here, it can only be set by
    // the typing that follows.
    form->Doc().FModified = false;
    type();
    EXPECT_TRUE(form->Doc().FModified);
    // Making a field active starts the autosave timer, and arNon at the end of the test stops it.
    form->SetrtfStat(TKIVForm::arDigest);
    EXPECT_TRUE(form->Notes.WriteRTFTimer->isActive());
    EXPECT_EQ(form->Notes.WriteRTFTimer->interval(), 30000);
    form->WriteRTFTimerTimer(); // one tick
    // Without this wait the part files could be read before the writer thread has put them in
    // place.
    form->FinishNotesWrites();  // its writes run on a thread of their own
    // The header part holds class, date, subject and lecturer, one per line, each closed by a
    // carriage return and line feed, the last one too. The umlauts are single bytes here, \xfc and
    // \xe4, not two-byte UTF-8.
    EXPECT_EQ(ReadPartFile(parts().Strings).value_or(""),
              "Physik f\xfcr Anf\xe4nger\r\n36526\r\nWaves\r\nDr. Lee\r\n"); // the ANSI code page
    EXPECT_NE(ReadPartFile(parts().Digest).value_or("").find("Standing waves"), std::string::npos);
    // Clearing and loading by the program leaves the change flag alone.
    form->Doc().FModified = false;
    form->LoadNotes();
    EXPECT_FALSE(form->Doc().FModified);
    expectTyped();
    form->SetrtfStat(TKIVForm::arNon);
    EXPECT_FALSE(form->Notes.WriteRTFTimer->isActive());
}

TEST_F(Notes, AutosaveRewritesOnlyThePartsThatChanged)
{
    type();
    // This save sets the baseline the later ticks are compared with; without it the first tick
    // would have every part to write.
    form->SaveNotes();
    // A part written again is a new file renamed into place: another inode.
    auto inode = [](const std::string &path) {
        // A missing file gives 0. The three checks below rule that out, because two missing files
        // would otherwise compare as unchanged.
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 ? st.st_ino : ino_t(0);
    };
    const TNotePartNames names = parts();
    const ino_t strings = inode(names.Strings), digest = inode(names.Digest), notes = inode(names.Notes);
    ASSERT_NE(strings, ino_t(0));
    ASSERT_NE(digest, ino_t(0));
    ASSERT_NE(notes, ino_t(0));
    form->WriteRTFTimerTimer(); // nothing changed
    form->FinishNotesWrites();
    EXPECT_EQ(inode(names.Strings), strings);
    EXPECT_EQ(inode(names.Digest), digest);
    EXPECT_EQ(inode(names.Notes), notes);
    // The subject lives in the header part, so that file alone must be replaced, while digest and
    // notes keep their inodes.
    form->Notes.edSubject->setText(QStringLiteral("Sound"));
    form->WriteRTFTimerTimer();
    form->FinishNotesWrites();
    EXPECT_NE(inode(names.Strings), strings);
    EXPECT_EQ(ReadPartFile(names.Strings).value_or(""),
              "Physik f\xfcr Anf\xe4nger\r\n36526\r\nSound\r\nDr. Lee\r\n");
    EXPECT_EQ(inode(names.Digest), digest);
    EXPECT_EQ(inode(names.Notes), notes);
}

TEST_F(Notes, NotesTravelInTheLectureFileAndComeBackOnOpen)
{
    type();
    const std::string path = docs.file("lecture.kiv");
    files->names = {path};
    ASSERT_TRUE(form->SaveAsDocument());
    // The empty document in between proves that the text found later was read from the lecture
    // file and was not simply left in the fields.
    form->OpenStartDocument(std::string()); // a new, empty document
    EXPECT_TRUE(form->Notes.edClass->text().isEmpty());
    EXPECT_TRUE(form->Notes.reNotes->toPlainText().isEmpty());
    // The save used up the queued name, so the open dialog needs it again.
    files->names = {path};
    form->Open2Click();
    ASSERT_EQ(form->Doc().CurrentKIVFile, path);
    expectTyped();
}

TEST_F(Notes, PartFilesMoveWithTheWorkingFolder)
{
    type();
    form->SaveNotes();
    TempDir elsewhere;
    // The switch itself must move the files, because no save follows it. The load below then reads
    // from the new folder, as the document's file names have changed with it.
    useWorkingFolder(elsewhere.path());
    EXPECT_FALSE(FileExists(work.file("~$mvkiv_Strings_0.rtf")));
    EXPECT_TRUE(FileExists(elsewhere.file("~$mvkiv_Strings_0.rtf")));
    form->LoadNotes();
    expectTyped();
}

TEST_F(Notes, StringsPartWithOtherThanFourLinesLoadsOnlyTheRichText)
{
    type();
    form->SaveNotes();
    // Three lines instead of four: the header cannot be assigned to its fields, so none of it is
    // used, not even the "1" in the place of the date, which becomes today's.
    ASSERT_TRUE(Files::WriteFileAtomically(parts().Strings, "a\r\n1\r\nb\r\n"));
    form->LoadNotes();
    EXPECT_TRUE(form->Notes.edClass->text().isEmpty());
    EXPECT_EQ(form->Notes.FLectureDate, static_cast<int32_t>(Date()));
    EXPECT_EQ(form->Notes.reDigest->toPlainText(), "Standing waves");
}

// A line break pasted into course, subject or lecturer becomes a blank: the header part keeps
// its four lines, and the fields come back from it as they were.
TEST_F(Notes, ALineBreakPastedIntoTheHeaderBecomesABlankAndTheHeaderLoadsAgain)
{
    type();
    form->SaveNotes();
    const std::pair<TKIVForm::TActiveRTF, QLineEdit *> fields[] = {
        {TKIVForm::arClass, form->Notes.edClass},
        {TKIVForm::arSubject, form->Notes.edSubject},
        {TKIVForm::arProfessor, form->Notes.edProfessor}};
    for (const auto &[stat, edit] : fields) {
        edit->clear();
        QApplication::clipboard()->setText(QStringLiteral("first line\r\nsecond\nthird"));
        // The paste command goes to the active field, not to the one with the keyboard focus, so
        // each field is made active first.
        form->SetrtfStat(stat);
        form->Paste1Click();
        // The pair of carriage return and line feed gives one blank, not two, and the lone line
        // feed gives one as well.
        EXPECT_EQ(edit->text(), "first line second third");
    }
    ASSERT_TRUE(form->SaveNotes());
    EXPECT_EQ(ReadPartFile(parts().Strings).value_or(""),
              "first line second third\r\n36526\r\nfirst line second third\r\nfirst line second third\r\n");
    form->LoadNotes();
    for (const auto &[stat, edit] : fields)
        EXPECT_EQ(edit->text(), "first line second third");
    EXPECT_EQ(form->Notes.FLectureDate, 36526);
}

TEST_F(Notes, AFullDiskKeepsTheLastGoodPartFiles)
{
    SmallDisk mountPoint;
    if (!mountPoint.Mounted())
        GTEST_SKIP() << "cannot mount a tmpfs here";
    useWorkingFolder(mountPoint.path());
    type();
    form->SaveNotes();
    // Copies of the good contents, taken while there is room. Both must hold a value, or two
    // unreadable files would compare equal after the failed save.
    const auto goodStrings = ReadPartFile(parts().Strings), goodDigest = ReadPartFile(parts().Digest);
    ASSERT_TRUE(goodStrings && goodDigest);
    // Fill the disk, then change the notes and save again: nothing may be lost.
    std::string filler(4096, 'x');
    // Writes blocks of 4096 bytes until one fails; the loop has no body because the write is its
    // condition.
    for (int i = 0; Files::WriteFileAtomically(mountPoint.file("fill" + std::to_string(i)), filler); ++i) {
    }
    form->Notes.edClass->setText(QString(3000, QLatin1Char('z')));
    // The new texts are longer than the old ones and the disk has no room for them. Had the parts
    // been opened and overwritten in place, the old contents would be lost by now.
    form->Notes.reDigest->setPlainText(QString(20000, QLatin1Char('y')));
    form->SaveNotes();
    EXPECT_EQ(ReadPartFile(parts().Strings), goodStrings);
    EXPECT_EQ(ReadPartFile(parts().Digest), goodDigest);
}

// The notes are written a moment after typing pauses, without waiting for the 30-second tick.
// On a disk that runs full that write fails: the user is told once, the autosave goes on trying
// without a word, and once a write worked again a new failure is told again.
TEST_F(Notes, TypingThatPausesIsWrittenAndAFullDiskIsToldOnce)
{
    SmallDisk disk("1m");
    if (!disk.Mounted())
        GTEST_SKIP() << "cannot mount a tmpfs here";
    useWorkingFolder(disk.path());
    EXPECT_EQ(form->Notes.TypingPauseTimer->interval(), 2000);
    form->Notes.TypingPauseTimer->setInterval(20); // the pause, made short here
    // With the notes field active the autosave works on them; the name of the part is taken after
    // the change of folder, so it points to the small disk.
    form->SetrtfStat(TKIVForm::arNotes);
    const std::string notesPart = parts().Notes;
    // Types text into the notes and lets the window run until the writer has answered.
    const auto typeAndPause = [&](const QString &text) {
        // Setting the text starts the pause timer. The wait of 100 ms outlasts the 20 ms pause,
        // FinishNotesWrites waits for the thread, and only the event loop afterwards delivers its
        // answer, from which a message box may come. Left out, any of these steps would let the
        // checks run too early.
        form->Notes.reNotes->setPlainText(text);
        ASSERT_TRUE(form->Notes.TypingPauseTimer->isActive());
        QTest::qWait(100);
        form->FinishNotesWrites();
        QCoreApplication::processEvents(); // the writer's answer
    };
    typeAndPause(QStringLiteral("first line"));
    EXPECT_NE(ReadPartFile(notesPart).value_or("").find("first line"), std::string::npos) << "not written as typing paused";
    EXPECT_TRUE(ui->shown.empty());

    std::vector<std::string> fillers;
    const auto fill = [&] {
        const std::string block(4096, 'x');
        // The name is built from the number of files written so far and is recorded only after a
        // successful write, so the list holds just the files that exist. After the list is cleared
        // the numbering starts again at fill0.
        while (Files::WriteFileAtomically(disk.file("fill" + std::to_string(fillers.size())), block))
            fillers.push_back(disk.file("fill" + std::to_string(fillers.size())));
    };
    fill();
    typeAndPause(QString(20000, QLatin1Char('y')));
    ASSERT_EQ(ui->shown.size(), 1u) << "a failed autosave said nothing";
    const std::string text = ui->shown[0].text.toStdString();
    EXPECT_NE(text.find("The notes could not be written"), std::string::npos) << text;
    EXPECT_NE(text.find("The disk is full: no space is left in " + disk.path() + "/."), std::string::npos) << text;
    EXPECT_EQ(ui->shown[0].type, TMsgDlgType::mtError);
    // Failing again and again, on the tick as when typing pauses: nothing more is said.
    typeAndPause(QString(30000, QLatin1Char('z')));
    // The tick's handler is called directly, which covers the second way into the same write
    // without waiting 30 seconds.
    form->WriteRTFTimerTimer();
    form->FinishNotesWrites();
    QCoreApplication::processEvents();
    EXPECT_EQ(ui->shown.size(), 1u);
    EXPECT_NE(ReadPartFile(notesPart).value_or("").find("first line"), std::string::npos) << "the last good copy stays";

    // Room again: the next autosave writes what the field holds, silently.
    for (const std::string &filler : fillers)
        DeleteFile(filler);
    fillers.clear();
    // No text is changed here: the field still holds the z text whose write failed, so the
    // autosave must remember that the part is out of date. The success also rearms the message for
    // the next failure.
    form->WriteRTFTimerTimer();
    form->FinishNotesWrites();
    QCoreApplication::processEvents();
    EXPECT_NE(ReadPartFile(notesPart).value_or("").find("zzzz"), std::string::npos) << "the autosave gave up";
    EXPECT_EQ(ui->shown.size(), 1u);
    // Full anew: told anew.
    fill();
    typeAndPause(QString(20000, QLatin1Char('w')));
    EXPECT_EQ(ui->shown.size(), 2u);
}

// Every part's first choice of temporary name is taken (by a folder, which nobody removes): the
// save goes around it, and the lecture file carries the notes typed last.
TEST_F(Notes, ASaveCarriesTheNotesPastTakenTemporaryNames)
{
    type();
    const std::string path = docs.file("lecture.kiv");
    files->names = {path};
    ASSERT_TRUE(form->SaveAsDocument());
    const TNotePartNames names = parts();
    std::vector<std::string> taken;
    for (const std::string *part : {&names.Strings, &names.Digest, &names.Notes}) {
        // This is the name a write tries first: the part's own name, then .tmp~ and the process
        // id. A folder of that name cannot be opened as a file, so the writer has to choose
        // another one.
        taken.push_back(*part + ".tmp~" + std::to_string(::getpid()));
        ASSERT_EQ(::mkdir(taken.back().c_str(), 0700), 0);
    }
    form->Notes.edSubject->setText(QStringLiteral("Interference"));
    form->Notes.reNotes->setPlainText(QStringLiteral("Read chapter 4"));
    form->Doc().FModified = true;
    ui->shown.clear();
    EXPECT_TRUE(form->SaveDocument());
    EXPECT_TRUE(ui->shown.empty());
    EXPECT_FALSE(form->Doc().FModified);
    // The lecture file is searched as raw bytes, which works because the plain ASCII texts stand
    // in it unchanged.
    const std::string saved = ReadPartFile(path).value_or("");
    EXPECT_NE(saved.find("Interference"), std::string::npos);
    EXPECT_NE(saved.find("Read chapter 4"), std::string::npos);
    for (const std::string &folder : taken) {
        // The save must leave the three folders where they are, because it did not make them.
        struct stat st {};
        EXPECT_EQ(::lstat(folder.c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        ::rmdir(folder.c_str());
    }
}

// The working folder cannot take the notes (no new file may be made in it, or its disk is full)
// while the document's folder can take the lecture file. The save writes nothing, says why, and
// the document stays changed; once the folder takes files again, the save carries the notes.
TEST_F(Notes, ASaveThatCannotWriteTheNotesSavesNothingAndSaysWhy)
{
    // Made outside the loop because the form still works in this folder after the second pass has
    // ended. The pass without the disk comes first, so it runs even where nothing can be mounted.
    SmallDisk disk;
    for (const bool full : {false, true}) {
        SCOPED_TRACE(full ? "a full disk" : "a folder that takes no new file");
        if (full) {
            if (!disk.Mounted())
                GTEST_SKIP() << "cannot mount a tmpfs here";
            useWorkingFolder(disk.path());
        }
        type();
        const std::string path = docs.file(full ? "full.kiv" : "unwritable.kiv");
        files->names = {path};
        // A first save while everything still works gives the document its file and the file its
        // old content, against which the refused save is compared.
        ASSERT_TRUE(form->SaveAsDocument());
        const std::string before = ReadPartFile(path).value_or("");
        ASSERT_NE(before.find("Waves"), std::string::npos);
        std::vector<std::string> fillers;
        std::unique_ptr<UnwritableFolder> locked;
        if (full) {
            for (int i = 0;; ++i) {
                // The name is recorded before the write, so the list also holds the block that
                // failed. Removing it later does no harm, as unlink merely reports a missing file
                // and the result is ignored.
                fillers.push_back(disk.file("fill" + std::to_string(i)));
                if (!Files::WriteFileAtomically(fillers.back(), std::string(4096, 'x')))
                    break;
            }
        } else {
            locked = std::make_unique<UnwritableFolder>(work.path());
            ASSERT_TRUE(locked->Unwritable());
        }
        form->Notes.edSubject->setText(QStringLiteral("Interference"));
        form->Doc().FModified = true;
        ui->shown.clear();
        EXPECT_FALSE(form->SaveDocument());
        ASSERT_EQ(ui->shown.size(), 1u);
        // The system's own text for the error is expected in the message: no space left on the
        // full disk, otherwise the error the locked folder gives.
        const std::string reason = std::strerror(full ? ENOSPC : locked->Error());
        // The header part is named because the subject was changed, and that is where the subject
        // is stored.
        EXPECT_EQ(ui->shown[0].text.toStdString(), "The notes could not be written to the working file " + parts().Strings +
                                                       ": " + reason + ".\r\nNo Lecture file was saved.");
        EXPECT_EQ(ui->shown[0].caption, "Cannot save Lecture file!");
        EXPECT_TRUE(form->Doc().FModified);
        EXPECT_EQ(ReadPartFile(path).value_or(""), before);

        // Unlocks the folder on the first pass; on the second the pointer is already empty and
        // this does nothing. The files that filled the disk go next, so the same save can now
        // succeed.
        locked.reset();
        for (const std::string &filler : fillers)
            ::unlink(filler.c_str());
        ui->shown.clear();
        EXPECT_TRUE(form->SaveDocument());
        EXPECT_TRUE(ui->shown.empty());
        EXPECT_FALSE(form->Doc().FModified);
        EXPECT_NE(ReadPartFile(path).value_or("").find("Interference"), std::string::npos);
    }
}

TEST_F(Notes, EditCommandsActOnTheActiveField)
{
    form->Doc().FModified = false;
    QApplication::clipboard()->setText(QStringLiteral("pasted"));
    form->Cut1Click(); // no active field: nothing at all
    form->Paste1Click();
    EXPECT_FALSE(form->Doc().FModified);
    const QString date = form->Notes.edDate->text();
    form->SetrtfStat(TKIVForm::arDate);
    form->Paste1Click(); // the date field takes nothing, yet the document counts as changed
    EXPECT_EQ(form->Notes.edDate->text(), date);
    EXPECT_TRUE(form->Doc().FModified);
    form->SetrtfStat(TKIVForm::arSubject);
    form->Paste1Click();
    EXPECT_EQ(form->Notes.edSubject->text(), "pasted");

    // The context menu offers what the rich edit it opened on can do.
    form->Notes.FRichEditMenuTarget = form->Notes.reNotes;
    // Blanks and a tab count as nothing to select, so only Paste stays on, fed by the text still
    // on the clipboard.
    form->Notes.reNotes->setPlainText(QStringLiteral("  \t "));
    form->RichEditMenuPopup();
    EXPECT_FALSE(form->Notes.SelectAll1->isEnabled());
    EXPECT_FALSE(form->Notes.Cut2->isEnabled());
    EXPECT_FALSE(form->Notes.Delete1->isEnabled());
    EXPECT_TRUE(form->Notes.Paste2->isEnabled());
    form->Notes.reNotes->setPlainText(QStringLiteral("words"));
    // Cut needs a selection, not just text, so everything is selected before the menu is asked
    // again.
    form->SelectAll1Click();
    form->RichEditMenuPopup();
    EXPECT_TRUE(form->Notes.SelectAll1->isEnabled());
    EXPECT_TRUE(form->Notes.Cut2->isEnabled());
    form->Doc().FModified = false;
    form->Delete1Click();
    EXPECT_TRUE(form->Notes.reNotes->toPlainText().isEmpty());
    EXPECT_TRUE(form->Doc().FModified);
}

TEST_F(Notes, TheWheelMovesTheCaretByLinesKeepingItsColumn)
{
    QStringList lines;
    for (int i = 0; i < 10; ++i)
        lines << QStringLiteral("line %1").arg(i);
    form->Notes.reDigest->setPlainText(lines.join(QLatin1Char('\n')));
    // Gives the caret as line and column, both from 0; every line here is a text block of its own.
    auto caret = [&] {
        const QTextCursor c = form->Notes.reDigest->textCursor();
        return std::pair{c.blockNumber(), c.positionInBlock()};
    };
    auto putCaret = [&](int line, int column) {
        QTextCursor c = form->Notes.reDigest->textCursor();
        c.setPosition(form->Notes.reDigest->document()->findBlockByNumber(line).position() + column);
        form->Notes.reDigest->setTextCursor(c);
    };
    // Falls back to 3 lines when the platform reports none, which must match what the form does
    // for the expected line to be right.
    const int step = QApplication::wheelScrollLines() > 0 ? QApplication::wheelScrollLines() : 3;
    const QPoint outside = form->pos() + QPoint(500, 300);
    putCaret(0, 2);
    // The call returns true although the caret cannot move: the wheel was handled, and the window
    // must not pass it on.
    EXPECT_TRUE(form->reDigestMouseWheel(form->Notes.reDigest, 120, outside)); // up on the first line
    EXPECT_EQ(caret(), std::pair(0, 2));
    EXPECT_TRUE(form->reDigestMouseWheel(form->Notes.reDigest, -120, outside));
    EXPECT_EQ(caret(), std::pair(std::min(step, 9), 2));
    putCaret(9, 4);
    EXPECT_TRUE(form->reDigestMouseWheel(form->Notes.reDigest, -120, outside)); // down on the last line
    EXPECT_EQ(caret(), std::pair(9, 4));
    // Over the window's level display the wheel is left alone.
    EXPECT_FALSE(form->reDigestMouseWheel(form->Notes.reDigest, 120, form->pos() + QPoint(100, 100)));
    EXPECT_EQ(caret(), std::pair(9, 4));
}

TEST_F(Notes, AltWithALetterTypesNothingAndChangesNothing)
{
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    auto texts = [&] { return form->Notes.edSubject->text() + QLatin1Char('|') + form->Notes.reNotes->toPlainText(); };
    // Alt+Shift+S opens the settings menu: it is closed again as soon as it shows.
    QTimer closer;
    closer.setInterval(20);
    QObject::connect(&closer, &QTimer::timeout, [] {
        if (QWidget *popup = QApplication::activePopupWidget())
            popup->close();
    });
    closer.start();
    // A line edit and a rich edit handle keys in different classes, so both are tried.
    for (QWidget *field : std::initializer_list<QWidget *>{form->Notes.edSubject, form->Notes.reNotes}) {
        SCOPED_TRACE(field->objectName().toStdString());
        field->setFocus();
        form->Doc().FModified = false;
        const QString before = texts();
        QTest::keyClick(field, Qt::Key_F, Qt::AltModifier);
        QTest::keyClick(field, Qt::Key_S, Qt::AltModifier | Qt::ShiftModifier);
        EXPECT_EQ(texts(), before);
        EXPECT_FALSE(form->Doc().FModified);
        // The same key without Alt must type, which shows that the field had the focus and that
        // the silence before was due to the modifier.
        QTest::keyClick(field, Qt::Key_F);
        EXPECT_TRUE(form->Doc().FModified);
    }
    EXPECT_EQ(texts(), "f|f");
}

TEST_F(Notes, CtrlITogglesItalicInTheActiveNotes)
{
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    form->Notes.reNotes->setPlainText(QStringLiteral("some words"));
    form->Notes.reNotes->setFocus();
    form->SetrtfStat(TKIVForm::arNotes);
    form->Notes.reNotes->selectAll();
    QTest::keyClick(form->Notes.reNotes, Qt::Key_I, Qt::ControlModifier);
    EXPECT_TRUE(form->Notes.reNotes->SelAttributes.GetStyle() & fsItalic);
    EXPECT_EQ(form->Notes.reNotes->toPlainText(), "some words");
    // From any control of the window, the key acts on the active notes field.
    QTest::keyClick(form->Notes.edSubject, Qt::Key_I, Qt::ControlModifier);
    // Selected again so that the style read next covers the same words; the second Ctrl+I, sent to
    // the subject field, has taken the italic off.
    form->Notes.reNotes->selectAll();
    EXPECT_FALSE(form->Notes.reNotes->SelAttributes.GetStyle() & fsItalic);
    // The subject field received the key event, yet it must not take a character from it.
    EXPECT_TRUE(form->Notes.edSubject->text().isEmpty());
}

TEST_F(Notes, CtrlIIsTheAudioEditorsWhileItIsOpen)
{
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    form->Notes.reNotes->setPlainText(QStringLiteral("some words"));
    form->Notes.reNotes->setFocus();
    form->SetrtfStat(TKIVForm::arNotes);
    // The words stay selected and the notes stay active, so a key that reached the main window's
    // command would turn them italic.
    form->Notes.reNotes->selectAll();
    TAudioEditMainHost host(*form);
    TAudioEditForm editor(host, form.get());
    // The form learns of an open editor through this pointer. It is cleared again before the
    // editor, a local object, is destroyed, so that the form never keeps a dangling address.
    form->FAudioEditForm = &editor;
    editor.show();
    QTest::keyClick(&editor, Qt::Key_I, Qt::ControlModifier);
    form->FAudioEditForm = nullptr;
    editor.close();
    EXPECT_FALSE(form->Notes.reNotes->SelAttributes.GetStyle() & fsItalic);
}

TEST_F(Notes, ALinkInTheNotesOpensOnlyWebAndMailAddressesAndMailWithoutAttachments)
{
    const std::string script = work.path() + "/run.sh", launcher = work.path() + "/start.desktop";
    for (const std::string &name : {script, launcher}) {
        QFile f(QString::fromStdString(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n");
        f.close();
        // The files are really there and executable, so a refusal comes from the kind of link and
        // not from a missing target.
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    std::vector<std::string> opened;
    // The opener records targets instead of starting a program. It serves the whole process and
    // holds a reference to a local list, so it must be removed before the test ends.
    Shell::SetOpener([&](const std::string &target) { opened.push_back(target); return true; });
    // Each link stands beside what the opener should receive; an empty second text means nothing
    // may be opened. The blank in the web address becomes %20, while the %20 already in the mail
    // subject is kept and the attach field is dropped.
    const std::pair<std::string, std::string> links[] = {
        {"https://example.org/week 3", "https://example.org/week%203"},
        {"mailto:prof@example.org?subject=Week%203&attach=" + script, "mailto:prof@example.org?subject=Week%203"},
        {script, ""},
        {"file://" + script, ""},
        {launcher, ""},
        {"ftp://example.org/run.sh", ""},
    };
    for (const auto &[link, handed] : links) {
        // Emptied for each link, so a target left from the one before cannot count for this one.
        opened.clear();
        form->reDigestURLClick(QString::fromStdString(link));
        EXPECT_EQ(opened, handed.empty() ? std::vector<std::string>{} : std::vector<std::string>{handed}) << link;
    }
    Shell::SetOpener(nullptr);
}
