#include "skins/ProSpeedButton.h"

#include <QMouseEvent>
#include <QTimer>

TProSpeedButton::TProSpeedButton(QWidget *parent) : QToolButton(parent)
{
    setAutoRaise(true);
}

void TProSpeedButton::SetRepeatEnabled(bool value)
{
    FRepeatEnabled = value;
    if (!value && FRepeatTimer)
        FRepeatTimer->stop();
}

void TProSpeedButton::mousePressEvent(QMouseEvent *event)
{
    QToolButton::mousePressEvent(event);
    if (event->button() == Qt::LeftButton)
        FHeld = true;
    if (!FRepeatEnabled)
        return;
    if (!FRepeatTimer) {
        FRepeatTimer = new QTimer(this);
        connect(FRepeatTimer, &QTimer::timeout, this, &TProSpeedButton::TimerExpired);
    }
    FRepeatTimer->start(RepeatInitInterval);
}

void TProSpeedButton::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        FHeld = false;
    if (FRepeatTimer)
        FRepeatTimer->stop();
    QToolButton::mouseReleaseEvent(event);
}

void TProSpeedButton::TimerExpired()
{
    FRepeatTimer->setInterval(RepeatInterval);
    // Only while the button is shown pressed and the mouse that pressed it is still down on it
    // (the press's implicit grab, which no explicit grab reports).
    if (!isDown() || !FHeld)
        return;
    emit clicked(false);
}
