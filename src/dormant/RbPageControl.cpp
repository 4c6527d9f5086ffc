#include "RbPageControl.h"

#include "RbWave.h"

#include <QMetaObject>

TRbPageControl::TRbPageControl(QWidget *parent, TRbPageTimerChain *chain)
    : QTabWidget(parent), FChain(chain ? chain : RbPageChain())
{
    if (FChain)
        FChain->Add(this);
    connect(this, &QTabWidget::currentChanged, this, [this](int) {
        {
            std::lock_guard lock(FLock);
            FPulse.Reset();
            FPulse.SuppressPulseSound = true;
        }
        if (EnableSounds && SelectSound && !SelectSound->Empty())
            SelectSound->Play();
        else
            playPulseWave();
    });
}

TRbPageControl::~TRbPageControl()
{
    // Removed under the chain's lock: a tick in progress ends before this control goes.
    if (FChain)
        FChain->Remove(this);
}

void TRbPageControl::SetFlashedDelay(int32_t v)
{
    std::lock_guard lock(FLock);
    FPulse.FlashedDelay = TRbPulse::ClampDelay(v);
}

void TRbPageControl::SetFlashingDelay(int32_t v)
{
    std::lock_guard lock(FLock);
    FPulse.FlashingDelay = TRbPulse::ClampDelay(v);
}

void TRbPageControl::SetUnFlashedDelay(int32_t v)
{
    std::lock_guard lock(FLock);
    FPulse.UnFlashedDelay = TRbPulse::ClampDelay(v);
}

void TRbPageControl::SetFlashing(bool on)
{
    std::lock_guard lock(FLock);
    FPulse.Flashing = on;
}

TRbPulse TRbPageControl::Pulse() const
{
    std::lock_guard lock(FLock);
    return FPulse;
}

void TRbPageControl::SetHotTab(int index)
{
    bool highlight = false;
    {
        std::lock_guard lock(FLock);
        if (index == FPulse.HotTab)
            return;
        FPulse.HotTab = index;
        FPulse.Drawn = false;
        FPulse.Reset();
        highlight = index >= 0 && EnableSounds && HighlightSound && !HighlightSound->Empty();
        if (highlight)
            FPulse.SuppressPulseSound = true;
    }
    if (highlight)
        HighlightSound->Play();
    update();
}

void TRbPageControl::MouseLeft()
{
    {
        std::lock_guard lock(FLock);
        FPulse.HotTab = -1;
        FPulse.Drawn = false;
        FPulse.Reset();
    }
    update();
}

void TRbPageControl::TabDrawn()
{
    std::lock_guard lock(FLock);
    FPulse.Drawn = true;
}

void TRbPageControl::leaveEvent(QEvent *event)
{
    MouseLeft();
    QTabWidget::leaveEvent(event);
}

void TRbPageControl::UpdateHighlighted()
{
    // On the chain's thread, under the chain's lock.
    TRbPulse::Step step;
    {
        std::lock_guard lock(FLock);
        step = FPulse.UpdateHighlighted();
    }
    if (!step.Repaint && !step.PulseSound)
        return;
    const QPointer<TRbPageControl> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, step] {
            if (!self)
                return;
            ++self->Repaints;
            self->update();
            if (step.PulseSound)
                self->playPulseWave();
        },
        Qt::QueuedConnection);
}

void TRbPageControl::playPulseWave()
{
    if (!EnableSounds || Pulse().HotTab < 0)
        return;
    ++PulseSoundsPlayed;
    if (PulseSound && !PulseSound->Empty())
        PulseSound->Play();
}
