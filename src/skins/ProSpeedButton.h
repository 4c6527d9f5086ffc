#pragma once
// A flat tool button that, with repeat on, clicks again and again while it is held down: first
// after RepeatInitInterval, then every RepeatInterval milliseconds.
#include <QToolButton>

class QTimer;

class TProSpeedButton : public QToolButton {
    Q_OBJECT
public:
    explicit TProSpeedButton(QWidget *parent = nullptr);

    bool RepeatEnabled() const { return FRepeatEnabled; }
    void SetRepeatEnabled(bool value);
    int RepeatInitInterval = 400;
    int RepeatInterval = 100;
    // The repeat timer, made on first use (nullptr before).
    QTimer *RepeatTimer() const { return FRepeatTimer; }
    // One tick of the repeat timer.
    void TimerExpired();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool FRepeatEnabled = false;
    // The left button went down on this button and has not come up yet.
    bool FHeld = false;
    QTimer *FRepeatTimer = nullptr;
};
