#pragma once
// The page control with glyph tabs: its hot tab pulses on the unit's timer chain. The chain's tick
// only advances the pulse under the unit's lock; the repaint and the sounds are posted to the
// control's own thread, so a tick never waits for the window and a deleted control gets nothing.
#include "RbPageTimer.h"
#include "RbPulse.h"

#include <QPointer>
#include <QTabWidget>

#include <mutex>

class TRbCustomSound;

class TRbPageControl : public QTabWidget, public IRbPulsing {
public:
    explicit TRbPageControl(QWidget *parent = nullptr, TRbPageTimerChain *chain = nullptr);
    ~TRbPageControl() override;

    bool EnableSounds = true;
    QPointer<TRbCustomSound> HighlightSound, PulseSound, SelectSound;

    void SetFlashedDelay(int32_t v);
    void SetFlashingDelay(int32_t v);
    void SetUnFlashedDelay(int32_t v);
    void SetFlashing(bool on);
    // The pulse state, read under the lock.
    TRbPulse Pulse() const;

    // The tab under the pointer became hot (-1: none); the mouse left; the tab was drawn.
    void SetHotTab(int index);
    void MouseLeft();
    void TabDrawn();

    void UpdateHighlighted() override;

    // How many repaints and pulse sounds the ticks asked for (delivered on this thread).
    int Repaints = 0;
    int PulseSoundsPlayed = 0;

protected:
    void leaveEvent(QEvent *event) override;

private:
    void playPulseWave();
    mutable std::mutex FLock;
    TRbPulse FPulse;
    TRbPageTimerChain *FChain;
};
