#pragma once
// The main window's level display: the skin's background colour with one horizontal line at half
// height in the playback pen colour at rest; while sound runs, the samples last recorded or played
// drawn as one line in the transport's colours.
#include <QWidget>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/Graphics.h"

class LevelDisplay : public QWidget {
public:
    explicit LevelDisplay(QWidget *parent = nullptr);

    // Colours as 0x00BBGGRR values.
    void SetColors(TColor background, TColor pen);
    TColor Background() const { return FBackground; }
    TColor Pen() const { return FPen; }
    // Shows a buffer of unsigned 8-bit or signed little-endian 16-bit samples (none: the line at
    // rest) in the given colours; from then on the display keeps these colours.
    void ShowLevels(const uint8_t *data, size_t size, int bits, bool recording, TColor background, TColor pen);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TColor FBackground = 0;
    TColor FPen = 0;
    bool FShowsLevels = false;
    std::vector<uint8_t> FSamples;
    int FBits = 16;
    bool FRecording = false;
    TColor FLevelBackground = 0, FLevelPen = 0;
};
