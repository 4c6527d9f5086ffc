#pragma once
// The main window's level display at rest: the skin's background colour with one horizontal line
// at half height in the playback pen colour. While sound runs, the transport draws the levels
// over it.
#include <QWidget>

#include "base/Graphics.h"

class LevelDisplay : public QWidget {
public:
    explicit LevelDisplay(QWidget *parent = nullptr);

    // Colours as 0x00BBGGRR values.
    void SetColors(TColor background, TColor pen);
    TColor Background() const { return FBackground; }
    TColor Pen() const { return FPen; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TColor FBackground = 0;
    TColor FPen = 0;
};
