// The export options dialog: the quality note, the extension that follows the type, the enabled
// states and the file name choices.
#include "app/ExportUnit.h"
#include "controls/LrSpinEdit.h"

#include "fakes/TempDir.h"

#include <gtest/gtest.h>

#include <QTest>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <deque>

namespace {

// Drives the export options dialog without a real file chooser or stored settings. SetUp replaces
// the dialog's callbacks: each file choice is noted in runs and takes its result from the front of
// answers, while the export folder is read from and written to a plain string. A test sets the
// document's properties or calls Prepare, shows the dialog where needed, works the controls and
// reads back their states. Answers must be queued before the button that uses them is clicked.
struct ExportDialog : ::testing::Test {
    void SetUp() override
    {
        form.RunSaveDialog = [this](const QString &title, const QString &filter, const QString &suffix,
                                    const QString &folder, QString &fileName) {
            // Noted before the answer is looked at, so a cancelled choice is listed too.
            runs.push_back({title, filter, suffix, folder});
            // An empty answer is used up and counts as cancel; a queue that has run out also
            // cancels. With "/docs/notes.rtf" and "" queued, the first call gives the name and the
            // second returns false.
            if (answers.empty() || answers.front().isEmpty()) {
                if (!answers.empty())
                    answers.pop_front();
                return false;
            }
            fileName = answers.front();
            answers.pop_front();
            return true;
        };
        form.ReadExportFolder = [this] { return exportFolder; };
        form.WriteExportFolder = [this](const std::string &folder) { exportFolder = folder; };
        // Where the file choice starts while no export folder has been stored.
        form.CurrentFolder = [] { return std::string("/current/"); };
    }
    struct Run {
        QString title, filter, suffix, folder;
    };
    TExportForm form;
    std::deque<QString> answers; // "" = cancel
    std::vector<Run> runs;
    std::string exportFolder;
};

TEST_F(ExportDialog, QualityNoteTellsWhetherTheSoundChanges)
{
    // The document's format has to be set before the dialog is shown, since showing it sets the
    // boxes and the rate from these values.
    form.CassChannels = 1;
    form.CassBits = 8;
    form.FSampleRate = 22050;
    form.show();
    EXPECT_FALSE(form.cbStereo->isChecked());
    EXPECT_FALSE(form.cb16bit->isChecked());
    EXPECT_EQ(form.cmbQuality->currentText(), "22,050 Hz");
    EXPECT_EQ(form.Label1->text(), "(No change in Original Sound Quality)");
    form.cbStereo->click();
    EXPECT_EQ(form.Label1->text(), "(This operation may take a while)");
    // Back to mono, so that the rate is the only difference when the note is checked next.
    form.cbStereo->click();
    form.cmbQuality->setCurrentIndex(0);
    EXPECT_EQ(form.Label1->text(), "(This operation may take a while)");
    // A rate outside the list selects nothing.
    form.hide();
    form.FSampleRate = 16000;
    form.show();
    EXPECT_EQ(form.cmbQuality->currentIndex(), -1);
    // With nothing selected SelectedRate falls back to 11025, while ChosenRate, tested further
    // down, returns the rate it is given.
    EXPECT_EQ(form.SelectedRate(), 11025);
}

TEST_F(ExportDialog, TypeChoiceSetsTheExtensionAndTheQualityControls)
{
    form.show();
    answers = {"/out/talk.wav"};
    form.btnAudioFileName->click();
    EXPECT_EQ(form.eAudioFileName->text(), "/out/talk.wav");
    EXPECT_EQ(runs.back().title, "Export Audio");
    EXPECT_EQ(runs.back().filter, "WAV Files (*.wav)");
    // exportFolder is still empty here, so the choice starts in the current folder. After it, the
    // folder part of the chosen name is stored with its closing slash.
    EXPECT_EQ(runs.back().folder, "/current/");
    EXPECT_EQ(exportFolder, "/out/");

    form.rbOGG->click();
    EXPECT_EQ(form.eAudioFileName->text(), "/out/talk.ogg");
    EXPECT_TRUE(form.sedQuality->isEnabled());
    // isHidden reports the widget's own hidden state, whereas isVisible would also depend on its
    // parents.
    EXPECT_TRUE(form.cb16bit->isHidden());
    // The quality is a whole number 0..10 stepped by the standard up-down buttons.
    EXPECT_EQ(form.sedQuality->GetValueType(), vtInt);
    EXPECT_EQ(form.sedQuality->GetButtonKind(), bkStandard);
    EXPECT_EQ(form.sedQuality->text(), "3");
    QTest::keyClick(form.sedQuality, Qt::Key_Up);
    EXPECT_EQ(form.sedQuality->text(), "4");
    QTest::keyClick(form.sedQuality, Qt::Key_Period);
    EXPECT_EQ(form.sedQuality->text(), "4") << "no tenths";
    // A value above the range is cut to the upper limit: 12 becomes 10.
    form.sedQuality->SetValue(12);
    EXPECT_EQ(form.sedQuality->text(), "10");
    form.rbMP3->click();
    EXPECT_EQ(form.eAudioFileName->text(), "/out/talk.mp3");
    EXPECT_FALSE(form.sedQuality->isEnabled());
    form.rbWAV->click();
    EXPECT_FALSE(form.cb16bit->isHidden());
    EXPECT_EQ(form.eAudioFileName->text(), "/out/talk.wav");
}

TEST_F(ExportDialog, AudioOptionsFollowTheirBoxAndTheSectionScope)
{
    form.show();
    // The file choice needs two things at once: the audio box ticked and all sections chosen. At
    // first only the box is ticked.
    EXPECT_FALSE(form.rbSingleFileOption->isEnabled());
    form.ckbAudio->click();
    for (QWidget *w : {static_cast<QWidget *>(form.rbWAV), static_cast<QWidget *>(form.rbOneSection),
                       static_cast<QWidget *>(form.rbAllSections), static_cast<QWidget *>(form.rbSingleFileOption),
                       static_cast<QWidget *>(form.cmbQuality), static_cast<QWidget *>(form.btnAudioFileName)})
        EXPECT_FALSE(w->isEnabled());
    form.ckbAudio->click();
    EXPECT_TRUE(form.rbWAV->isEnabled());
    EXPECT_FALSE(form.rbSingleFileOption->isEnabled()); // "Export Current Section" is checked
    form.rbAllSections->click();
    EXPECT_TRUE(form.rbMultiFileOption->isEnabled());
    // Turning audio off and on again must not lose the section choice, so the file choice comes
    // back enabled.
    form.ckbAudio->click();
    form.ckbAudio->click();
    EXPECT_TRUE(form.rbMultiFileOption->isEnabled());

    form.ckbText->click();
    EXPECT_FALSE(form.btnTextFileName->isEnabled());
}

TEST_F(ExportDialog, CancelledChoiceEmptiesTheNameAndTheFolderSettingIsUsed)
{
    TempDir exports;
    exportFolder = exports.path() + "/";
    form.show();
    // The first choice gives a name and the second is a cancel.
    answers = {"/docs/notes.rtf", ""};
    form.btnTextFileName->click();
    EXPECT_EQ(form.eTextFileName->text(), "/docs/notes.rtf");
    EXPECT_EQ(runs.back().title, "Export Text");
    EXPECT_EQ(runs.back().folder.toStdString(), exports.path() + "/");
    // The folder of the chosen file replaces the stored one.
    EXPECT_EQ(exportFolder, "/docs/");
    form.btnTextFileName->click();
    EXPECT_TRUE(form.eTextFileName->text().isEmpty());
    // Shown again, the dialog forgets the shown names but keeps the choices.
    form.rbOGG->click();
    form.hide();
    form.show();
    EXPECT_TRUE(form.rbOGG->isChecked());
    EXPECT_TRUE(form.eAudioFileName->text().isEmpty());
}

TEST_F(ExportDialog, PreparedForTheDocumentsRateKindAndContents)
{
    struct Case {
        int32_t rate;
        int items;
    } rates[] = {{11025, 1}, {16000, 2}, {22050, 2}, {44100, 4}, {48000, 5}, {192000, 8}};
    for (const Case &c : rates) {
        // Each call has to rebuild the list, not add to it, or the counts would grow from row to
        // row. For 16000 the list goes on to 22,050 Hz, the first rate not below the document's,
        // which gives the same two items as 22050.
        form.Prepare(false, true, true, 3, c.rate);
        EXPECT_EQ(form.cmbQuality->count(), c.items) << c.rate;
        EXPECT_EQ(form.cmbQuality->itemText(0), "11,025 Hz");
    }

    // A compressed document offers no MP3 and no quality; an MP3 choice becomes OGG.
    form.rbMP3->setChecked(true);
    // MP3 was ticked just before, so Prepare has to move the choice as well as hide the button.
    // This document is compressed, has no text and has one section.
    form.Prepare(true, false, true, 1, 22050);
    EXPECT_TRUE(form.rbMP3->isHidden());
    EXPECT_TRUE(form.Panel3->isHidden());
    EXPECT_EQ(form.ChosenType(), TExportType::OGG);
    EXPECT_FALSE(form.ckbText->isEnabled());
    EXPECT_FALSE(form.ckbText->isChecked());
    EXPECT_TRUE(form.ckbAudio->isChecked());
    EXPECT_EQ(form.ChosenScope(), TExportScope::MSG) << "one section: the current one";

    // Preparing the same dialog for an uncompressed document must undo the hiding done for the one
    // before.
    form.Prepare(false, true, true, 3, 44100);
    EXPECT_FALSE(form.rbMP3->isHidden());
    // The section choice and the file choice are two groups of their own.
    form.rbAllSections->setChecked(true);
    EXPECT_FALSE(form.rbOneSection->isChecked());
    EXPECT_TRUE(form.rbSingleFileOption->isChecked());
    form.rbMultiFileOption->setChecked(true);
    EXPECT_TRUE(form.rbAllSections->isChecked());
    // The scope comes from both groups: all sections in several files is ALL, all sections in a
    // single file is CST, and the current section is MSG.
    EXPECT_EQ(form.ChosenScope(), TExportScope::ALL);
    form.rbSingleFileOption->setChecked(true);
    EXPECT_EQ(form.ChosenScope(), TExportScope::CST);
    // No item selected: the document's own rate.
    form.cmbQuality->setCurrentIndex(-1);
    // The argument is used only when no item is selected; with the second item selected the same
    // call returns 22050.
    EXPECT_EQ(form.ChosenRate(16000), 16000);
    form.cmbQuality->setCurrentIndex(1);
    EXPECT_EQ(form.ChosenRate(16000), 22050);
}

} // namespace
