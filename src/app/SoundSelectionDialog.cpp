/*
 * Lets the user pick one format from the list in a request and reports the outcome as a codec
 * result code. Choose runs the dialog modally and writes the chosen format only after Ok with a
 * row selected. The list rows are added in the order of FFormats, so a row number is also the
 * index of its format; sorting the list would break that.
 */
#include "SoundSelectionDialog.h"

#include "conversion/codec/AcmResult.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>
#include <algorithm>

TSoundSelectionDialog::TSoundSelectionDialog(const FormatChooseRequest &request, QWidget *parent)
    : QDialog(parent), FFormats(request.Formats)
{
    setWindowTitle(QStringLiteral("Sound Selection"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Attributes:"), this));
    FormatList = new QListWidget(this);
    for (const auto &f : FFormats)
        FormatList->addItem(QString::fromStdString(FormatChooser::Describe(f)));
    const auto start = std::find(FFormats.begin(), FFormats.end(), request.Start);
    // A start block that is not in the list (the default MP3 start) selects the nearest bit rate.
    int row = 0;
    if (start != FFormats.end()) {
        row = static_cast<int>(start - FFormats.begin());
    } else {
        // Starting at the largest value lets the first format win the first comparison.
        uint32_t best = UINT32_MAX;
        for (size_t i = 0; i < FFormats.size(); ++i) {
            const uint32_t a = FFormats[i].nAvgBytesPerSec, b = request.Start.nAvgBytesPerSec;
            // The smaller value is taken from the larger because an unsigned difference below zero
            // would wrap to a huge number.
            const uint32_t distance = a > b ? a - b : b - a;
            // A tie keeps the earlier row: for a start of 16000 bytes per second and formats of
            // 12000 and 20000, both distances are 4000 and row 0 stays.
            if (distance < best) {
                best = distance;
                row = static_cast<int>(i);
            }
        }
    }
    FormatList->setCurrentRow(row);
    // Wide enough for the longest description, so no format reads alike when cut off.
    FormatList->setMinimumWidth(FormatList->sizeHintForColumn(0) + 2 * FormatList->frameWidth() + 24);
    FormatList->scrollToItem(FormatList->currentItem());
    layout->addWidget(FormatList);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // A double click on a format counts as Ok.
    connect(FormatList, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    layout->addWidget(buttons);
}

TACMWaveFormat TSoundSelectionDialog::Chosen() const
{
    const int row = FormatList->currentRow();
    // With no row selected the current row is -1, and a default-constructed format is returned.
    return row >= 0 && row < static_cast<int>(FFormats.size()) ? FFormats[static_cast<size_t>(row)] : TACMWaveFormat();
}

unsigned DialogFormatChooser::Choose(const FormatChooseRequest &request, TACMWaveFormat &chosen)
{
    // An empty list is answered before any window opens, so the dialog has at least one row to
    // select.
    if (request.Formats.empty())
        return AcmResult::NoDriver;
    TSoundSelectionDialog dialog(request, QApplication::activeWindow());
    // Cancelling, or having no row selected, leaves the caller's chosen untouched.
    if (dialog.exec() != QDialog::Accepted || dialog.FormatList->currentRow() < 0)
        return AcmResult::Canceled;
    chosen = dialog.Chosen();
    return AcmResult::Ok;
}
