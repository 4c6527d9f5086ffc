/*
 * Drives the dialog that picks sample rate, channels, bits and file type for a new lecture file.
 * FormShow loads the controls from the stored settings, and btnOkClick writes the choice to the
 * document, to the form's settings and to the stored values. Cancel and Esc must leave all of
 * these as they were, so the tests read them back after each way out.
 */
#include "app/KIVMainForm.h"
#include "app/NewCassetteForm.h"
#include "controls/LrSlider.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QLabel>
#include <QRadioButton>
#include <QStandardItemModel>
#include <gtest/gtest.h>

TEST(NewCassetteForm, ShowsTheStoredChoiceAndOkStoresTheNewOne)
{
    TKIVForm form;
    TCassetteForm dialog(&form);
    // The value "9" lies beyond the eight entries, "-1" before them, and "x" is no number, so all
    // three fall back to 44,100 Hz; "5" is taken as an index.
    for (auto [stored, shown] : {std::pair{"9", "44,100 Hz"}, {"-1", "44,100 Hz"}, {"5", "88,200 Hz"}, {"x", "44,100 Hz"}}) {
        form.WriteSetting("RecQuality", stored);
        dialog.FormShow();
        EXPECT_EQ(dialog.TapeFreq->currentText().toStdString(), shown) << stored;
    }
    EXPECT_EQ(dialog.TapeFreq->count(), 8);
    // Rates a lecture file cannot hold are listed but cannot be chosen.
    auto *model = qobject_cast<QStandardItemModel *>(dialog.TapeFreq->model());
    ASSERT_TRUE(model);
    // Entries 0 to 4 can be chosen. Entry 5, 88,200 Hz, cannot, though a stored "5" still shows
    // it.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(model->item(i)->isEnabled(), i <= 4) << i;

    form.WriteSetting("NewFileType", "PCM");
    form.WriteSetting("NewOggQuality", "7");
    dialog.FormShow();
    EXPECT_TRUE(dialog.rbPCM->isChecked());
    EXPECT_FALSE(dialog.sldOggQuality->isEnabled());
    EXPECT_EQ(dialog.labOggQuality->text(), "7");
    dialog.rbOGG->click();
    EXPECT_TRUE(dialog.sldOggQuality->isEnabled());
    dialog.rbPCM->click();

    dialog.TapeFreq->setCurrentIndex(0);
    dialog.rbMonoQ->setChecked(true);
    dialog.rb8Q->setChecked(true);
    dialog.sldOggQuality->SetValue(9);
    EXPECT_EQ(dialog.labOggQuality->text(), "9");
    dialog.btnOkClick();
    // Entry 0 stands for 11,025 Hz, and OK sets both rates of the document from it.
    EXPECT_EQ(form.Doc().FSampleRate, 11025);
    EXPECT_EQ(form.Doc().FPlayRate, 11025);
    EXPECT_EQ(form.Doc().CassChannels, 1);
    EXPECT_EQ(form.Doc().CassBits, 8);
    EXPECT_FALSE(form.Settings.FNewFileTypeOgg);
    EXPECT_EQ(form.Settings.FNewOggQuality, 9); // stored although PCM is chosen
    EXPECT_EQ(form.ReadSetting("RecQuality"), "0");
    EXPECT_EQ(form.ReadSetting("Channels"), "1");
    EXPECT_EQ(form.ReadSetting("Bits"), "8");
    EXPECT_EQ(form.ReadSetting("NewFileType"), "PCM");
    EXPECT_EQ(form.ReadSetting("NewOggQuality"), "9");
}

TEST(NewCassetteForm, CancelAndEscChangeNothing)
{
    TKIVForm form;
    TCassetteForm dialog(&form);
    form.WriteSetting("RecQuality", "3");
    form.WriteSetting("NewFileType", "PCM");
    const int rate = form.Doc().FSampleRate, channels = form.Doc().CassChannels, bits = form.Doc().CassBits;
    for (int way = 0; way < 2; ++way) {
        dialog.open();
        dialog.TapeFreq->setCurrentIndex(0);
        dialog.rbOGG->click();
        if (way == 0) {
            dialog.btnCancel->click();
        } else {
            // Only the key release is sent, without a press, so the close cannot come from
            // QDialog's own handling of a pressed Esc.
            QKeyEvent esc(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(&dialog, &esc);
        }
        EXPECT_NE(dialog.result(), 1) << way;
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(form.Doc().FSampleRate, rate);
        EXPECT_EQ(form.Doc().CassChannels, channels);
        EXPECT_EQ(form.Doc().CassBits, bits);
        EXPECT_FALSE(form.Settings.FNewFileTypeOgg);
        EXPECT_EQ(form.ReadSetting("RecQuality"), "3");
        EXPECT_EQ(form.ReadSetting("NewFileType"), "PCM");
    }
}
