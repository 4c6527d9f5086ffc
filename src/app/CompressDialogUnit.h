#pragma once
// The options of "Compress Lecture file ..." and "Decompress Lecture file ...": the sample rate of
// the result (rates up to the document's own) and, for compress, the Ogg Vorbis quality level.
#include <QDialog>
#include <QStringList>

#include <cstdint>

class QFrame;
class QLabel;
class QListWidget;
class QPushButton;
class TLrSlider;

class TCompressDialog : public QDialog {
    Q_OBJECT
public:
    explicit TCompressDialog(QWidget *parent = nullptr);

    // Lays the dialog out for decompressing a document at rate.
    void PrepareDecompress(int32_t rate);
    // Lays the dialog out for compressing a document at rate with the given quality.
    void PrepareCompress(int32_t rate, int32_t quality);
    // The rate of the selected row; fallback when none is selected or its value is no number.
    int32_t ChosenRate(int32_t fallback) const;
    int32_t ChosenQuality() const;

    void QLSliderChange();
    void SRListBoxClick();
    void SRListBoxKeyUp() { SRListBoxClick(); }

    QLabel *Label1 = nullptr, *Label3 = nullptr, *Label4 = nullptr, *Label5 = nullptr;
    QLabel *SRLabel = nullptr, *QLLabel = nullptr;
    QListWidget *SRListBox = nullptr;
    QFrame *QLPanel = nullptr, *BottomPanel = nullptr;
    TLrSlider *QLSlider = nullptr;
    QPushButton *btnOk = nullptr, *btnCancel = nullptr;
    // The rate in Hz of each row of SRListBox, as decimal text.
    QStringList FRateValues;

private:
    void BuildRateList(int32_t rate);
    void SetClientHeight(int height);
};
