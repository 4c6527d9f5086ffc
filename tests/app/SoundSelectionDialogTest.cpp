// The format chooser dialog: the list it shows, the preselected row and the result it gives.
#include "app/SoundSelectionDialog.h"
#include "conversion/codec/Mp3Formats.h"

#include <QListWidget>
#include <gtest/gtest.h>

TEST(SoundSelectionDialog, ListsTheOfferedFormatsAndReturnsTheSelectedOne)
{
    FormatChooseRequest request;
    for (unsigned kbps : {32u, 64u, 128u})
        request.Formats.push_back(Mp3Formats::Format(1, 22050, kbps));
    request.Start = request.Formats[1];
    TSoundSelectionDialog dialog(request);
    EXPECT_EQ(dialog.windowTitle(), "Sound Selection");
    ASSERT_EQ(dialog.FormatList->count(), 3);
    EXPECT_EQ(dialog.FormatList->item(2)->text(), "MPEG Layer-3, 128 kBit/s, 22050 Hz, Mono");
    EXPECT_EQ(dialog.FormatList->currentRow(), 1);
    dialog.FormatList->setCurrentRow(2);
    EXPECT_EQ(dialog.Chosen(), request.Formats[2]);

    // A start format outside the list selects the nearest bit rate (8000 bytes/s: 64 kBit/s).
    request.Start = TACMWaveFormat::Zero();
    request.Start.nAvgBytesPerSec = 8000;
    TSoundSelectionDialog nearest(request);
    EXPECT_EQ(nearest.FormatList->currentRow(), 1);
}
