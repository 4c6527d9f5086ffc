#include "skins/ProUrlImage.h"

#include "skins/ProUtils.h"

#include <QMouseEvent>

TProUrlImage::TProUrlImage(QWidget *parent) : TProImage(parent)
{
    setCursor(ProCursor(FCursor));
}

void TProUrlImage::mousePressEvent(QMouseEvent *event)
{
    FPressed = event->button() == Qt::LeftButton;
    TProImage::mousePressEvent(event);
}

// A release over the image after a press on it is a click: the click event, then the link.
void TProUrlImage::mouseReleaseEvent(QMouseEvent *event)
{
    const bool click = FPressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    FPressed = false;
    TNotifyEvent clickEvent = std::move(OnClick);
    OnClick = nullptr;
    TProImage::mouseReleaseEvent(event);
    OnClick = std::move(clickEvent);
    if (click)
        Click();
}

void TProUrlImage::SetCursor(int value)
{
    FCursor = value;
    setCursor(ProCursor(value));
}

void TProUrlImage::Click()
{
    if (OnClick)
        OnClick(this);
    OpenURL(URL);
}
