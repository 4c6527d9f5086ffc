#pragma once
// The Unicode form: a dialog window whose caption and hint are wide text, kept exactly as set; the
// Unicode scroll box and frame; and the application's wide title, hint and program name.
#include "Components/Uc/UcControls.h"
#include "Components/Uc/UcSystem.h"

#include <QDialog>
#include <QFrame>
#include <QScrollArea>
#include <QString>

#include <functional>

class QKeyEvent;
class TUcFiler;

class TUcForm : public QDialog {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ CaptionText WRITE SetCaptionText)
    Q_PROPERTY(QString Hint READ HintText WRITE SetHintText)

public:
    explicit TUcForm(QWidget *owner = nullptr);

    // Sets the window caption; setting the caption it already has changes nothing and signals
    // nothing.
    void SetCaption(const WideString &caption);
    WideString GetCaption() const;
    // The hint ("short|long"); a tool-tip shows the short part.
    void SetHint(const WideString &hint);
    WideString GetHint() const;
    bool IsCaptionStored() const { return UcControl_IsCaptionStored(this); }
    bool IsHintStored() const { return UcControl_IsHintStored(this); }

    // The form's stored properties: the base ones, then the wide-text companions.
    virtual void DefineProperties(TUcFiler &filer);

    // Offers a typed character to the controls of the form as an accelerator (a plain letter
    // matching the "&" letter of a caption); true when one took it.
    bool DialogChar(WideChar code);

signals:
    void CaptionChanged();

protected:
    bool event(QEvent *event) override;
    // A character no focused control wanted goes to the accelerators of the form's controls.
    void keyPressEvent(QKeyEvent *event) override;

private:
    QString CaptionText() const { return WideToQString(GetCaption()); }
    void SetCaptionText(const QString &text) { SetCaption(QStringToWide(text)); }
    QString HintText() const { return WideToQString(GetHint()); }
    void SetHintText(const QString &text) { SetHint(QStringToWide(text)); }
};

// A scroll box with a wide hint. Its resize handling nests at most 32 deep: a layout that keeps
// resizing the box from inside its own resize stops there instead of exhausting the stack.
class TUcScrollBox : public QScrollArea {
    Q_OBJECT

public:
    explicit TUcScrollBox(QWidget *owner = nullptr);
    WideString GetHint() const { return UcControl_GetHint(this); }
    void SetHint(const WideString &hint) { UcControl_SetHint(this, hint); }
    // How many resize handlings run inside each other at this moment.
    int SizeNesting() const { return FSizeNesting; }

signals:
    void Resized();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    int FSizeNesting = 0;
};

// A frame (a reusable group of controls) with a wide hint.
class TUcCustomFrame : public QFrame {
    Q_OBJECT

public:
    explicit TUcCustomFrame(QWidget *owner = nullptr) : QFrame(owner) {}
    WideString GetHint() const { return UcControl_GetHint(this); }
    void SetHint(const WideString &hint) { UcControl_SetHint(this, hint); }
};

class TUcFrame : public TUcCustomFrame {
    Q_OBJECT

public:
    using TUcCustomFrame::TUcCustomFrame;
};

// Every control that answers accelerator characters: the captioned controls.
class TUcDialogCharTarget {
public:
    virtual ~TUcDialogCharTarget() = default;
    // Handles the character when it is this control's accelerator; false passes it on.
    virtual bool CMDialogChar(WideChar code) = 0;
};

// Offers the character to the children of parent, in their order, each one's own children after
// it when it does not take it; true when one took it.
bool UcBroadcastDialogChar(QWidget *parent, WideChar code);
// Whether the control can take the focus now: it and its parents are shown and enabled.
bool UcCanFocus(const QWidget *control);

// Whether the character (a key's character) is the accelerator letter of the caption, ignoring
// case: the letter after the last single "&" ("&&" is a plain "&").
bool IsWideCharAccel(WideChar code, const WideString &caption);
// The accelerator letter of a caption, or empty text.
WideString UcCaptionHotkey(const WideString &caption);

// The application's wide title (its display name), hint and program file name, and the hook in
// front of typed characters above U+00FF.
class TUcApplication : public QObject {
    Q_OBJECT

public:
    WideString GetTitle() const;
    void SetTitle(const WideString &title);
    WideString GetHint() const { return FHint; }
    // A new hint is announced once; an equal one changes nothing.
    void SetHint(const WideString &hint);
    WideString GetExeName() const;
    // Whether a hint window shows the short-cut of the control's action after the short hint.
    bool HintShortCuts = true;

    // Called for each typed character above U+00FF before any control sees it (not while
    // ManualPeekDepth is above 0); setting handled keeps the character from the control.
    std::function<void(QKeyEvent &event, bool &handled)> OnMessage;

    // Puts the application's filter in front of every event (typed characters, menu hints).
    void Install();

    // The help file, and the help views asked for by the help actions: OnHelp answers them when
    // it is set; otherwise the contents and the search open the help file in the desktop's viewer
    // (this system has no help on the help viewer). Returns whether a view was shown.
    WideString HelpFile;
    std::function<bool(int command, int data)> OnHelp;
    bool HelpCommand(int command, int data = 0);
    // Help on a topic: with a help file of its own (a dialog's) that file is the help file while
    // the help is asked; otherwise the application's.
    bool HelpContext(int context, const WideString &helpFile = {});

signals:
    void HintChanged(const QString &hint);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Lets a menu or menu bar shown for the first time report the item under the pointer.
    void WatchMenu(QObject *object);

    WideString FHint;
    WideString FTitle;
    bool FInstalled = false;
};

TUcApplication &UcApplication();

// The help views.
inline constexpr int HELP_CONTEXT = 1, HELP_CONTENTS = 3, HELP_HELPONHELP = 4, HELP_FINDER = 11, HELP_PARTIALKEY = 0x105;

// While above 0, the hook of TUcApplication leaves typed characters alone.
extern int ManualPeekDepth;
void EnableManualPeekMessageWithRemove();
void DisableManualPeekMessageWithRemove();

// Prepares this process's fonts and hints: the dialog font names the forms use ("MS Shell Dlg",
// "MS Shell Dlg 2", "MS Sans Serif", "Tahoma") get substitutes among this system's fonts, for this
// process only (no user or system setting is written), and every hint is shown by the program's
// one hint mechanism.
void InitUcEnvironment();
