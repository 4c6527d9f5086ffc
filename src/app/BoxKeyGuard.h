#pragma once
// The key that closes a popup (a menu, a drop-down list) or a modal box must not act on the main
// window. Such a key goes down in the popup or the box, but its key-up goes to the field that has
// the focus once it closed, and from there up to the window's key handlers: Esc that closed a
// menu would leave the program. The guard watches the whole application for popups and modal
// windows being shown while the main window exists and tells the window, which then swallows its
// next key. It covers the boxes lower layers open through the dialog facade as well.
#include <QObject>

#include <functional>

class QWidget;

class BoxKeyGuard : public QObject {
    Q_OBJECT

public:
    // Installs itself on the application; `boxOpened` runs whenever a popup or modal window other
    // than `window` is shown, `keyLapsed` at a mouse press in `window` or when it loses the focus
    // while no popup or modal window is open. Removed with the window (its parent).
    BoxKeyGuard(QWidget *window, std::function<void()> boxOpened, std::function<void()> keyLapsed = {});

    // Whether showing `widget` opens a popup or a modal box.
    static bool IsPopupOrBox(const QWidget &widget);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *FWindow;
    std::function<void()> FBoxOpened;
    std::function<void()> FKeyLapsed;
    bool FActiveAgain = false; // the window had the focus back since the last box or menu
};
