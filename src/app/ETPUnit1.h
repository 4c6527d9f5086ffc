#pragma once
// "Exact Time Positioner": a small stay-on-top gauge over the current section. A click or drag
// on it, Ctrl+Right / Ctrl+Left held, or the wheel move the position of the main window; a
// mouse release or releasing Ctrl closes it. The arithmetic is PositionerModel's; the host
// applies each new position.
#include <QDialog>
#include <functional>
#include <string>

#include "recorder/PositionerModel.h"

class QLabel;
class QTimer;
class TCGauge;

class TETPForm : public QDialog {
    Q_OBJECT
public:
    explicit TETPForm(QWidget *parent = nullptr);

    // Opens on the section [start, end) at position, frames of frameSize bytes.
    void Prepare(int64_t start, int64_t end, int64_t position, int frameSize);

    // What the host provides.
    std::function<void(int64_t position)> ApplyPosition; // sets the position (and reopens output)
    std::function<std::string()> CounterText;            // the main window's counter text
    int MouseWheelStep = 10;
    int64_t OneStep = 0; // bytes of a wheel notch without modifier keys

    void FormShow();
    void ETPTimerTimer();
    void UpdateLabel();

    TCGauge *ETP = nullptr;
    QLabel *Label1 = nullptr;
    QTimer *ETPTimer = nullptr;
    int ETPTimerTag = 0; // 0 none, 1 forward, 2 backward
    PositionerModel Model;

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void apply();
    void stopTimer();
    bool FDragging = false;
    int FLastX = -1;
    bool FFine = false;
};

extern TETPForm *ETPForm;
