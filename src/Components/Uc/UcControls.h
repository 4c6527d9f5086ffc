#pragma once
// The core every Unicode control stands on: a control's wide caption and wide hint, the short and
// long parts of a hint, the change notice a new caption sends, and the hint window that shows
// wide hints for every control of the program.
//
// Qt widgets keep their text as UTF-16 themselves, in the widget object rather than in the native
// window, so a caption survives the window being destroyed and made again without any copy here.
#include "Components/Uc/UcSystem.h"

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QWidget>

class QTimer;

// The type of the wide captions of forms and captioned controls.
using TWideCaption = WideString;

// The event a control receives when its caption really changed (never for an equal caption).
QEvent::Type CM_TEXTCHANGED();

// ---- Wide text of any widget ------------------------------------------------------------------
// A widget's caption: its "text" property when it has one (labels, buttons, edits), a group box's
// title, otherwise its window title.
WideString UcControl_GetText(const QWidget *control);
// Sets the caption; a text equal to the current one (exact comparison) changes nothing and sends
// nothing. Otherwise the widget is sent CM_TEXTCHANGED once. Returns whether it changed.
bool UcControl_SetText(QWidget *control, const WideString &text);
// The caption, or the default for no control.
WideString UcControl_GetStoredText(const QWidget *control, const WideString &def);
// Whether a form stream should hold the caption (hint): not while an action supplies it.
bool UcControl_IsCaptionStored(const QWidget *control);
bool UcControl_IsHintStored(const QWidget *control);

// ---- Hints --------------------------------------------------------------------------------------
// A widget's hint is its tool-tip text, "short|long" when it has both parts. Setting an equal
// hint changes nothing.
WideString UcControl_GetHint(const QWidget *control);
void UcControl_SetHint(QWidget *control, const WideString &hint);
// The first non-empty hint of the control and its parents, up to and including its window;
// empty for none (also for no control).
WideString WideGetHint(const QWidget *control);
// The part before the first "|" (the whole hint without one), respectively the part after it.
WideString WideGetShortHint(const WideString &hint);
WideString WideGetLongHint(const WideString &hint);
// What a hint window shows for a control: its short hint, followed by " (" and the short-cut's
// text and ")" when the application shows short-cuts in hints and the control's action has one.
WideString WideHintText(const QWidget *control);

// ---- Hint windows -------------------------------------------------------------------------------
// A small top-level window that shows one hint, word-wrapped, without "&" prefixes.
class TUcCustomHintWindow : public QWidget {
    Q_OBJECT

public:
    explicit TUcCustomHintWindow(QWidget *parent = nullptr);

    WideString GetCaption() const { return FCaption; }
    // A new caption outside ActivateHint resizes the window to the text, 6 pixels wider and higher.
    void SetCaption(const WideString &caption);
    // Shows the hint with the window at rect (screen coordinates).
    virtual void ActivateHint(const QRect &rect, const WideString &hint);
    // The rectangle the hint needs: measured at most maxWidth wide, then 6 wider and 2 higher.
    QRect CalcHintRect(int maxWidth, const WideString &hint) const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    WideString FCaption;
    bool FActivating = false;
};

class TUcHintWindow : public TUcCustomHintWindow {
    Q_OBJECT

public:
    using TUcCustomHintWindow::TUcCustomHintWindow;
};

// Where a hint window of that size goes for the pointer at `pointer`: HintPointerGap below it, or
// above it where the screen's available area ends below; moved left (or down) as far as needed to
// stay within `available`. An empty `available` places it below the pointer as it is.
inline constexpr int HintPointerGap = 20;
QRect PlaceHintRect(const QSize &size, const QPoint &pointer, const QRect &available);

// The program's one hint mechanism: an application-wide filter that answers every tool-tip
// request with the short hint of WideGetHint in a TUcHintWindow, and makes the long hint of the
// control under the mouse the application's hint. Installed once; the hint window goes after
// HintHidePause, or when the mouse leaves, a button or key is pressed or the wheel turns.
class TUcHintManager : public QObject {
    Q_OBJECT

public:
    static TUcHintManager &Instance();
    static void Install();
    static bool Installed();

    TUcHintWindow *HintWindow() const { return FWindow; }
    // Shows the short hint of a control at a screen position; false when it has no hint.
    bool ShowHintFor(QWidget *control, const QPoint &globalPos);
    void CancelHint();

    int HintHidePause = 2500;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TUcHintManager();
    QPointer<TUcHintWindow> FWindow;
    QTimer *FHideTimer = nullptr;
    QWidget *FShownFor = nullptr;
};
