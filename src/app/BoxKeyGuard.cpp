#include "app/BoxKeyGuard.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

BoxKeyGuard::BoxKeyGuard(QWidget *window, std::function<void()> boxOpened, std::function<void()> keyLapsed)
    : QObject(window), FWindow(window), FBoxOpened(std::move(boxOpened)), FKeyLapsed(std::move(keyLapsed))
{
    QCoreApplication::instance()->installEventFilter(this);
}

bool BoxKeyGuard::IsPopupOrBox(const QWidget &widget)
{
    return widget.isWindow() && (widget.windowType() == Qt::Popup || widget.isModal());
}

bool BoxKeyGuard::eventFilter(QObject *watched, QEvent *event)
{
    if (!watched->isWidgetType())
        return false;
    auto *widget = static_cast<QWidget *>(watched);
    switch (event->type()) {
    case QEvent::Show:
        if (watched != FWindow && IsPopupOrBox(*widget) && FBoxOpened)
            FBoxOpened();
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        if (widget->window() == FWindow && FKeyLapsed)
            FKeyLapsed();
        break;
    case QEvent::WindowDeactivate:
        // A box or a menu being opened takes the focus too: that is not the user leaving.
        if (watched == FWindow && !QApplication::activeModalWidget() && !QApplication::activePopupWidget() && FKeyLapsed)
            FKeyLapsed();
        break;
    default: break;
    }
    return false;
}
