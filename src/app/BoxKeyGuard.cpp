#include "app/BoxKeyGuard.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

BoxKeyGuard::BoxKeyGuard(QWidget *window, std::function<void()> boxOpened)
    : QObject(window), FWindow(window), FBoxOpened(std::move(boxOpened))
{
    QCoreApplication::instance()->installEventFilter(this);
}

bool BoxKeyGuard::IsPopupOrBox(const QWidget &widget)
{
    return widget.isWindow() && (widget.windowType() == Qt::Popup || widget.isModal());
}

bool BoxKeyGuard::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show && watched != FWindow && watched->isWidgetType()
        && IsPopupOrBox(*static_cast<QWidget *>(watched)) && FBoxOpened)
        FBoxOpened();
    return false;
}
