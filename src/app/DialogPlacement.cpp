#include "app/DialogPlacement.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

QPoint DialogPlacement::CentredOver(const QRect &owner, const QSize &size, const QRect &screen)
{
    int x = owner.x() + (owner.width() - size.width()) / 2;
    int y = owner.y() + (owner.height() - size.height()) / 2;
    if (screen.isValid()) {
        x = std::max(std::min(x, screen.right() + 1 - size.width()), screen.left());
        y = std::max(std::min(y, screen.bottom() + 1 - size.height()), screen.top());
    }
    return {x, y};
}

QWidget *DialogPlacement::OwnerOf(const QWidget *window, QWidget *mainWindow)
{
    if (QWidget *parent = window->parentWidget()) {
        QWidget *owner = parent->window();
        if (owner != window && owner->isVisible() && !owner->isMinimized())
            return owner;
    }
    if (mainWindow && mainWindow != window && mainWindow->isVisible() && !mainWindow->isMinimized())
        return mainWindow;
    return nullptr;
}

DialogPlacement::DialogPlacement(QWidget *(*mainWindow)(), QObject *parent) : QObject(parent), FMainWindow(mainWindow) {}

void DialogPlacement::Install(QWidget *(*mainWindow)())
{
    if (!qApp)
        return;
    // One filter per application, however many main windows it makes (tests make many).
    for (QObject *child : qApp->children())
        if (auto *installed = qobject_cast<DialogPlacement *>(child)) {
            installed->FMainWindow = mainWindow;
            return;
        }
    qApp->installEventFilter(new DialogPlacement(mainWindow, qApp));
}

namespace {
// Marks a window this filter placed, as opposed to one that placed itself.
constexpr const char *PlacedHere = "quorvelPlacedOverOwner";
} // namespace

bool DialogPlacement::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Show || event->spontaneous() || !watched->isWidgetType() || watched == FInside)
        return false;
    auto *window = static_cast<QWidget *>(watched);
    if (!window->isWindow())
        return false;
    const Qt::WindowType type = window->windowType();
    if (type != Qt::Dialog && type != Qt::Tool && type != Qt::Sheet)
        return false;
    QWidget *mainWindow = FMainWindow ? FMainWindow() : nullptr;
    if (window == mainWindow)
        return false;
    // Moved before it was shown: the window chose its place.
    if (window->testAttribute(Qt::WA_Moved) && !window->property(PlacedHere).toBool())
        return false;
    window->setAttribute(Qt::WA_Moved, false);
    window->setProperty(PlacedHere, false);
    // The window's own show handling first: it may size itself (a message box does) or place
    // itself (near the cursor, over a field); the centring below uses its final size. The event
    // goes to the window's handler directly, so that it is delivered once, not again through
    // the application's other filters.
    FInside = window;
    static_cast<QObject *>(window)->event(event);
    FInside = nullptr;
    if (window->testAttribute(Qt::WA_Moved))
        return true;
    // Over its owner; with none shown yet (a box at start-up, before the main window appears)
    // in the middle of the screen.
    QWidget *owner = OwnerOf(window, mainWindow);
    const QScreen *screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect();
    if (owner || area.isValid()) {
        const QSize size = window->frameGeometry().size().expandedTo(window->size());
        window->move(CentredOver(owner ? owner->frameGeometry() : area, size, area));
        window->setProperty(PlacedHere, true);
    }
    // Shown by the call above; the show event is not delivered a second time.
    return true;
}
