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
    if (FRepeatTimer)
        FRepeatTimer->stop();
    QToolButton::mouseReleaseEvent(event);
}

void TProSpeedButton::TimerExpired()
{
    FRepeatTimer->setInterval(RepeatInterval);
    if (!isDown() || QWidget::mouseGrabber() != this)
        return;
    emit clicked(false);
}
