#pragma once
// A label beside an edit, as one control: the label ("LabelEdit:" at first) takes LabelWidth
// pixels on the left, the edit the rest after a gap. With AutoSize on, the control is as high as
// the edit. The label's text properties and the edit's are reached through the control.
#include <QWidget>

#include "base/Classes.h"
#include "skins/ProControls.h"

#include <QColor>

#include <functional>

class QLineEdit;

// Where the label sits: beside the edit (0) or above it (1).
enum TProLabelPosition : uint8_t { lpLeft, lpAbove };
enum TEditCharCase : uint8_t { ecNormal, ecUpperCase, ecLowerCase };
enum TEditBorderStyle : uint8_t { bsNone, bsSingle };
// A key pressed or released in the edit: the sender, the key (Qt's key code; the handler may set
// it to 0 to swallow the key) and the modifiers held.
using TKeyEvent = std::function<void(void *sender, int &key, Qt::KeyboardModifiers shift)>;
// A character typed in the edit; setting it to 0 swallows it.
using TKeyPressEvent = std::function<void(void *sender, QChar &key)>;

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
    // The edit's background.
    QColor Color() const;
    void SetColor(const QColor &value);
    // Whether the edit selects its whole text when the focus arrives by keyboard.
    bool AutoSelect = true;
    TEditBorderStyle BorderStyle() const;
    void SetBorderStyle(TEditBorderStyle value);
    // Letters typed or set are turned to this case.
    TEditCharCase CharCase() const { return FCharCase; }
    void SetCharCase(TEditCharCase value);
    // Whether the selection is hidden while the edit has not the focus.
    bool HideSelection() const { return FHideSelection; }
    void SetHideSelection(bool value);
    // Kept for the forms that set it; this system's text needs no conversion to an OEM code page.
    bool OEMConvert = false;
    TNotifyEvent OnChange, OnMouseEnter, OnMouseLeave, OnEnter, OnExit;
    TKeyEvent OnKeyDown, OnKeyUp;
    TKeyPressEvent OnKeyPress;

    TAlignment LabelAlignment() const { return FLabel->Alignment(); }
    void SetLabelAlignment(TAlignment value) { FLabel->SetAlignment(value); }
    TTextLayout LabelLayout() const { return FLabel->Layout(); }
    void SetLabelLayout(TTextLayout value) { FLabel->SetLayout(value); }
    bool LabelWordWrap() const { return FLabel->WordWrap(); }
    void SetLabelWordWrap(bool value) { FLabel->SetWordWrap(value); }
    QColor LabelHighlightColor() const { return FLabel->HighlightColor(); }
    void SetLabelHighlightColor(const QColor &value) { FLabel->SetHighlightColor(value); }
    int LabelHighlightDepth() const { return FLabel->HighlightDepth(); }
    void SetLabelHighlightDepth(int value) { FLabel->SetHighlightDepth(value); }
    TDirection LabelHighlightDirection() const { return FLabel->HighlightDirection(); }
    void SetLabelHighlightDirection(TDirection value) { FLabel->SetHighlightDirection(value); }
    int LabelOffsetX() const { return FLabel->OffsetX(); }
    void SetLabelOffsetX(int value) { FLabel->SetOffsetX(value); }
    int LabelOffsetY() const { return FLabel->OffsetY(); }
    void SetLabelOffsetY(int value) { FLabel->SetOffsetY(value); }
    QColor LabelShadowColor() const { return FLabel->ShadowColor(); }
    void SetLabelShadowColor(const QColor &value) { FLabel->SetShadowColor(value); }
    int LabelShadowDepth() const { return FLabel->ShadowDepth(); }
    void SetLabelShadowDepth(int value) { FLabel->SetShadowDepth(value); }
    TDirection LabelShadowDirection() const { return FLabel->ShadowDirection(); }
    void SetLabelShadowDirection(TDirection value) { FLabel->SetShadowDirection(value); }
    int LabelShadowSize() const { return FLabel->ShadowSize(); }
    void SetLabelShadowSize(int value) { FLabel->SetShadowSize(value); }
    TShadowStyle LabelShadowStyle() const { return FLabel->ShadowStyle(); }
    void SetLabelShadowStyle(TShadowStyle value) { FLabel->SetShadowStyle(value); }
    // The control's own colour, which the label shows.
    QColor LabelColor() const { return FLabel->Color(); }
    void SetLabelColor(const QColor &value) { FLabel->SetColor(value); }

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
    TEditCharCase FCharCase = ecNormal;
    bool FHideSelection = true;

    friend class TProLabelEditBox;
};
