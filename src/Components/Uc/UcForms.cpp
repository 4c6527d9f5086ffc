/*
 * Supplies the form, the scroll box and application-wide services on top of Qt widgets. Typed
 * characters meet two stages: the application's event filter can offer those above U+00FF to
 * OnMessage, and what reaches the form's keyPressEvent is broadcast down its child widgets until
 * one claims it as an accelerator. The same filter gathers menu hints into one application hint.
 * InitUcEnvironment sets this up and needs an existing QApplication, because the font queries and
 * the event filter depend on it.
 */
#include "Components/Uc/UcForms.h"
#include "Components/Uc/UcClasses.h"
#include "Components/Uc/UcMenus.h"
#include "Components/Uc/UcSysUtils.h"
#include "Components/Uc/Ucwindows.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QStatusTipEvent>

#include <algorithm>

// ---- Forms --------------------------------------------------------------------------------------

TUcForm::TUcForm(QWidget *owner) : QDialog(owner) {}

void TUcForm::SetCaption(const WideString &caption) { UcControl_SetText(this, caption); }

WideString TUcForm::GetCaption() const { return UcControl_GetText(this); }

void TUcForm::SetHint(const WideString &hint) { UcControl_SetHint(this, hint); }

WideString TUcForm::GetHint() const { return UcControl_GetHint(this); }

void TUcForm::DefineProperties(TUcFiler &filer) { UcPersistent_AfterInherited_DefineProperties(filer, this); }

bool TUcForm::DialogChar(WideChar code) { return UcBroadcastDialogChar(this, code); }

bool TUcForm::event(QEvent *event)
{
    if (event->type() == CM_TEXTCHANGED()) {
        emit CaptionChanged();
        return true;
    }
    return QDialog::event(event);
}

void TUcForm::keyPressEvent(QKeyEvent *event)
{
    const QString text = event->text();
    const bool commandKey = event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier);
    // Enter, Escape and Tab carry control characters below the space, and arrow keys carry no
    // text, so they go on to QDialog and its own handling. Alt is not excluded.
    if (text.size() == 1 && !commandKey && text[0] >= u' ' && DialogChar(text[0].unicode())) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

TUcScrollBox::TUcScrollBox(QWidget *owner) : QScrollArea(owner) {}

void TUcScrollBox::resizeEvent(QResizeEvent *event)
{
    // The count rises before the test, so levels 1 to 31 are handled and level 32 returns at once.
    // A slot on Resized that resizes the box can re-enter here.
    ++FSizeNesting;
    if (FSizeNesting < 32) {
        QScrollArea::resizeEvent(event);
        emit Resized();
    }
    --FSizeNesting;
}

// ---- Accelerators -------------------------------------------------------------------------------

bool UcCanFocus(const QWidget *control)
{
    // isVisible and isEnabled already take the parents into account, so no walk up the tree is
    // needed. Null gives false.
    return control && control->isVisible() && control->isEnabled();
}

bool UcBroadcastDialogChar(QWidget *parent, WideChar code)
{
    if (!parent)
        return false;
    const QObjectList children = parent->children();
    for (QObject *object : children) {
        auto *child = qobject_cast<QWidget *>(object);
        // isVisibleTo does not ask whether parent itself is shown, so the broadcast also works on
        // a hidden form. A child that is a window of its own is left out together with its
        // children.
        if (!child || child->isWindow() || !child->isVisibleTo(parent))
            continue;
        if (auto *target = dynamic_cast<TUcDialogCharTarget *>(child); target && target->CMDialogChar(code))
            return true;
        if (UcBroadcastDialogChar(child, code))
            return true;
    }
    return false;
}

WideString UcCaptionHotkey(const WideString &caption)
{
    WideString result;
    // The last single "&" counts; "&&" is a plain "&" and a trailing "&" marks nothing.
    for (size_t i = 0; i < caption.size(); ++i) {
        if (caption[i] == u'&' && i + 1 < caption.size()) {
            // Stepping over the second character consumes a pair as a unit: "A&&B" gives nothing,
            // and "&Save && &Exit" gives "E".
            ++i;
            if (caption[i] != u'&')
                result = WideString(1, caption[i]);
        }
    }
    return result;
}

bool IsWideCharAccel(WideChar code, const WideString &caption)
{
    const WideString hotkey = UcCaptionHotkey(caption);
    return !hotkey.empty() && WideSameText(WideString(1, KeyUnicode(code)), hotkey);
}

// ---- Application --------------------------------------------------------------------------------

int ManualPeekDepth = 0;

void EnableManualPeekMessageWithRemove() { ++ManualPeekDepth; }

void DisableManualPeekMessageWithRemove()
{
    // Stops at 0 because a negative depth would fail the "== 0" test in eventFilter and keep
    // OnMessage from being called.
    if (ManualPeekDepth > 0)
        --ManualPeekDepth;
}

WideString TUcApplication::GetTitle() const
{
    if (QGuiApplication::instance())
        return QStringToWide(QGuiApplication::applicationDisplayName());
    return FTitle;
}

void TUcApplication::SetTitle(const WideString &title)
{
    FTitle = title;
    if (QGuiApplication::instance())
        QGuiApplication::setApplicationDisplayName(WideToQString(title));
}

void TUcApplication::SetHint(const WideString &hint)
{
    if (hint == FHint)
        return;
    // Stored before the signal, so a slot that reads GetHint sees the new text, and one that sets
    // the same hint again ends at the test above.
    FHint = hint;
    emit HintChanged(WideToQString(hint));
}

WideString TUcApplication::GetExeName() const { return WideParamStr(0); }

void TUcApplication::Install()
{
    // Without an application object FInstalled stays false, so a later call can still install the
    // filter.
    if (FInstalled || !QCoreApplication::instance())
        return;
    FInstalled = true;
    QCoreApplication::instance()->installEventFilter(this);
}

bool TUcApplication::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && OnMessage && ManualPeekDepth == 0) {
        auto *key = static_cast<QKeyEvent *>(event);
        const QString text = key->text();
        // One UTF-16 unit above 0xFF is enough, so surrogate pairs count, while a Latin-1 letter
        // such as U+00E9 does not. The hint is cancelled whether or not OnMessage handled the key.
        if (std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() > 0xFF; })) {
            bool handled = false;
            OnMessage(*key, handled);
            TUcHintManager::Instance().CancelHint();
            if (handled)
                return true;
        }
    } else if (event->type() == QEvent::StatusTip && qobject_cast<QMenu *>(watched)) {
        // A menu tells the item under the pointer (and an empty text when it closes).
        SetHint(WideGetLongHint(QStringToWide(static_cast<QStatusTipEvent *>(event)->tip())));
    } else if (event->type() == QEvent::Show || event->type() == QEvent::Polish) {
        WatchMenu(watched);
    }
    return false;
}

void TUcApplication::WatchMenu(QObject *object)
{
    // Menus send their status tips to the widget that opened the outermost menu (a menu bar, a
    // window) or to the item's parent, which an item made without owner lacks; the menu's own
    // hover and close signals reach the hint whatever opened it.
    auto *menu = qobject_cast<QMenu *>(object);
    auto *bar = qobject_cast<QMenuBar *>(object);
    // A menu is shown many times, and both Show and Polish lead here. The property marks the
    // object as connected, so its signals are not connected again.
    if ((!menu && !bar) || object->property("UcHintWatched").toBool())
        return;
    object->setProperty("UcHintWatched", true);
    const auto hovered = [this](QAction *item) { SetHint(WideGetLongHint(WideGetMenuItemHint(item))); };
    if (menu) {
        connect(menu, &QMenu::hovered, this, hovered);
        connect(menu, &QMenu::aboutToHide, this, [this] { SetHint({}); });
    } else {
        connect(bar, &QMenuBar::hovered, this, hovered);
    }
}

bool TUcApplication::HelpCommand(int command, int data)
{
    // The answer of OnHelp is final: when it returns false, the help file is not tried.
    if (OnHelp)
        return OnHelp(command, data);
    if (HelpFile.empty() || command == HELP_HELPONHELP)
        return false;
    // ShellExecute reports failure with values up to 32. Only the file is opened; command and data
    // do not reach the viewer.
    return Uc_ShellExecuteW(nullptr, u"open", HelpFile.c_str(), nullptr, nullptr, 1) > 32;
}

bool TUcApplication::HelpContext(int context, const WideString &helpFile)
{
    if (helpFile.empty())
        return HelpCommand(HELP_CONTEXT, context);
    // OnHelp can see the replaced name in HelpFile during the call. The previous name comes back
    // after an exception too, and a change OnHelp makes to HelpFile in the meantime is lost.
    const WideString own = HelpFile;
    HelpFile = helpFile;
    bool shown = false;
    try {
        shown = HelpCommand(HELP_CONTEXT, context);
    } catch (...) {
        HelpFile = own;
        throw;
    }
    HelpFile = own;
    return shown;
}

TUcApplication &UcApplication()
{
    static TUcApplication application;
    return application;
}

// ---- Environment --------------------------------------------------------------------------------

namespace {

// The first of the candidates this system has, else the system's own proportional font.
QString FirstInstalled(const QStringList &candidates)
{
    const QStringList families = QFontDatabase::families();
    for (const QString &name : candidates)
        if (families.contains(name, Qt::CaseInsensitive))
            return name;
    return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
}

} // namespace

void InitUcEnvironment()
{
    // Substitutes live in this process's font list only; nothing on disk changes.
    const QString sansSerif =
        FirstInstalled({QStringLiteral("Microsoft Sans Serif"), QStringLiteral("Liberation Sans"),
                        QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Sans")});
    const bool hasTahoma = QFontDatabase::families().contains(QStringLiteral("Tahoma"), Qt::CaseInsensitive);
    // On a system that has only "DejaVu Sans" of the fonts named here, sansSerif and tahoma are
    // both "DejaVu Sans".
    const QString tahoma = hasTahoma ? QStringLiteral("Tahoma") : sansSerif;
    const auto substitute = [](const QString &family, const QStringList &with) {
        // A family that already has substitutes keeps them, so a second call adds nothing.
        if (QFont::substitutes(family).isEmpty())
            QFont::insertSubstitutions(family, with);
    };
    substitute(QStringLiteral("MS Sans Serif"), {sansSerif});
    if (!hasTahoma)
        substitute(QStringLiteral("Tahoma"), {sansSerif});
    substitute(QStringLiteral("MS Shell Dlg"), {QStringLiteral("MS Sans Serif"), sansSerif});
    substitute(QStringLiteral("MS Shell Dlg 2"), {tahoma, QStringLiteral("MS Sans Serif"), sansSerif});
    UcApplication().Install();
    TUcHintManager::Install();
}
