#pragma once
// What the Unicode window tests share: counting a widget's change notices, and throwing a
// widget's native window away to make it again.
#include "Components/Uc/UcControls.h"

#include <QEvent>
#include <QWidget>

// Counts the change notices a widget receives.
class TextChangeCounter : public QObject {
public:
    explicit TextChangeCounter(QWidget *w) { w->installEventFilter(this); }
    int Count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        Count += event->type() == CM_TEXTCHANGED();
        return false;
    }
};

// Destroys the widget's native window and creates a new one, as a change of a window style does.
inline void RecreateNativeWindow(QWidget &w)
{
    struct WindowAccess : QWidget {
        using QWidget::create;
        using QWidget::destroy;
    };
    (void)w.winId();
    void (QWidget::*destroyWindow)(bool, bool) = &WindowAccess::destroy;
    void (QWidget::*createWindow)(WId, bool, bool) = &WindowAccess::create;
    (w.*destroyWindow)(true, true);
    (w.*createWindow)(0, true, true);
}
