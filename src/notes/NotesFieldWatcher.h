#pragma once
// Watches one notes field for what the notes need to know: the focus arriving, character keys,
// key releases, mouse presses, double clicks and the wheel. Owned by the field it watches.
#include <QObject>
#include <QPoint>
#include <functional>

class QKeyEvent;
class QWidget;

class NotesFieldWatcher : public QObject {
    Q_OBJECT
public:
    explicit NotesFieldWatcher(QWidget *field);

    std::function<void()> OnEnter;
    std::function<void()> OnCharacterKey;
    // A key let go (auto-repeated releases are not reported).
    std::function<void(const QKeyEvent &)> OnKeyUp;
    std::function<void()> OnDoubleClick;
    std::function<void(Qt::MouseButton, const QPoint &)> OnMouseDown;
    // Returns true when it consumed the wheel.
    std::function<bool(int delta, const QPoint &global)> OnWheel;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
