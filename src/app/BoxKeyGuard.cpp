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
        if (watched != FWindow && IsPopupOrBox(*widget) && FBoxOpened) {
            FBoxOpened();
            FActiveAgain = false;
        }
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        if (widget->window() == FWindow && FKeyLapsed)
            FKeyLapsed();
        break;
    case QEvent::WindowActivate:
        if (watched == FWindow && !QApplication::activeModalWidget() && !QApplication::activePopupWidget())
            FActiveAgain = true;
        break;
    case QEvent::WindowDeactivate:
        // Only a window that had the focus back after the box closed, and whose focus goes to
        // another program, is left by the user: a box or menu of this program taking the focus
        // deactivates it too, possibly late.
        if (watched == FWindow && FActiveAgain && !QApplication::activeWindow() && !QApplication::activeModalWidget() &&
            !QApplication::activePopupWidget() && FKeyLapsed)
            FKeyLapsed();
        if (watched == FWindow)
            FActiveAgain = false;
        break;
    default: break;
    }
    return false;
}
