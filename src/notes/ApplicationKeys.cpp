#include "ApplicationKeys.h"

#include <QApplication>
#include <QKeyEvent>

ApplicationKeys::ApplicationKeys(QObject *owner, std::function<bool(const QKeyEvent &)> shortCut)
    : QObject(owner), FShortCut(std::move(shortCut))
{
    qApp->installEventFilter(this);
}

bool ApplicationKeys::eventFilter(QObject *watched, QEvent *event)
{
    // Only keys bound for a widget: the window system's window sees the same key first.
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    return FShortCut(*static_cast<QKeyEvent *>(event));
}
