// The Export command of the main window: the options dialog readied for the document, then the
// text and the audio written where the dialog says.
#include "../conversion/OggTestSupport.h"
#include "../recorder/DocumentFixtures.h"
#include "FormFolders.h"
#include "app/ChangeClothesUnit1.h"
#include "app/ExportUnit.h"
#include "app/KIVMainForm.h"
#include "conversion/MVAConv.h"
#include "conversion/MvOggVorbis.h"
#include "recorder/SectionDirectory.h"
#include "recorder/WorkingFiles.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <functional>

namespace {

// Answers the next export dialog once it is up.
void AnswerDialog(std::function<void(TExportForm &)> answer)
{
    // The zero timer fires when an event loop next runs, which for these tests is the one that
    // runs while the dialog is up. So AnswerDialog has to be called before Export1Click. The timer
    // fires once and does not try again: if no export dialog is visible at that moment, the answer
    // is dropped. The answer is copied into the timer, but locals it holds by reference must still
    // exist when it runs.
    QTimer::singleShot(0, [answer] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *dialog = qobject_cast<TExportForm *>(w); dialog && dialog->isVisible()) {
                answer(*dialog);
                return;
            }
    });
}

// Fixture for the export tests. It adds a working cassette with known audio to the window, folders
// and scripted message boxes of its base class.
class ExportCommand : public WindowInTestFolders {
protected:
    std::string folder() const { return work.path() + "/"; }
    // Three sections of stereo 16-bit sine at 44100 Hz, of 0.5, 0.25 and 0.1 s.
    void RecordSections()
    {
        // The stream is let go while the cassette file is replaced, and opened again at the end on
        // the new file.
        form->Doc().CloseCassetteStream();
        const oggtest::PcmFormat stereo {44100, 2, 16};
        std::string audio, entries;
        uint32_t n = 0;
        for (const double s : seconds) {
            const std::vector<uint8_t> pcm = oggtest::Generate(oggtest::Signal::Sine, stereo, s);
            const auto start = static_cast<uint32_t>(audio.size());
            audio.append(pcm.begin(), pcm.end());
            // An entry holds a number counted from 1 and the byte range of its section, the end
            // being the start of the next. At 4 bytes a frame, 0.5 s is 88200 bytes, so the first
            // section is 0 to 88200 and the second, 0.25 s long, 88200 to 132300.
            entries += fixture::entry(++n, start, static_cast<uint32_t>(audio.size()));
        }
        // The order in the file is audio, header, then section entries, so the offsets in the
        // entries count from the start of the file.
        fixture::write(WorkingFiles::Cassette(folder()), audio + fixture::header(MakePcmFormatWord(2, 16, 44100)) + entries);
        form->Doc().FCassType = ctPCM;
        ASSERT_TRUE(form->ReadCassetteFooter());
        form->Doc().OpenCassetteStream(WorkingFiles::Cassette(folder()), fmOpenReadWrite | fmShareDenyWrite);
    }
    const std::vector<double> seconds {0.5, 0.25, 0.1};
};

TEST_F(ExportCommand, EverySectionToWavFromTheDialog)
{
    RecordSections();
    const std::string target = docs.file("talk.wav");
    // Starts as true so that the check below also fails if the dialog is never answered.
    bool textEnabled = true;
    AnswerDialog([&](TExportForm &dialog) {
        textEnabled = dialog.ckbText->isEnabled();
        dialog.rbWAV->setChecked(true);
        dialog.rbAllSections->setChecked(true);
        dialog.rbMultiFileOption->setChecked(true);
        dialog.cmbQuality->setCurrentIndex(1); // 22,050 Hz
        dialog.cbStereo->setChecked(false);
        // As the file choice leaves them.
        dialog.SaveAudioFileName = QString::fromStdString(target);
        dialog.eAudioFileName->setText(dialog.SaveAudioFileName);
        dialog.btnOk->click();
    });
    // What the progress window shows as each file begins.
    TMVAConv &conv = form->Converter();
    std::vector<std::pair<QString, uint32_t>> progress;
    // The capture copies the window's own handler before the assignment replaces it. The wrapper
    // calls that handler first, because the caption and colour it records are read from the
    // progress window afterwards.
    conv.OnConversionBegin = [&, begin = conv.OnConversionBegin](void *sender, int64_t min, int64_t max, int title,
                                                                   const std::string &subst, uint32_t colour) {
        begin(sender, min, max, title, subst, colour);
        progress.emplace_back(form->Conversion.FOggProgressForm->Caption(), form->Conversion.FOggProgressForm->Gauge->ForeColor);
    };
    form->Export1Click();

    EXPECT_EQ(progress, (std::vector<std::pair<QString, uint32_t>> {
                            {"Exporting talk001.wav", 0x0080FF}, {"Exporting talk002.wav", 0x0080FF}, {"Exporting talk003.wav", 0x0080FF}}));
    EXPECT_FALSE(textEnabled) << "the document has no text";
    std::vector<std::string> files;
    for (size_t i = 0; i < seconds.size(); ++i) {
        files.push_back(docs.file("talk00" + std::to_string(i + 1) + ".wav"));
        int32_t rate = 0, channels = 0, bits = 0;
        ASSERT_TRUE(TMvOggVorbis::WavInfo(files.back(), rate, channels, bits)) << files.back();
        EXPECT_EQ(rate, 22050);
        EXPECT_EQ(channels, 1);
        // A plain PCM header takes 44 bytes and a mono 16-bit sample 2. The first file should hold
        // 0.5 * 22050 = 11025 samples; the second comes to 5512.5, so an exact match is not
        // possible and 2 samples of slack are allowed.
        EXPECT_NEAR((FileSizeOf(files.back()) - 44) / 2.0, seconds[i] * 22050, 2);
    }
    // One box reports all three files, not one box for each.
    ASSERT_EQ(boxes.dialogs->shown.size(), 1u);
    EXPECT_EQ(boxes.dialogs->shown[0].caption, "Quorvel - MAC");
    EXPECT_EQ(boxes.dialogs->shown[0].text.toStdString(),
              "Export Done! Files:\r\n  talk001.wav,\r\n  talk002.wav,\r\n  talk003.wav\r\ncreated!");
    EXPECT_FALSE(form->Doc().FBusy);
    EXPECT_FALSE(form->Doc().GetSleep()) << "the working cassette is open again";
    EXPECT_EQ(form->Conversion.FOggProgressForm, nullptr);
}

TEST_F(ExportCommand, TextOnlyDocumentWritesTheRtfAndSaysSo)
{
    form->Notes.edClass->setText("Physics");
    form->Notes.edSubject->setText("Lenses");
    const std::string target = docs.file("notes.rtf");
    bool audioEnabled = true;
    AnswerDialog([&](TExportForm &dialog) {
        audioEnabled = dialog.ckbAudio->isEnabled();
        dialog.SaveTextFileName = QString::fromStdString(target);
        dialog.eTextFileName->setText(dialog.SaveTextFileName);
        dialog.btnOk->click();
    });
    form->Export1Click();

    EXPECT_FALSE(audioEnabled) << "the document has no audio";
    EXPECT_TRUE(form->Conversion.FTextExported);
    const std::vector<uint8_t> rtf = oggtest::ReadAll(target);
    const std::string text(rtf.begin(), rtf.end());
    // Searching backwards from position 0 can match only at the very start, so this tests for a
    // prefix.
    EXPECT_EQ(text.rfind("{\\rtf1", 0), 0u);
    EXPECT_NE(text.find("Course: Physics"), std::string::npos);
    EXPECT_NE(text.find("Subject: Lenses"), std::string::npos);
    // Ends the test before back() is used on an empty list.
    ASSERT_FALSE(boxes.dialogs->shown.empty());
    EXPECT_EQ(boxes.dialogs->shown.back().caption, "Quorvel - RTF");
    EXPECT_EQ(boxes.dialogs->shown.back().text, "Export Done! File notes.rtf created!");
}

TEST_F(ExportCommand, NothingToExportOrBusyShowsNoDialog)
{
    bool shown = false;
    // One answer covers both calls below. Should a dialog come up after all, it is noted and
    // cancelled, so the test fails instead of waiting for input.
    AnswerDialog([&](TExportForm &dialog) {
        shown = true;
        dialog.btnCancel->click();
    });
    form->Export1Click(); // an empty new document
    // With audio in place the document is no longer empty, so only the playing flag can hold back
    // the second call.
    RecordSections();
    form->FPlaying = true;
    form->Export1Click();
    form->FPlaying = false;
    // With no dialog shown, the timer may still be waiting. Running it here lets it finish while
    // the local it refers to still exists.
    QApplication::processEvents();
    EXPECT_FALSE(shown);
}

} // namespace
