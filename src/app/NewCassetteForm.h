#pragma once
// "Select Quality": the sound quality of a new lecture document (rate, channels, sample width,
// PCM or Ogg Vorbis with its quality level).
#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class TLrSlider;
class TKIVForm;

class TCassetteForm : public QDialog {
    Q_OBJECT
public:
    TCassetteForm(TKIVForm *mainForm, QWidget *parent = nullptr);

    void FormShow();
    void btnOkClick();
    void rbOGGClick();
    void rbPCMClick();
    void sldOggQualityChange();

    QComboBox *TapeFreq = nullptr;
    QRadioButton *rbStereoQ = nullptr, *rbMonoQ = nullptr, *rb8Q = nullptr, *rb16Q = nullptr, *rbPCM = nullptr,
                 *rbOGG = nullptr;
    TLrSlider *sldOggQuality = nullptr;
    QLabel *labOggQuality = nullptr;
    QPushButton *btnOk = nullptr, *btnCancel = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;

private:
    TKIVForm *FMainForm;
};

// The sample rates the dialog offers, index by index.
extern const int StandardSampleRates[8];

extern TCassetteForm *CassetteForm;
