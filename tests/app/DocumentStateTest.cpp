// The open/closed state of the main window's document: what a closed document leaves on screen,
// which controls take input, and whether the document holds any text.
#include "FormFolders.h"
#include "app/KIVMainForm.h"
#include "controls/LrRichEdit.h"
#include "fakes/TempDir.h"
#include "notes/NoteParts.h"
#include "platform/Files.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Checks how the main window behaves as its document is closed, opened and saved. The fixture
// opens a start document in temporary folders, so each test begins with a new window and an open
// document. The tests fill the note fields, switch the document off with SetCassetteIn(false) or
// save it, then look at the fields, the enabled states, the file size and IsTextEmpty. TearDown
// closes the stream first and frees the window second.
class DocumentState : public ::testing::Test {
protected:
    void SetUp() override
    {
        form = std::make_unique<TKIVForm>();
        OpenInTestFolders(*form, docs.path(), work.path());
        // If this fails, googletest skips the test body but still runs TearDown, which can rely on
        // the window made above.
        ASSERT_TRUE(form->GetCassetteIn());
    }
    void TearDown() override
    {
        // The document is reached through the window, so its stream has to be closed before the
        // reset. The folders are members and go later still, after the window is freed.
        form->Doc().CloseCassetteStream();
        form.reset();
    }
    void type()
    {
        form->Notes.edClass->setText(QStringLiteral("Physics"));
        form->Notes.edSubject->setText(QStringLiteral("Waves"));
        form->Notes.edProfessor->setText(QStringLiteral("Dr. Lee"));
        form->Notes.reDigest->setPlainText(QStringLiteral("Standing waves"));
        form->Notes.reNotes->setPlainText(QStringLiteral("Read chapter 3"));
    }
    // Everything that takes input only while a document is open.
    std::vector<QWidget *> documentControls() const
    {
        std::vector<QWidget *> found;
        // The lookup goes by object name and gives null for a name the window does not have, so a
        // caller must check the pointers before using them.
        for (const char *name :
             {"edClass", "edDate", "edSubject", "edProfessor", "reDigest", "reNotes", "cmFontName", "cmFontSize",
              "editButton", "saveButton", "printButton", "sendButton", "boldButton", "italicButton", "underlineButton",
              "leftButton", "centerButton", "rightButton", "PauseButton", "playButton", "recButton", "stopButton",
              "rewButton", "rewSButton", "forwButton", "forwEButton", "delButton"})
            found.push_back(form->findChild<QWidget *>(QLatin1String(name)));
        return found;
    }

    TempDir work, docs;
    std::unique_ptr<TKIVForm> form;
};

} // namespace

TEST_F(DocumentState, ClosingTheDocumentEmptiesTheNotesAndDisablesItsControls)
{
    type();
    form->SetCassetteIn(false);
    EXPECT_TRUE(form->Notes.edClass->text().isEmpty());
    EXPECT_TRUE(form->Notes.edSubject->text().isEmpty());
    EXPECT_TRUE(form->Notes.edProfessor->text().isEmpty());
    // type() writes nothing to the date field, so this covers whatever the start document left
    // there.
    EXPECT_TRUE(form->Notes.edDate->text().isEmpty());
    EXPECT_TRUE(form->Notes.reDigest->toPlainText().isEmpty());
    EXPECT_TRUE(form->Notes.reNotes->toPlainText().isEmpty());
    EXPECT_FALSE(form->Doc().FModified); // emptying the fields is no change of the document
    EXPECT_TRUE(form->Doc().CurrentKIVFile.empty());
    for (QWidget *control : documentControls()) {
        ASSERT_NE(control, nullptr);
        EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
    }
    // A new document must bring back every control that closing switched off. The loop below needs
    // no null check, because the one above has already ended the test on a missing control.
    form->NewDefaultCassette();
    for (QWidget *control : documentControls())
        EXPECT_TRUE(control->isEnabled()) << control->objectName().toStdString();
}

TEST_F(DocumentState, TheSkinnedSaveButtonSavesTheDocument)
{
    QWidget *save = form->findChild<QWidget *>(QStringLiteral("saveButton"));
    ASSERT_NE(save, nullptr);
    form->show();
    const std::string target = docs.path() + "/saved.kiv";
    // A document whose file does not exist yet goes through Save As, which the test cannot
    // answer: give it a file first.
    ASSERT_TRUE(form->SaveCassette(target, smFull));
    form->Doc().CurrentKIVFile = target;
    // Taken after the first save, when the notes are still empty, so any growth comes from the
    // text set next.
    const int64_t before = FileSizeOf(target);
    form->Notes.reNotes->setPlainText(QStringLiteral("more words in the notes"));
    // Writes the edited notes to their part files before the click.
    form->SaveNotes();
    QTest::mouseClick(save, Qt::LeftButton);
    // A click that did not reach the save command would leave the size equal to the earlier one
    // and fail here.
    EXPECT_GT(FileSizeOf(target), before);
}

TEST_F(DocumentState, TextIsEmptyFollowsTheControlsNotThePartFiles)
{
    EXPECT_TRUE(form->IsTextEmpty());
    // An empty rich edit still writes a rich-text header into its part file.
    form->SaveNotes();
    // Shows that the size of a part file cannot tell whether there is text: the file has bytes in
    // it while the document still counts as empty.
    ASSERT_GT(FileSizeOf(NotePartNames(form->Doc().FTmpRTFFileName, 0).Notes), 0);
    EXPECT_TRUE(form->IsTextEmpty());

    struct Case {
        const char *what;
        std::function<void(TKIVForm &)> set;
        bool empty;
    };
    // Blanks, tabs, line ends and a date do not count as text. One word in any of the other five
    // fields does, even with blanks or a line end around it, as in " x " and "\nword".
    const Case cases[] = {
        {"blanks and line ends in the notes", [](TKIVForm &f) { f.Notes.reNotes->setPlainText(QStringLiteral(" \t\n\n ")); }, true},
        {"a date only", [](TKIVForm &f) { f.Notes.FLectureDate = 36526; f.ShowLectureDate(); }, true},
        {"a course", [](TKIVForm &f) { f.Notes.edClass->setText(QStringLiteral("Physics")); }, false},
        {"a subject", [](TKIVForm &f) { f.Notes.edSubject->setText(QStringLiteral(" x ")); }, false},
        {"a lecturer", [](TKIVForm &f) { f.Notes.edProfessor->setText(QStringLiteral("Lee")); }, false},
        {"a digest", [](TKIVForm &f) { f.Notes.reDigest->setPlainText(QStringLiteral("\nword")); }, false},
        {"notes", [](TKIVForm &f) { f.Notes.reNotes->setPlainText(QStringLiteral("word")); }, false},
    };
    for (const Case &c : cases) {
        // Clears what the row before left behind, so each row is judged by its own field alone.
        form->ClearNotes();
        c.set(*form);
        EXPECT_EQ(form->IsTextEmpty(), c.empty) << c.what;
        // The part files are not what counts.
        form->ClearNotes();
        EXPECT_TRUE(form->IsTextEmpty()) << c.what;
    }
    form->Notes.edClass->setText(QStringLiteral("Physics"));
    // The course set just above would make the result false, so a true result shows that closing
    // emptied the field.
    form->SetCassetteIn(false);
    EXPECT_TRUE(form->IsTextEmpty());
}
