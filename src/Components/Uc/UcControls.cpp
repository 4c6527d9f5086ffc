/*
 * Reads and writes widgets' captions and hints as wide strings, and answers tool-tip requests with
 * a hint window of its own. The text lives in the Qt widgets themselves; a caption is compared,
 * written, and then announced to its widget by an event. Setting a hint installs one event filter
 * on the application object, once that object exists. From then on a tool-tip request goes through
 * WideHintText, CalcHintRect and PlaceHintRect to ActivateHint. The manager, its hide timer and
 * its window are shared by all controls, so a new hint replaces the one on screen.
 */
#include "Components/Uc/UcControls.h"

#include "Components/Uc/UcActnList.h"
#include "Components/Uc/UcForms.h"
#include "Components/Uc/UcGraphics.h"
#include "Components/Uc/Ucwindows.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QGroupBox>
#include <QHelpEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QTimer>

QEvent::Type CM_TEXTCHANGED()
{
    // Registered with Qt on the first call and kept, so later calls return the same number. It is
    // a run-time value: compare it with ==, as it cannot be a case label.
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

namespace {

bool HasTextProperty(const QWidget *control) { return control->metaObject()->indexOfProperty("text") >= 0; }

// Whether the widget is the viewport of an item view whose item at pos has a tool-tip of its own.
bool HasItemToolTip(const QWidget *control, const QPoint &pos)
{
    const auto *view = qobject_cast<const QAbstractItemView *>(control->parentWidget());
    // An item view's tool-tip requests arrive at its viewport, whose coordinates indexAt expects;
    // other children of the view are ruled out here. A position outside the items gives an invalid
    // index, whose empty data reads as no tool-tip.
    if (!view || view->viewport() != control)
        return false;
    return !view->indexAt(pos).data(Qt::ToolTipRole).toString().isEmpty();
}

} // namespace

WideString UcControl_GetText(const QWidget *control)
{
    if (!control)
        return {};
    // A group box has a "title" property but no "text", so it is tested before the fallback to the
    // window title. UcControl_SetText uses the same order, so what it writes is what is read back
    // here.
    if (const auto *box = qobject_cast<const QGroupBox *>(control))
        return QStringToWide(box->title());
    if (HasTextProperty(control))
        return QStringToWide(control->property("text").toString());
    return QStringToWide(control->windowTitle());
}

bool UcControl_SetText(QWidget *control, const WideString &text)
{
    // Stopping at an equal text also ends the recursion when a CM_TEXTCHANGED handler sets the
    // same caption again.
    if (!control || UcControl_GetText(control) == text)
        return false;
    const QString value = WideToQString(text);
    if (auto *box = qobject_cast<QGroupBox *>(control))
        box->setTitle(value);
    else if (HasTextProperty(control))
        control->setProperty("text", value);
    else
        control->setWindowTitle(value);
    // Sent rather than posted: the handlers have run before this returns, and the event can live
    // on the stack.
    QEvent changed(CM_TEXTCHANGED());
    QCoreApplication::sendEvent(control, &changed);
    return true;
}

WideString UcControl_GetStoredText(const QWidget *control, const WideString &def)
{
    return control ? UcControl_GetText(control) : def;
}

bool UcControl_IsCaptionStored(const QWidget *control)
{
    // A control without an action link counts as stored; only a link that supplies the caption
    // turns this off.
    const TUcActionLink *link = UcControl_ActionLink(control);
    return !(link && link->IsCaptionLinked());
}

bool UcControl_IsHintStored(const QWidget *control)
{
    const TUcActionLink *link = UcControl_ActionLink(control);
    return !(link && link->IsHintLinked());
}

WideString UcControl_GetHint(const QWidget *control) { return control ? QStringToWide(control->toolTip()) : WideString(); }

void UcControl_SetHint(QWidget *control, const WideString &hint)
{
    if (!control)
        return;
    // Done before the comparison, so even an equal hint installs the filter. Without an
    // application object it does nothing, and a later call tries again.
    TUcHintManager::Install();
    const QString value = WideToQString(hint);
    if (control->toolTip() != value)
        control->setToolTip(value);
}

WideString WideGetHint(const QWidget *control)
{
    for (const QWidget *w = control; w; w = w->parentWidget()) {
        WideString hint = UcControl_GetHint(w);
        if (!hint.empty())
            return hint;
        // Checked after the window's own hint was read, so the window still counts, but the owner
        // of a dialog is not asked.
        if (w->isWindow())
            break;
    }
    return {};
}

WideString WideGetShortHint(const WideString &hint)
{
    const size_t bar = hint.find(u'|');
    return bar == WideString::npos ? hint : hint.substr(0, bar);
}

WideString WideGetLongHint(const WideString &hint)
{
    // Only the first bar splits: "a|b|c" gives "b|c", and "Open|" gives an empty long part.
    // Without a bar the whole hint serves as both parts.
    const size_t bar = hint.find(u'|');
    return bar == WideString::npos ? hint : hint.substr(bar + 1);
}

// ---- Hint windows -------------------------------------------------------------------------------

TUcCustomHintWindow::TUcCustomHintWindow(QWidget *parent)
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setForegroundRole(QPalette::ToolTipText);
    setBackgroundRole(QPalette::ToolTipBase);
    // paintEvent draws only the frame and the text, so the background has to come from this
    // automatic fill.
    setAutoFillBackground(true);
}

void TUcCustomHintWindow::SetCaption(const WideString &caption)
{
    if (caption == FCaption)
        return;
    FCaption = caption;
    // Within ActivateHint the caller's rectangle decides the size, so the resize to the text is
    // skipped.
    if (!FActivating)
        resize(WideDCTextExtent(font(), FCaption) + QSize(6, 6));
    update();
}

void TUcCustomHintWindow::ActivateHint(const QRect &rect, const WideString &hint)
{
    FActivating = true;
    SetCaption(hint);
    FActivating = false;
    setGeometry(rect);
    show();
    raise();
    update();
}

QRect TUcCustomHintWindow::CalcHintRect(int maxWidth, const WideString &hint) const
{
    // The one-pixel image only gives the painter a device to measure on. A text measured as 100 by
    // 16 needs a window of 106 by 18. The wrapping flags must match those in paintEvent, or the
    // text would break differently from what was measured.
    QImage scratch(1, 1, QImage::Format_ARGB32);
    QPainter painter(&scratch);
    painter.setFont(font());
    QRect r(0, 0, maxWidth, 0);
    Uc_DrawTextW(&painter, hint.c_str(), -1, &r, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    return QRect(0, 0, r.width() + 6, r.height() + 2);
}

void TUcCustomHintWindow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::ToolTipText));
    // An outline drawn with a one-pixel pen reaches one pixel beyond its rectangle's size, so
    // right and bottom are pulled in to stay inside the window.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    QRect r = rect().adjusted(2, 2, 0, 0);
    Uc_DrawTextW(&painter, FCaption.c_str(), -1, &r, DT_WORDBREAK | DT_NOPREFIX);
}

// ---- The hint mechanism -------------------------------------------------------------------------

QRect PlaceHintRect(const QSize &size, const QPoint &pointer, const QRect &available)
{
    // Below the pointer, as the pointer's own height keeps it clear of the text under it.
    QRect r(pointer + QPoint(0, HintPointerGap), size);
    // An empty area leaves the position unclamped. Otherwise, with a screen ending at y 1079, a
    // pointer at y 1070 and a window 18 high, the bottom would be 1107, so it moves to 1069, just
    // above the pointer.
    if (available.isEmpty())
        return r;
    // Past the bottom it goes above the pointer instead; past the right edge it moves left.
    if (r.bottom() > available.bottom())
        r.moveBottom(pointer.y() - 1);
    if (r.right() > available.right())
        r.moveRight(available.right());
    // Left is checked after right, and top last, so a window larger than the area keeps its upper
    // left corner, where the text starts, in view.
    if (r.left() < available.left())
        r.moveLeft(available.left());
    if (r.top() < available.top())
        r.moveTop(available.top());
    return r;
}

namespace {
bool hintsInstalled = false;
}

TUcHintManager::TUcHintManager()
{
    FHideTimer = new QTimer(this);
    FHideTimer->setSingleShot(true);
    connect(FHideTimer, &QTimer::timeout, this, &TUcHintManager::CancelHint);
}

TUcHintManager &TUcHintManager::Instance()
{
    // A pointer that is cleared on destruction, not a static object: the manager dies with its
    // application, and a later call makes a new one.
    static TUcHintManager *manager = nullptr;
    if (!manager) {
        manager = new TUcHintManager;
        // Goes with the application, like every other object of the program's windows.
        if (QCoreApplication::instance())
            manager->setParent(QCoreApplication::instance());
        QObject::connect(manager, &QObject::destroyed, [] { manager = nullptr; });
    }
    return *manager;
}


void TUcHintManager::Install()
{
    if (hintsInstalled || !QCoreApplication::instance())
        return;
    hintsInstalled = true;
    TUcHintManager &manager = Instance();
    QCoreApplication::instance()->installEventFilter(&manager);
    QObject::connect(&manager, &QObject::destroyed, [] { hintsInstalled = false; });
}

bool TUcHintManager::Installed() { return hintsInstalled; }

WideString WideHintText(const QWidget *control)
{
    WideString hint = WideGetShortHint(WideGetHint(control));
    // An empty short hint stays empty, so a short-cut alone never opens a window. Otherwise
    // "Save|Saves the file" with the short-cut text Ctrl+S gives "Save (Ctrl+S)".
    if (hint.empty() || !UcApplication().HintShortCuts)
        return hint;
    if (const TUcActionLink *link = UcControl_ActionLink(control))
        if (const TUcCustomAction *action = link->Action(); action && action->GetShortCut() != 0)
            hint += u" (" + WideShortCutToText(action->GetShortCut()) + u")";
    return hint;
}

bool TUcHintManager::ShowHintFor(QWidget *control, const QPoint &globalPos)
{
    const WideString hint = WideHintText(control);
    // Also reached by a hint such as "|long", whose short part is empty; the hint of another
    // control must not stay on screen.
    if (hint.empty()) {
        CancelHint();
        return false;
    }
    if (!FWindow) {
        FWindow = new TUcHintWindow;
        // The window goes with the application's other widgets (the manager goes later).
        static QPointer<TUcHintWindow> created;
        // The static is null for each newly made window, so each gets its clean-up registered;
        // deleting a null pointer there does nothing.
        if (!created)
            qAddPostRoutine([] { delete created.data(); });
        created = FWindow;
    }
    const QScreen *screen = QGuiApplication::screenAt(globalPos);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect();
    const int maxWidth = available.isEmpty() ? 400 : available.width();
    const QRect r = PlaceHintRect(FWindow->CalcHintRect(maxWidth, hint).size(), globalPos, available);
    FShownFor = control;
    FWindow->ActivateHint(r, hint);
    // Starting a running timer restarts it, so each hint gets the full pause, 2500 ms by default.
    FHideTimer->start(HintHidePause);
    return true;
}

void TUcHintManager::CancelHint()
{
    FHideTimer->stop();
    FShownFor = nullptr;
    if (FWindow)
        FWindow->hide();
}

bool TUcHintManager::eventFilter(QObject *watched, QEvent *event)
{
    // Installed on the application, this sees events before their receivers do. Only an answered
    // tool-tip request is consumed; the rest go on to the widget.
    switch (event->type()) {
    case QEvent::ToolTip: {
        auto *control = qobject_cast<QWidget *>(watched);
        if (!control || WideGetHint(control).empty() || HasItemToolTip(control, static_cast<QHelpEvent *>(event)->pos()))
            return false; // left to the widget (some show hints of their own parts)
        ShowHintFor(control, static_cast<QHelpEvent *>(event)->globalPos());
        return true;
    }
    case QEvent::Enter:
        // The control under the pointer names the application's hint (its long part).
        if (auto *control = qobject_cast<QWidget *>(watched))
            UcApplication().SetHint(WideGetLongHint(WideGetHint(control)));
        break;
    case QEvent::Leave:
        // FShownFor is the widget that got the request, even when the text came from a parent, so
        // leaving some other widget keeps the hint.
        if (FShownFor && watched == FShownFor)
            CancelHint();
        break;
    case QEvent::MouseButtonPress:
    case QEvent::KeyPress:
    case QEvent::Wheel:
        if (FShownFor)
            CancelHint();
        break;
    default:
        break;
    }
    return false;
}
