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
    // Back to rest in the given colours: the levels shown and any kept buffer are dropped.
    void Clear(TColor background, TColor pen);
    TColor Background() const { return FBackground; }
    TColor Pen() const { return FPen; }
    // Shows a buffer of unsigned 8-bit or signed little-endian 16-bit samples (none: the line at
    // rest) in the given colours; from then on the display keeps these colours.
    void ShowLevels(const uint8_t *data, size_t size, int bits, bool recording, TColor background, TColor pen);
    // Takes a buffer as ShowLevels does but paints nothing yet: ShowKeptLevels shows it later.
    void KeepLevels(const uint8_t *data, size_t size, int bits, bool recording, TColor background, TColor pen);
    bool HasKeptLevels() const { return FKept; }
    // Shows the kept buffer with the window's next paint (one that is about to happen, so the
    // display is painted together with it), and nothing when no buffer is kept.
    void ShowKeptLevels();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // What a picture shows: the samples, their sample size, whether they were recorded or played, and
    // the colours.
    struct Levels {
        std::vector<uint8_t> Samples;
        int Bits = 16;
        bool Recording = false;
        TColor Background = 0, Pen = 0;
        void Take(const uint8_t *data, size_t size, int bits, bool recording, TColor background, TColor pen);
    };

    TColor FBackground = 0;
    TColor FPen = 0;
    bool FShowsLevels = false;
    Levels FShown;
    Levels FKeptLevels;
    bool FKept = false; // FKeptLevels waits to be shown
};
