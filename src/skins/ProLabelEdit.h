#pragma once
// A label beside an edit, as one control: the label ("LabelEdit:" at first) takes LabelWidth
// pixels on the left, the edit the rest after a gap. With AutoSize on, the control is as high as
// the edit. The label's text properties and the edit's are reached through the control.
#include <QWidget>

#include "base/Classes.h"
#include "skins/ProControls.h"

class QLineEdit;

// Where the label sits: beside the edit (0) or above it (1).
enum TProLabelPosition : uint8_t { lpLeft, lpAbove };

class TProLabelEdit : public QWidget {
    Q_OBJECT
public:
    explicit TProLabelEdit(QWidget *parent = nullptr);

    TProLabel *Label() const { return FLabel; }
    QLineEdit *Edit() const { return FEdit; }

    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool value);
    int Gap() const { return FGap; }
    void SetGap(int value);
    int LabelWidth() const;
    void SetLabelWidth(int value);
    int LabelHeight() const;
    void SetLabelHeight(int value);
    TProLabelPosition LabelPosition() const { return FLabelPosition; }
    void SetLabelPosition(TProLabelPosition value);
    void SetBounds(int left, int top, int width, int height);
    // Puts the label and the edit in place (not while loading).
    void AdjustControls();
    bool Loading = false;
    void Loaded();

    // Forwarded to the edit and the label.
    QString Text() const;
    void SetText(const QString &text);
    QString Caption() const { return FLabel->Caption(); }
    void SetCaption(const QString &text) { FLabel->SetCaption(text); }
    bool ReadOnly() const;
    void SetReadOnly(bool value);
    int MaxLength() const;
    void SetMaxLength(int value);
    QChar PasswordChar() const { return FPasswordChar; }
    void SetPasswordChar(QChar value);
    TNotifyEvent OnChange, OnMouseEnter, OnMouseLeave;

protected:
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    TProLabel *FLabel;
    QLineEdit *FEdit;
    bool FAutoSize = true;
    int FGap = 0, FLabelWidth = 100, FLabelHeight = 21;
    TProLabelPosition FLabelPosition = lpLeft;
    QChar FPasswordChar;
};
