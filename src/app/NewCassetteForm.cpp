/*
 * Lets the user pick the recording format for a new lecture and stores the choice in both the open
 * document and the settings. The constructor only builds and wires the controls; showEvent calls
 * FormShow, which loads the current values into them. Nothing is written until Ok, when btnOkClick
 * copies the controls back before the dialog closes. The main form is used without a null check,
 * so it must exist for as long as the dialog is in use.
 */
#include "NewCassetteForm.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include "KIVMainForm.h"
#include "controls/LrSlider.h"
#include "ShellUtils.h"

// Runs parallel to RateTexts and to the entries of TapeFreq. The index is what "RecQuality"
// stores, so changing the order would change the meaning of saved settings; index 3 is 44,100 Hz.
const int StandardSampleRates[8] = {11025, 22050, 32000, 44100, 48000, 88200, 96000, 192000};
TCassetteForm *CassetteForm = nullptr;

namespace {
const char *RateTexts[8] = {"11,025 Hz", "22,050 Hz", "32,000 Hz", "44,100 Hz",
                            "48,000 Hz", "88,200 Hz", "96,000 Hz", "192,000 Hz"};

// The parent widget owns the button; the group only makes its members exclude one another.
QRadioButton *radio(const char *text, QWidget *parent, QButtonGroup *group)
{
    auto *button = new QRadioButton(QString::fromLatin1(text), parent);
    group->addButton(button);
    return button;
}
} // namespace

TCassetteForm::TCassetteForm(TKIVForm *mainForm, QWidget *parent)
    : QDialog(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), FMainForm(mainForm)
{
    setWindowTitle(QStringLiteral("Select Quality"));
    auto *layout = new QVBoxLayout(this);
    auto *box = new QGroupBox(QStringLiteral("New Lecture file Sound Quality:"), this);
    auto *grid = new QGridLayout(box);
    grid->addWidget(new QLabel(QStringLiteral("Sample rate:"), box), 0, 0);
    TapeFreq = new QComboBox(box);
    grid->addWidget(TapeFreq, 0, 1, 1, 2);

    // All the radio buttons share one parent, where Qt would let just one of them be checked. A
    // group for each question keeps the channel, bit and file type choices independent.
    auto *channels = new QButtonGroup(this);
    rbStereoQ = radio("Stereo", box, channels);
    rbMonoQ = radio("Mono", box, channels);
    grid->addWidget(rbStereoQ, 1, 0);
    grid->addWidget(rbMonoQ, 1, 1);
    auto *bits = new QButtonGroup(this);
    rb8Q = radio("8-bit", box, bits);
    rb16Q = radio("16-bit", box, bits);
    grid->addWidget(rb8Q, 2, 0);
    grid->addWidget(rb16Q, 2, 1);
    auto *kind = new QButtonGroup(this);
    rbPCM = radio("Uncompressed audio data (PCM)", box, kind);
    rbOGG = radio("Compressed audio data (Ogg Vorbis)", box, kind);
    grid->addWidget(rbPCM, 3, 0, 1, 3);
    grid->addWidget(rbOGG, 4, 0, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Compressed audio Quality Level:"), box), 5, 0, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("0"), box), 6, 0, Qt::AlignRight);
    sldOggQuality = new TLrSlider(box);
    sldOggQuality->SetRange(0, 10);
    sldOggQuality->SetIncrement(1);
    // This value and the label's "3" below last only until FormShow loads the stored level.
    sldOggQuality->SetValue(3);
    sldOggQuality->setMinimumWidth(160);
    grid->addWidget(sldOggQuality, 6, 1);
    auto *ten = new QLabel(QStringLiteral("10"), box);
    grid->addWidget(ten, 6, 2);
    labOggQuality = new QLabel(QStringLiteral("3"), box);
    grid->addWidget(labOggQuality, 7, 1, Qt::AlignHCenter);
    layout->addWidget(box);

    auto *buttons = new QHBoxLayout;
    btnOk = new QPushButton(QStringLiteral("Ok"), this);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnOk->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);

    // clicked comes from the user's action and not from setChecked, so FormShow has to set the
    // slider's enabled state itself.
    connect(rbOGG, &QRadioButton::clicked, this, &TCassetteForm::rbOGGClick);
    connect(rbPCM, &QRadioButton::clicked, this, &TCassetteForm::rbPCMClick);
    sldOggQuality->OnChange = [this](TLrCustomSlider *) { sldOggQualityChange(); };
    connect(btnOk, &QPushButton::clicked, this, [this] {
        // The values are stored before done, so a caller that sees result 1 finds them in place.
        // Cancel gives 2, while reject gives 0; only 1 means the choice was taken.
        btnOkClick();
        done(1);
    });
    connect(btnCancel, &QPushButton::clicked, this, [this] { done(2); });
}

void TCassetteForm::showEvent(QShowEvent *event)
{
    // Reloading here drops changes left in the controls by an earlier visit that was cancelled.
    QDialog::showEvent(event);
    FormShow();
}

void TCassetteForm::FormShow()
{
    // The dialog can be shown again, and without this the eight entries would be added a second
    // time. The new entries start out enabled, so the limit below is applied again as well.
    TapeFreq->clear();
    for (const char *text : RateTexts)
        TapeFreq->addItem(QString::fromLatin1(text));
    // A lecture file stores rates up to 48,000 Hz; the higher ones stay listed but cannot be
    // chosen (a document set up with one records at 44,100 Hz).
    if (auto *model = qobject_cast<QStandardItemModel *>(TapeFreq->model()))
        for (int i = 0; i < 8; ++i)
            if (StandardSampleRates[i] > 48000) {
                model->item(i)->setEnabled(false);
                model->item(i)->setToolTip(QStringLiteral("Lecture files hold sample rates up to 48,000 Hz."));
            }
    // Only the low byte counts, and anything above 7 falls back to index 3. A stored -1 becomes
    // 255 and so selects 44,100 Hz; a missing or unreadable setting gives 3 directly.
    const int quality = StrToIntDef(FMainForm->ReadSetting("RecQuality"), 3) & 0xFF;
    TapeFreq->setCurrentIndex(quality < 8 ? quality : 3);
    (FMainForm->Doc().CassChannels == 1 ? rbMonoQ : rbStereoQ)->setChecked(true);
    (FMainForm->Doc().CassBits == 8 ? rb8Q : rb16Q)->setChecked(true);
    sldOggQuality->SetValue(StrToIntDef(FMainForm->ReadSetting("NewOggQuality"), 3));
    // Updates the label directly, so it matches the slider even if SetValue raises no OnChange.
    sldOggQualityChange();
    (FMainForm->ReadSetting("NewFileType") == "OGG" ? rbOGG : rbPCM)->setChecked(true);
    // This must follow the choice of file type above, since the slider is usable only for Ogg.
    sldOggQuality->setEnabled(rbOGG->isChecked());
}

void TCassetteForm::rbOGGClick() { sldOggQuality->setEnabled(rbOGG->isChecked()); }

void TCassetteForm::rbPCMClick() { sldOggQuality->setEnabled(rbOGG->isChecked()); }

void TCassetteForm::sldOggQualityChange() { labOggQuality->setText(QString::number(sldOggQuality->GetValue())); }

void TCassetteForm::btnOkClick()
{
    const int index = TapeFreq->currentIndex();
    // With no entry selected the index is -1 and the rate becomes 44,100 Hz, the same rate
    // FormShow falls back to when it reads that -1 back.
    FMainForm->Doc().FSampleRate = index >= 0 && index < 8 ? StandardSampleRates[index] : 44100;
    FMainForm->Doc().FPlayRate = FMainForm->Doc().FSampleRate;
    FMainForm->WriteSetting("RecQuality", IntToStr(index));
    FMainForm->Doc().CassChannels = rbMonoQ->isChecked() ? 1 : 2;
    FMainForm->Doc().CassBits = rb8Q->isChecked() ? 8 : 16;
    // Channels and bits are saved here, but FormShow takes them from the document and not from
    // these settings.
    FMainForm->WriteSetting("Channels", IntToStr(FMainForm->Doc().CassChannels));
    FMainForm->WriteSetting("Bits", IntToStr(FMainForm->Doc().CassBits));
    FMainForm->Settings.FNewFileTypeOgg = rbOGG->isChecked();
    FMainForm->Settings.FNewOggQuality = sldOggQuality->GetValue();
    // FormShow recognises just the exact text "OGG"; any other value selects PCM.
    FMainForm->WriteSetting("NewFileType", FMainForm->Settings.FNewFileTypeOgg ? "OGG" : "PCM");
    FMainForm->WriteSetting("NewOggQuality", IntToStr(FMainForm->Settings.FNewOggQuality));
}

void TCassetteForm::keyReleaseEvent(QKeyEvent *event)
{
    // The help keys are tried first, and a key used for help goes no further. Escape closes
    // through reject, without storing anything.
    if (OpenHelpOnKey(event, FMainForm->FProgramFolder))
        return;
    if (event->key() == Qt::Key_Escape)
        reject();
    else
        QDialog::keyReleaseEvent(event);
}
