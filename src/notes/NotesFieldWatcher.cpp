#include "NotesFieldWatcher.h"

#include <QAbstractScrollArea>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>

NotesFieldWatcher::NotesFieldWatcher(QWidget *field) : QObject(field)
{
    field->installEventFilter(this);
    // Scrolling editors receive mouse and wheel events on their viewport.
    if (auto *area = qobject_cast<QAbstractScrollArea *>(field))
        area->viewport()->installEventFilter(this);
}

bool NotesFieldWatcher::eventFilter(QObject *, QEvent *event)
{
    switch (event->type()) {
    case QEvent::FocusIn:
        if (OnEnter)
            OnEnter();
        break;
    case QEvent::KeyPress: {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Alt with a key is a command, never text: the field takes nothing from it.
        if ((key->modifiers() & Qt::AltModifier) && !key->text().isEmpty())
            return true;
        // A character key: anything that produces text, Escape and Backspace included.
        const bool character = !key->text().isEmpty() && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
        if (character && OnCharacterKey)
            OnCharacterKey();
        break;
    }
    case QEvent::KeyRelease: {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (!key->isAutoRepeat() && OnKeyUp)
            OnKeyUp(*key);
        break;
    }
    case QEvent::MouseButtonPress: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (OnMouseDown)
            OnMouseDown(mouse->button(), mouse->position().toPoint());
        break;
    }
    case QEvent::MouseButtonDblClick:
        if (OnDoubleClick) {
            OnDoubleClick();
            return true;
        }
        break;
    case QEvent::Wheel: {
        const auto *wheel = static_cast<QWheelEvent *>(event);
        if (OnWheel && OnWheel(wheel->angleDelta().y(), wheel->globalPosition().toPoint()))
            return true;
        break;
    }
    default:
        break;
    }
    return false;
}
