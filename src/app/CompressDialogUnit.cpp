/*
 * Sets up one dialog for two tasks: choosing a sample rate for decompressing, or a rate and a
 * quality level for compressing. The constructor places the controls at fixed coordinates;
 * PrepareDecompress or PrepareCompress then hides what the task does not need and closes the gap.
 * Neither shows a hidden control again, so a dialog object takes one Prepare call. Row k of
 * SRListBox and entry k of FRateValues belong together and are filled and cleared together. User
 * input changes only the labels; the result is read through ChosenRate and ChosenQuality.
 */
#include "app/CompressDialogUnit.h"

#include "controls/LrSlider.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

namespace {

struct RateRow {
    const char *text;
    int32_t value;
};
// The rates offered. Rates above 48000 Hz are left out: the directory's format word keeps the rate
// in 16 bits and a document accepts only these five.
constexpr RateRow RateTable[] = {
    {"11,025 Hz", 11025}, {"22,050 Hz", 22050}, {"32,000 Hz", 32000}, {"44,100 Hz", 44100}, {"48,000 Hz", 48000},
};

constexpr int DialogWidth = 240;

QFrame *LoweredPanel(QWidget *parent)
{
    auto *panel = new QFrame(parent);
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    return panel;
}

// Forwards every key release of the list to the dialog's handler.
class KeyUpFilter : public QObject {
public:
    // The dialog is the filter's parent and deletes it, so FDialog stays valid while the filter is
    // in use.
    KeyUpFilter(TCompressDialog *dialog) : QObject(dialog), FDialog(dialog) {}
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Arrow keys move the current row without an itemClicked signal, so the rate label is
        // refreshed here; by the release the list has already moved the row.
        if (event->type() == QEvent::KeyRelease)
            FDialog->SRListBoxKeyUp();
        return QObject::eventFilter(watched, event);
    }

private:
    TCompressDialog *FDialog;
};

} // namespace

TCompressDialog::TCompressDialog(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                          | Qt::WindowStaysOnTopHint)
{
    Label1 = new QLabel(QStringLiteral("Change Sample Rate:"), this);
    Label1->setGeometry(8, 8, DialogWidth - 16, 16);
    SRListBox = new QListWidget(this);
    SRListBox->setGeometry(8, 28, DialogWidth - 16, 96);

    QLPanel = LoweredPanel(this);
    QLPanel->setGeometry(8, 132, DialogWidth - 16, 72);
    Label3 = new QLabel(QStringLiteral("Compression Quality:"), QLPanel);
    Label3->setGeometry(8, 6, DialogWidth - 32, 16);
    // The program's slider: its ruler and thumb pictures, tick points, and a press on the ruler
    // that pages the thumb towards the pointer one step at a time.
    QLSlider = new TLrSlider(QLPanel);
    QLSlider->setGeometry(8, 24, DialogWidth - 32, 24);
    QLSlider->SetRange(0, 10);
    QLSlider->SetIncrement(1);
    QLSlider->SetValue(3);
    Label4 = new QLabel(QStringLiteral("0"), QLPanel);
    Label4->setGeometry(8, 50, 24, 16);
    Label5 = new QLabel(QStringLiteral("10"), QLPanel);
    Label5->setGeometry(DialogWidth - 48, 50, 24, 16);
    Label5->setAlignment(Qt::AlignRight);

    BottomPanel = LoweredPanel(this);
    BottomPanel->setGeometry(8, 212, DialogWidth - 16, 72);
    SRLabel = new QLabel(QStringLiteral("Sample Rate: 44100 Hz"), BottomPanel);
    SRLabel->setGeometry(8, 6, DialogWidth - 32, 16);
    QLLabel = new QLabel(QStringLiteral("Quality Level: 3"), BottomPanel);
    QLLabel->setGeometry(8, 24, DialogWidth - 32, 16);
    btnOk = new QPushButton(QStringLiteral("Ok"), BottomPanel);
    btnOk->setGeometry(DialogWidth / 2 - 92, 42, 80, 24);
    btnOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), BottomPanel);
    btnCancel->setGeometry(DialogWidth / 2 - 4, 42, 80, 24);
    SetClientHeight(BottomPanel->y() + BottomPanel->height() + 16);

    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Assigned only after QLLabel exists, since the handler writes to it.
    QLSlider->OnChange = [this](TLrCustomSlider *) { QLSliderChange(); };
    connect(SRListBox, &QListWidget::itemClicked, this, &TCompressDialog::SRListBoxClick);
    SRListBox->installEventFilter(new KeyUpFilter(this));
}

void TCompressDialog::SetClientHeight(int height) { setFixedSize(DialogWidth, height); }

// Offers row k while rate is above the value of row k - 1, so the list ends at the document's own
// rate. For 44100 the row 44100 is added because 44100 > 32000, and the loop stops before 48000
// because 44100 <= 44100. The first row is added whatever the rate, so the list is never left
// empty.
void TCompressDialog::BuildRateList(int32_t rate)
{
    SRListBox->clear();
    FRateValues.clear();
    for (size_t k = 0; k < std::size(RateTable); ++k) {
        if (k > 0 && rate <= RateTable[k - 1].value)
            break;
        SRListBox->addItem(QString::fromLatin1(RateTable[k].text));
        FRateValues.append(QString::number(RateTable[k].value));
    }
    // Preselects the highest rate offered. This sends no itemClicked, so the Prepare methods set
    // SRLabel themselves.
    SRListBox->setCurrentRow(SRListBox->count() - 1);
}

void TCompressDialog::PrepareDecompress(int32_t rate)
{
    setWindowTitle(QStringLiteral("Decompress Lecture file ..."));
    QLPanel->hide();
    QLLabel->hide();
    BuildRateList(rate);
    // Closes the gap the quality panel left: the bottom panel goes from y 212 to 28 + 96 + 8 =
    // 132, and the dialog height from 300 to 220.
    BottomPanel->move(BottomPanel->x(), SRListBox->y() + SRListBox->height() + 8);
    SetClientHeight(BottomPanel->y() + BottomPanel->height() + 16);
    SRLabel->setText(QStringLiteral("Sample Rate: %1 Hz").arg(rate));
}

void TCompressDialog::PrepareCompress(int32_t rate, int32_t quality)
{
    setWindowTitle(QStringLiteral("Compress Lecture file ..."));
    // 11025 is the lowest rate of the table, so there is nothing to choose. With no rows,
    // currentRow is -1 and ChosenRate returns its fallback.
    if (rate == 11025) {
        Label1->hide();
        SRListBox->hide();
        SRListBox->clear();
        FRateValues.clear();
        // A hidden widget keeps its geometry, so the list's y of 28 still serves: the quality
        // panel goes to 20, the bottom panel to 100 and the height to 188.
        QLPanel->move(QLPanel->x(), SRListBox->y() - 8);
        BottomPanel->move(BottomPanel->x(), QLPanel->y() + QLPanel->height() + 8);
        SetClientHeight(BottomPanel->y() + BottomPanel->height() + 16);
    } else {
        BuildRateList(rate);
    }
    QLSlider->SetValue(quality);
    QLLabel->setText(QStringLiteral("Quality Level: %1").arg(quality));
    SRLabel->setText(QStringLiteral("Sample Rate: %1 Hz").arg(rate));
}

int32_t TCompressDialog::ChosenRate(int32_t fallback) const
{
    const int row = SRListBox->currentRow();
    if (row < 0 || row >= FRateValues.size())
        return fallback;
    bool ok = false;
    const int32_t value = FRateValues[row].toInt(&ok);
    return ok ? value : fallback;
}

int32_t TCompressDialog::ChosenQuality() const { return QLSlider->GetValue(); }

void TCompressDialog::QLSliderChange() { QLLabel->setText(QStringLiteral("Quality Level: %1").arg(QLSlider->GetValue())); }

void TCompressDialog::SRListBoxClick()
{
    const int row = SRListBox->currentRow();
    if (row >= 0 && row < FRateValues.size())
        SRLabel->setText(QStringLiteral("Sample Rate: ") + FRateValues[row] + QStringLiteral(" Hz"));
}
