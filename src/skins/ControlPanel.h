#pragma once
// The main window's skinned control panel: the shaped background, the image buttons, the user
// logo, the section-title ticker and the section label, plus the placed controls the skin finds by
// name (counter "Count", volume gauge "CGauge1", level display "PaintBox1", its centre line
// "Shape2", transcription mark "TransMarkImage"). The skin loader places and paints them.
#include <cstdint>

class QWidget;
class TSkin;
class TProImage;
class TProLabel;
class TMarquee;

class TControlPanel {
public:
    // Creates the controls as children of window; the ticker starts with the given speed and
    // direction (0..2 each).
    void Create(QWidget *window, int tickerSpeed, int tickerDirection);

    TSkin *RbShapedForm1 = nullptr;
    TProImage *norButton = nullptr, *vorButton = nullptr, *PauseButton = nullptr, *playButton = nullptr,
              *recButton = nullptr, *stopButton = nullptr, *moreButton = nullptr, *rewSButton = nullptr,
              *rewButton = nullptr, *forwButton = nullptr, *forwEButton = nullptr, *exitButton = nullptr,
              *VolPlusButton = nullptr, *VolMinusButton = nullptr, *delButton = nullptr, *fileButton = nullptr,
              *editButton = nullptr, *optionsButton = nullptr, *helpButton = nullptr, *saveButton = nullptr,
              *printButton = nullptr, *sendButton = nullptr, *boldButton = nullptr, *italicButton = nullptr,
              *underlineButton = nullptr, *leftButton = nullptr, *centerButton = nullptr, *rightButton = nullptr,
              *UserBMP = nullptr;
    TMarquee *mname = nullptr;
    TProLabel *message = nullptr;
    // The level display's colours while sound runs, as the skin set gives them (0x00BBGGRR).
    uint32_t FGraphicAnalyserPlFGColor = 0, FGraphicAnalyserRecFGColor = 0, FGraphicAnalyserBGColor = 0;
};
