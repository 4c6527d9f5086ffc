#pragma once
// The captioned controls with wide captions and hints: label, push button, check box, radio
// button, scroll bar, group box and static text. Each answers its accelerator letter (the letter
// after "&" in its caption) when the form offers it a typed character no focused control wanted.
#include "Components/Uc/UcControls.h"
#include "Components/Uc/UcForms.h"
#include "Components/Uc/UcSystem.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>

class QPainter;

// The label: it draws its wide caption itself ("&" marks the accelerator unless ShowAccelChar is
// off), a disabled label twice (highlight one pixel down and right, shadow in place), and
// measures an empty caption as one line.
class TUcCustomLabel : public QLabel, public TUcDialogCharTarget {
    Q_OBJECT

public:
    explicit TUcCustomLabel(QWidget *owner = nullptr);

    WideString GetCaption() const { return UcControl_GetText(this); }
    void SetCaption(const WideString &caption) { UcControl_SetText(this, caption); }
    WideString GetHint() const { return UcControl_GetHint(this); }
    void SetHint(const WideString &hint) { UcControl_SetHint(this, hint); }

    // The control that takes the focus on the label's accelerator.
    QWidget *FocusControl() const { return buddy(); }
    void SetFocusControl(QWidget *control) { setBuddy(control); }
    bool ShowAccelChar() const { return FShowAccelChar; }
    void SetShowAccelChar(bool value);

    // The text the label shows: its wide caption.
    virtual WideString GetLabelText() const { return GetCaption(); }
    // Draws (or with DT_CALCRECT measures) the label's text in rect.
    void DoDrawText(QPainter &painter, QRect &rect, uint32_t flags) const;

    bool CMDialogChar(WideChar code) override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    // The draw flags of the label's layout (alignment, word wrap).
    uint32_t DrawFlags() const;

private:
    bool FShowAccelChar = true;
};

class TUcLabel : public TUcCustomLabel {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ CaptionText WRITE SetCaptionText)

public:
    using TUcCustomLabel::TUcCustomLabel;

private:
    QString CaptionText() const { return text(); }
    void SetCaptionText(const QString &text) { SetCaption(QStringToWide(text)); }
};

// Draws a label's text as the label rules say; always true here (the wide path is the only one).
bool UcLabel_DoDrawText(const TUcCustomLabel &label, QPainter &painter, QRect &rect, uint32_t flags,
                        WideString text);
// The label's accelerator rule: FocusControl set, label enabled, ShowAccelChar on, letter
// matches, FocusControl can take the focus: it takes it.
bool UcLabel_CMDialogChar(QLabel &label, bool showAccelChar, WideChar code, const WideString &caption);
// The push button's: letter matches and the button can take the focus: it is clicked.
bool UcButton_CMDialogChar(QAbstractButton &button, WideChar code);

class TUcButton : public QPushButton, public TUcDialogCharTarget {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ CaptionText WRITE SetCaptionText)

public:
    explicit TUcButton(QWidget *owner = nullptr) : QPushButton(owner) {}
    WideString GetCaption() const { return UcControl_GetText(this); }
    void SetCaption(const WideString &caption) { UcControl_SetText(this, caption); }
    WideString GetHint() const { return UcControl_GetHint(this); }
    void SetHint(const WideString &hint) { UcControl_SetHint(this, hint); }
    bool CMDialogChar(WideChar code) override { return UcButton_CMDialogChar(*this, code); }

private:
    QString CaptionText() const { return text(); }
    void SetCaptionText(const QString &text) { SetCaption(QStringToWide(text)); }
};

class TUcCustomCheckBox : public QCheckBox, public TUcDialogCharTarget {
    Q_OBJECT

public:
    explicit TUcCustomCheckBox(QWidget *owner = nullptr) : QCheckBox(owner) {}
    WideString GetCaption() const { return UcControl_GetText(this); }
    void SetCaption(const WideString &caption) { UcControl_SetText(this, caption); }
    WideString GetHint() const { return UcControl_GetHint(this); }
    void SetHint(const WideString &hint) { UcControl_SetHint(this, hint); }
    bool Checked() const { return isChecked(); }
    void SetChecked(bool value) { setChecked(value); }
    // The next state: unchecked, checked, and grayed when the box allows it.
    void Toggle() { nextCheckState(); }
    // The letter takes the focus to the box and toggles it if the focus really arrived.
    bool CMDialogChar(WideChar code) override;
};

class TUcCheckBox : public TUcCustomCheckBox {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ CaptionText WRITE SetCaptionText)

public:
    using TUcCustomCheckBox::TUcCustomCheckBox;

private:
    QString CaptionText() const { return text(); }
    void SetCaptionText(const QString &text) { SetCaption(QStringToWide(text)); }
};

class TUcRadioButton : public QRadioButton, public TUcDialogCharTarget {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ CaptionText WRITE SetCaptionText)

public:
    explicit TUcRadioButton(QWidget *owner = nullptr) : QRadioButton(owner) {}
    WideString GetCaption() const { return UcControl_GetText(this); }
    void SetCaption(const WideString &caption) { UcControl_SetText(this, caption); }
    WideString GetHint() const { return UcControl_GetHint(this); }
    void SetHint(const WideString &hint) { UcControl_SetHint(this, hint); }
    bool Checked() const { return isChecked(); }
    void SetChecked(bool value) { setChecked(value); }
    // The letter takes the focus to the button (it does not check it).
    bool CMDialogChar(WideChar code) override;

private:
    QString CaptionText() const { return text(); }
    void SetCaptionText(const QString &text) { SetCaption(QStringToWide(text)); }
};

class TUcScrollBar : public QScrollBar {
    Q_OBJECT

public:
    explicit TUcScrollBar(QWidget *owner = nullptr) : QScrollBar(owner) {}
    WideString GetHint() const { return UcControl_GetHint(this); }
    void SetHint(const WideString &hint) { UcControl_SetHint(this, hint); }
};

// The group box draws its frame and title in the system style.
class TUcCustomGroupBox : public QGroupBox, public TUcDialogCharTarget {
    Q_OBJECT

public:
    explicit TUcCustomGroupBox(QWidget *owner = nullptr) : QGroupBox(owner) {}
    WideString GetCaption() const { return UcControl_GetText(this); }
    void SetCaption(const WideString &caption) { UcControl_SetText(this, caption); }
    WideString GetHint() const { return UcControl_GetHint(this); }
    void SetHint(const WideString &hint) { UcControl_SetHint(this, hint); }
    // Gives the focus to the first child that takes it.
    void SelectFirst();
    // The letter selects the box's first child.
    bool CMDialogChar(WideChar code) override;
};

class TUcGroupBox : public TUcCustomGroupBox {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ CaptionText WRITE SetCaptionText)

public:
    using TUcCustomGroupBox::TUcCustomGroupBox;

private:
    QString CaptionText() const { return title(); }
    void SetCaptionText(const QString &text) { SetCaption(QStringToWide(text)); }
};

// Static text: a label with a border of its own choice.
enum TStaticBorderStyle { sbsNone, sbsSingle, sbsSunken };

class TUcCustomStaticText : public TUcCustomLabel {
    Q_OBJECT

public:
    explicit TUcCustomStaticText(QWidget *owner = nullptr) : TUcCustomLabel(owner) {}
    TStaticBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TStaticBorderStyle style);

private:
    TStaticBorderStyle FBorderStyle = sbsNone;
};

class TUcStaticText : public TUcCustomStaticText {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ CaptionText WRITE SetCaptionText)

public:
    using TUcCustomStaticText::TUcCustomStaticText;

private:
    QString CaptionText() const { return text(); }
    void SetCaptionText(const QString &text) { SetCaption(QStringToWide(text)); }
};

// Whether the control has the focus now (or, in a window that is not active, will have it when
// the window becomes active).
bool UcReceivedFocus(const QWidget *control);
