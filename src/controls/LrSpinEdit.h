#pragma once
// A one-line numeric edit with step buttons at its side: integer, fixed-point or hexadecimal
// text, stepping by buttons and arrow keys, optional bounds, typing and paste checks.
#include "base/Exceptions.h"
#include "base/Graphics.h"

#include <QImage>
#include <QLineEdit>
#include <QTimer>
#include <QWidget>

#include <functional>

enum TSpinButtonState { sbNotDown, sbTopDown, sbBottomDown };
enum TrSpinButtonStyle { sbsDefault, sbsClassic };
enum TSpinButtonKind { bkStandard, bkDiagonal, bkClassic };
enum TValueType { vtInt, vtFloat, vtHex };
enum TUDBtnType { btNext, btPrev };

class ERangeError : public Exception { using Exception::Exception; };

// A drawn two-half button: the upper (or upper-left) half steps up, the other half down; a held
// half repeats after 400 ms and then every 100 ms.
class TLrSpinButton : public QWidget {
    Q_OBJECT
public:
    explicit TLrSpinButton(QWidget *parent = nullptr);

    std::function<void(TLrSpinButton *)> OnTopClick;
    std::function<void(TLrSpinButton *)> OnBottomClick;

    TrSpinButtonStyle GetButtonStyle() const { return FButtonStyle; }
    void SetButtonStyle(TrSpinButtonStyle value);
    QImage UpGlyph, DownGlyph;
    QWidget *FocusControl = nullptr;
    TSpinButtonState State() const { return FState; }
    // True when the point lies in the lower (step-down) half.
    bool InLowerHalf(double x, double y) const;
    // The repeat timer's tick: the next repeat (public so that a test can drive the clock).
    void TimerExpired();
    const QTimer &RepeatTimer() const { return FRepeatTimer; }

protected:
    virtual void TopClick();
    virtual void BottomClick();
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void DrawState(QPainter &p, TSpinButtonState state);
    TSpinButtonState FState = sbNotDown;
    TSpinButtonState FInvalidTop = sbNotDown; // the half pressed at the start of the press
    bool FDragging = false;
    TrSpinButtonStyle FButtonStyle = sbsDefault;
    QTimer FRepeatTimer;
};

// The endless up-down buttons of the standard kind: each press reports next or previous.
class TLrUpDown : public TLrSpinButton {
    Q_OBJECT
public:
    explicit TLrUpDown(QWidget *parent = nullptr);
    std::function<void(TLrUpDown *, TUDBtnType)> OnClick;
};

class TLrCustomSpinEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TLrCustomSpinEdit(QWidget *parent = nullptr);
    ~TLrCustomSpinEdit() override;

    std::function<void(TLrCustomSpinEdit *)> OnChange;
    std::function<void(TLrCustomSpinEdit *)> OnTopClick;
    std::function<void(TLrCustomSpinEdit *)> OnBottomClick;

    virtual long double GetValue() = 0;
    virtual void SetValue(long double value) = 0;
    TValueType GetValueType() const { return FValueType; }
    virtual void SetValueType(TValueType value);
    long double GetMinValue() const { return FMinValue; }
    void SetMinValue(long double value);
    long double GetMaxValue() const { return FMaxValue; }
    void SetMaxValue(long double value);
    long double GetIncrement() const { return FIncrement; }
    void SetIncrement(long double value) { FIncrement = value; }
    int GetDecimal() const { return FDecimal; }
    void SetDecimal(int value);
    bool GetCheckMinValue() const { return FCheckMinValue; }
    void SetCheckMinValue(bool value);
    bool GetCheckMaxValue() const { return FCheckMaxValue; }
    void SetCheckMaxValue(bool value);
    bool CheckOnExit = false;
    bool EditorEnabled = true;
    bool GetArrowKeys() const { return FArrowKeys; }
    void SetArrowKeys(bool value) { FArrowKeys = value; }
    TSpinButtonKind GetButtonKind() const { return FButtonKind; }
    void SetButtonKind(TSpinButtonKind value);
    int GetAsInteger() { return int(GetValue()); }
    void SetAsInteger(int value) { SetValue(value); }
    TLrSpinButton *Button() const { return FButton; }
    TAlignment GetAlignment() const { return FAlignment; }
    // Text alignment; right-to-left reading swaps left and right (centre stays).
    void SetAlignment(TAlignment value);
    // The smallest height that shows the text: four border widths, the font's height and one.
    int GetMinHeight() const;

    long double CheckValue(long double value) const;
    // Raises ERangeError ("Value must be between <min> and <max>") when a check clamps the value.
    long double CheckValueRange(long double value, bool raiseOnError) const;
    // The checks of leaving the field: false (text selected, focus kept) when the range error applies.
    bool CheckRange();
    virtual bool IsValidChar(QChar key) const;
    virtual void UpClick();
    virtual void DownClick();
    // Paste with the numeric check: text that does not read as a number is undone.
    void PasteChecked();
    void CutChecked();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    virtual void Change();
    // True when the text reads as a number of the value type.
    virtual bool TextIsNumber(const QString &text) const = 0;

    long double FMinValue = 0;
    long double FMaxValue = 0;
    long double FIncrement = 1;
    int FDecimal = 2;
    bool FCheckMinValue = false;
    bool FCheckMaxValue = false;
    bool FAutoMinCheck = true;
    bool FAutoMaxCheck = true;
    bool FChanging = false;
    TValueType FValueType = vtInt;

private:
    void RecreateButton();
    void ResizeButton();
    bool StoredCheckMinValue() const;
    bool StoredCheckMaxValue() const;
    void ApplyAlignment();
    bool FArrowKeys = true;
    TAlignment FAlignment = taLeftJustify;
    TSpinButtonKind FButtonKind = bkDiagonal;
    TLrSpinButton *FButton = nullptr;
};

class TLrSpinEdit : public TLrCustomSpinEdit {
    Q_OBJECT
public:
    explicit TLrSpinEdit(QWidget *parent = nullptr);
    long double GetValue() override;
    void SetValue(long double value) override;
    void SetValueType(TValueType value) override;

protected:
    bool TextIsNumber(const QString &text) const override;
};

// The spin button's width: the scroll bar width, at most 15 pixels.
int DefaultSpinButtonWidth();
