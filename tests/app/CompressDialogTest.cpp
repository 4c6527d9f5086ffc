// The compress options dialog, and the window's compress and decompress commands end to end.
#include "../conversion/OggTestSupport.h"
#include "../recorder/DocumentFixtures.h"
#include "FormFolders.h"
#include "app/CompressDialogUnit.h"
#include "app/KIVMainForm.h"
#include "controls/LrSlider.h"
#include "fakes/ScriptedDialogs.h"
#include "fakes/TempDir.h"
#include "recorder/SectionDirectory.h"
#include "recorder/WorkingFiles.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>

#include <functional>

namespace {

// Reads the rows top to bottom, so a test can compare the whole list, order included, in one
// assertion; an empty list gives an empty result.
QStringList Rows(const QListWidget &list)
{
    QStringList rows;
    for (int i = 0; i < list.count(); ++i)
        rows << list.item(i)->text();
    return rows;
}

TEST(CompressDialog, RateListHoldsTheStandardRatesUpToTheDocumentsOwn)
{
    struct Case {
        int rate;
        QStringList rows;
    };
    // A document rate between two standard rates ends the list at the next standard one: 16000
    // lies between 11,025 and 22,050, so 22,050 is the last row.
    const Case cases[] = {
        {44100, {"11,025 Hz", "22,050 Hz", "32,000 Hz", "44,100 Hz"}},
        {16000, {"11,025 Hz", "22,050 Hz"}},
        {48000, {"11,025 Hz", "22,050 Hz", "32,000 Hz", "44,100 Hz", "48,000 Hz"}},
        // Rates above 48000 Hz cannot be kept in a document's directory and are not offered.
        {96000, {"11,025 Hz", "22,050 Hz", "32,000 Hz", "44,100 Hz", "48,000 Hz"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rate);
        TCompressDialog dialog;
        dialog.PrepareCompress(c.rate, 3);
        EXPECT_EQ(Rows(*dialog.SRListBox), c.rows);
        // The last row starts out selected, while the label shows the document's own rate. For
        // 16000 the selected row reads 22,050 Hz and the label 16000 Hz.
        EXPECT_EQ(dialog.SRListBox->currentRow(), c.rows.size() - 1);
        EXPECT_EQ(dialog.SRLabel->text(), QStringLiteral("Sample Rate: %1 Hz").arg(c.rate));
        EXPECT_EQ(dialog.windowTitle(), "Compress Lecture file ...");
    }
}

TEST(CompressDialog, SliderAndListSetTheirLabelsAndTheChoice)
{
    TCompressDialog dialog;
    dialog.PrepareCompress(44100, 4);
    EXPECT_EQ(dialog.QLLabel->text(), "Quality Level: 4");
    dialog.QLSlider->SetValue(7);
    EXPECT_EQ(dialog.QLLabel->text(), "Quality Level: 7");
    dialog.show();
    QListWidget &list = *dialog.SRListBox;
    // The click goes to the viewport, because item rectangles are in viewport coordinates and the
    // view takes its mouse input there.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualItemRect(list.item(1)).center());
    EXPECT_EQ(dialog.SRLabel->text(), "Sample Rate: 22050 Hz");
    EXPECT_EQ(dialog.ChosenRate(44100), 22050);
    EXPECT_EQ(dialog.ChosenQuality(), 7);
    QTest::keyClick(&list, Qt::Key_Up);
    EXPECT_EQ(dialog.SRLabel->text(), "Sample Rate: 11025 Hz");

    // A press on the ruler beyond the thumb pages towards the pointer one step at a time.
    TLrSlider &slider = *dialog.QLSlider;
    // A point two pixels inside the ruler's right edge at half height, well beyond the thumb,
    // which stands at 7.
    const QPoint nearEnd = slider.RulerOrigin() + QPoint(slider.RulerBitmap().width() - 2, slider.RulerBitmap().height() / 2);
    QTest::mousePress(&slider, Qt::LeftButton, {}, nearEnd);
    EXPECT_EQ(dialog.QLLabel->text(), "Quality Level: 8");
    EXPECT_TRUE(slider.PagingTimerActive());
    // The timer step is called directly instead of waiting for it: the press moved 7 to 8, this
    // step moves 8 to 9.
    slider.TimerTrack();
    EXPECT_EQ(dialog.ChosenQuality(), 9);
    QTest::mouseRelease(&slider, Qt::LeftButton, {}, nearEnd);
    EXPECT_FALSE(slider.PagingTimerActive());
    QTest::keyClick(&slider, Qt::Key_Home);
    EXPECT_EQ(dialog.QLLabel->text(), "Quality Level: 0");
}

TEST(CompressDialog, LayoutsOfTheLowestRateAndOfDecompress)
{
    TCompressDialog compress;
    compress.PrepareCompress(11025, 3);
    // The dialog is never shown here, so isVisible() would be false for every child; isHidden()
    // tells which ones were hidden on purpose.
    EXPECT_TRUE(compress.Label1->isHidden());
    EXPECT_TRUE(compress.SRListBox->isHidden());
    // The quality panel moves up into the place of the hidden list, and the bottom panel and
    // dialog height follow from it, so a change to one offset shifts the rest.
    EXPECT_EQ(compress.QLPanel->y(), compress.SRListBox->y() - 8);
    EXPECT_EQ(compress.BottomPanel->y(), compress.QLPanel->y() + compress.QLPanel->height() + 8);
    EXPECT_EQ(compress.height(), compress.BottomPanel->y() + compress.BottomPanel->height() + 16);
    EXPECT_EQ(compress.ChosenRate(11025), 11025);

    TCompressDialog decompress;
    decompress.PrepareDecompress(22050);
    EXPECT_EQ(decompress.windowTitle(), "Decompress Lecture file ...");
    EXPECT_TRUE(decompress.QLPanel->isHidden());
    EXPECT_TRUE(decompress.QLLabel->isHidden());
    EXPECT_EQ(Rows(*decompress.SRListBox), (QStringList {"11,025 Hz", "22,050 Hz"}));
    EXPECT_EQ(decompress.BottomPanel->y(), decompress.SRListBox->y() + decompress.SRListBox->height() + 8);
    EXPECT_EQ(decompress.height(), decompress.BottomPanel->y() + decompress.BottomPanel->height() + 16);
}

// Answers the next compress dialog once it is up.
void AnswerDialog(std::function<void(TCompressDialog &)> answer)
{
    // The zero timer fires only once an event loop runs, which is after the command has opened its
    // dialog, so call this before the command. It fires once: each command needs its own call. The
    // answer is captured by copy because this function has returned by then.
    QTimer::singleShot(0, [answer] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *dialog = qobject_cast<TCompressDialog *>(w); dialog && dialog->isVisible()) {
                answer(*dialog);
                return;
            }
    });
}

class CompressCommand : public WindowInTestFolders {
protected:
    // The trailing slash is part of the folder name handed to the WorkingFiles helpers.
    std::string folder() const { return work.path() + "/"; }
};

TEST_F(CompressCommand, CompressesAndDecompressesTheOpenDocument)
{
    // Two sections of stereo 16-bit sine at 44100 Hz, 1 s and 2 s.
    form->Doc().CloseCassetteStream();
    const oggtest::PcmFormat stereo {44100, 2, 16};
    const std::vector<uint8_t> one = oggtest::Generate(oggtest::Signal::Sine, stereo, 1);
    const std::vector<uint8_t> two = oggtest::Generate(oggtest::Signal::Sine, stereo, 2);
    std::string audio(one.begin(), one.end());
    audio.append(two.begin(), two.end());
    const auto size = static_cast<uint32_t>(audio.size());
    // The audio is followed by a header and one entry per section, with byte offsets into the
    // audio. At 176400 bytes a second, the sections run from 0 to 176400 and from 176400 to
    // 529200.
    fixture::write(WorkingFiles::Cassette(folder()), audio + fixture::header(MakePcmFormatWord(2, 16, 44100))
                                                         + fixture::entry(1, 0, static_cast<uint32_t>(one.size()))
                                                         + fixture::entry(2, static_cast<uint32_t>(one.size()), size));
    form->Doc().FCassType = ctPCM;
    ASSERT_TRUE(form->ReadCassetteFooter());
    form->Doc().OpenCassetteStream(WorkingFiles::Cassette(folder()), fmOpenReadWrite | fmShareDenyWrite);
    // Cleared so that the flag found set afterwards can only come from the compress command.
    form->Doc().FModified = false;
    boxes.dialogs->progressCaptions.clear();

    AnswerDialog([](TCompressDialog &dialog) {
        // Row 1 is 22,050 Hz in the list for a 44100 Hz document.
        dialog.SRListBox->setCurrentRow(1);
        dialog.QLSlider->SetValue(5);
        dialog.btnOk->click();
    });
    form->Compress1Click();

    EXPECT_TRUE(form->Doc().FCassTypeIsVorbis);
    EXPECT_EQ(form->Doc().FSampleRate, 22050);
    EXPECT_TRUE(form->Doc().FModified);
    EXPECT_FALSE(form->Doc().FBusy);
    // Compressing replaces the single cassette file with one file per section.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(WorkingFiles::Cassette(folder()))));
    EXPECT_TRUE(QFile::exists(QString::fromStdString(WorkingFiles::SectionFile(folder(), 2))));
    const auto footer = form->Doc().ReadWorkingDirectoryFile(true);
    ASSERT_TRUE(footer);
    EXPECT_EQ(footer->FormatWord, MakeOggFormatWord(5, 22050));
    EXPECT_EQ(form->Doc().FMessageNumber, 1);

    // A cancelled dialog changes nothing.
    AnswerDialog([](TCompressDialog &dialog) { dialog.btnCancel->click(); });
    // The same command decompresses when the document is already compressed, so this cancels a
    // decompress dialog.
    form->Compress1Click();
    EXPECT_TRUE(form->Doc().FCassTypeIsVorbis);

    form->Doc().FModified = false;
    // Accepting without a choice takes the preselected last row, 22,050 Hz, so the rate stays as
    // it was.
    AnswerDialog([](TCompressDialog &dialog) { dialog.btnOk->click(); });
    form->Compress1Click();

    EXPECT_FALSE(form->Doc().FCassTypeIsVorbis);
    EXPECT_EQ(form->Doc().FSampleRate, 22050);
    EXPECT_EQ(form->Doc().CassChannels, 2);
    EXPECT_EQ(form->Doc().CassBits, 16);
    EXPECT_TRUE(form->Doc().FModified);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(WorkingFiles::SectionFile(folder(), 1))));
    const auto directory = form->Doc().ReadWorkingDirectoryFile(false);
    ASSERT_TRUE(directory);
    ASSERT_EQ(directory->Entries.size(), 2u);
    // A stereo 16-bit frame takes 4 bytes, so the byte length divided by 4 gives frames: two
    // seconds at 22050 Hz is 44100, with 64 frames of tolerance for the conversion.
    EXPECT_NEAR((directory->Entries[1].End - directory->Entries[1].Start) / 4.0, 2 * 22050, 64);
    // The captions span all three commands: one from compressing, none from the cancelled dialog,
    // and one per section from decompressing.
    EXPECT_EQ(boxes.dialogs->progressCaptions,
              (std::vector<std::string> {"Compressing file...", "Decompressing Section #1", "Decompressing Section #2"}));
    EXPECT_TRUE(boxes.dialogs->shown.empty());
}

} // namespace
