#pragma once
// The extra controls with wide hints: shape, paint box, image, bevel, splitter, control bar; the
// panel, which paints its wide caption itself; and the radio group, one Unicode radio button per
// item of a wide string list, placed in columns.
#include "Components/Uc/UcClasses.h"
#include "Components/Uc/UcControls.h"
#include "Components/Uc/UcGraphics.h"
#include "Components/Uc/UcStdCtrls.h"

#include <QFrame>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class TUcFiler;
class TUcReader;

// Controls that only add the wide hint to a plain widget.
#define UC_HINT_ACCESSORS                                                                        \
    WideString GetHint() const { return UcControl_GetHint(this); }                               \
    void SetHint(const WideString &hint) { UcControl_SetHint(this, hint); }

enum TShapeType { stRectangle, stSquare, stRoundRect, stRoundSquare, stEllipse, stCircle };

class TUcShape : public QWidget {
    Q_OBJECT
public:
    explicit TUcShape(QWidget *owner = nullptr) : QWidget(owner) {}
    UC_HINT_ACCESSORS
    TShapeType Shape = stRectangle;
    QColor BrushColor = Qt::white;
    QColor PenColor = Qt::black;

protected:
    void paintEvent(QPaintEvent *event) override;
};

class TUcPaintBox : public QWidget {
    Q_OBJECT
public:
    explicit TUcPaintBox(QWidget *owner = nullptr) : QWidget(owner) {}
    UC_HINT_ACCESSORS
    std::function<void(QPainter &)> OnPaint;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// Shows a picture that loads and saves files by wide names.
class TUcImage : public QWidget {
    Q_OBJECT
public:
    explicit TUcImage(QWidget *owner = nullptr) : QWidget(owner) {}
    UC_HINT_ACCESSORS
    TUcPicture &GetPicture() { return FPicture; }
    void SetPicture(const TUcPicture &picture);
    bool Stretch = false;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TUcPicture FPicture;
};

enum TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };

class TUcBevel : public QFrame {
    Q_OBJECT
public:
    explicit TUcBevel(QWidget *owner = nullptr);
    UC_HINT_ACCESSORS
};

class TUcSplitter : public QWidget {
    Q_OBJECT
public:
    explicit TUcSplitter(QWidget *owner = nullptr);
    UC_HINT_ACCESSORS
};

class TUcCustomControlBar : public QFrame {
    Q_OBJECT
public:
    explicit TUcCustomControlBar(QWidget *owner = nullptr) : QFrame(owner) {}
    UC_HINT_ACCESSORS
};

class TUcControlBar : public TUcCustomControlBar {
    Q_OBJECT
public:
    using TUcCustomControlBar::TUcCustomControlBar;
};

// The panel: bevels, border and fill, and its wide caption centred vertically.
class TUcCustomPanel : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString text READ CaptionText WRITE SetCaptionText)

public:
    explicit TUcCustomPanel(QWidget *owner = nullptr);
    UC_HINT_ACCESSORS
    WideString GetCaption() const { return FCaption; }
    void SetCaption(const WideString &caption) { UcControl_SetText(this, caption); }

    TBevelCut BevelOuter = bvRaised;
    TBevelCut BevelInner = bvNone;
    int BevelWidth = 1;
    int BorderWidth = 0;
    Qt::Alignment Alignment = Qt::AlignHCenter;
    QColor Color;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString CaptionText() const { return WideToQString(FCaption); }
    void SetCaptionText(const QString &text);

    WideString FCaption;
};

class TUcPanel : public TUcCustomPanel {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ CaptionValue WRITE SetCaptionValue)

public:
    using TUcCustomPanel::TUcCustomPanel;

private:
    QString CaptionValue() const { return WideToQString(GetCaption()); }
    void SetCaptionValue(const QString &text) { SetCaption(QStringToWide(text)); }
};

class TUcCustomRadioGroup;

// One button of a radio group; a person's click selects it only when the group allows changes.
class TUcGroupButton : public TUcRadioButton {
    Q_OBJECT
public:
    explicit TUcGroupButton(TUcCustomRadioGroup &group);
    ~TUcGroupButton() override;

protected:
    void nextCheckState() override;

private:
    TUcCustomRadioGroup *FGroup;
};

// The radio group. Item index -1 selects nothing; Columns is 1 to 16. Buttons are placed as
//   ButtonsPerCol = (count + Columns - 1) div Columns, ButtonWidth = (Width - 10) div Columns,
//   Free = Height - font height - 5 (not below 0), ButtonHeight = Free div ButtonsPerCol,
//   TopMargin = font height + 1 + (Free mod ButtonsPerCol) div 2,
//   button I at left (I div ButtonsPerCol) * ButtonWidth + 8 (mirrored for right-to-left) and top
//   (I mod ButtonsPerCol) * ButtonHeight + TopMargin.
class TUcCustomRadioGroup : public TUcCustomGroupBox {
    Q_OBJECT
    Q_PROPERTY(int ItemIndex READ ItemIndex WRITE SetItemIndex)
    Q_PROPERTY(int Columns READ Columns WRITE SetColumns)
    Q_PROPERTY(QString Caption READ CaptionText WRITE SetCaptionText)

public:
    explicit TUcCustomRadioGroup(QWidget *owner = nullptr);
    ~TUcCustomRadioGroup() override;

    TUcStrings &Items() { return *FItems; }
    void SetItems(const TUcStrings &items) { FItems->Assign(items); }
    int ItemIndex() const { return FItemIndex; }
    void SetItemIndex(int value);
    int Columns() const { return FColumns; }
    void SetColumns(int value);
    int ButtonCount() const { return static_cast<int>(FButtons.size()); }
    TUcGroupButton *GetButtons(int index) const;
    // Whether a person's click may change the selection.
    virtual bool CanModify() const { return true; }

    // Reads the group's properties ("Caption", "Columns", "ItemIndex", "Items") from a stream,
    // then makes its buttons; an item index beyond the items read becomes the last item's.
    void ReadState(TUcReader &reader);
    // Writes the same properties.
    void WriteState(class TUcWriter &writer);
    void DefineProperties(TUcFiler &filer);

    void ArrangeButtons();

signals:
    // A person selected a button.
    void Click();
    void Changed();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    friend class TUcGroupButton;
    QString CaptionText() const { return title(); }
    void SetCaptionText(const QString &text) { SetCaption(QStringToWide(text)); }
    void ButtonClick(TUcGroupButton *sender);
    void ItemsChange();
    void UpdateButtons();
    void SetButtonCount(int count);
    void SetButtonChecked(TUcGroupButton *button, bool checked);

    std::unique_ptr<TUcStringList> FItems;
    std::vector<TUcGroupButton *> FButtons;
    int FItemIndex = -1;
    int FColumns = 1;
    bool FReading = false;
    bool FUpdating = false;
};

class TUcRadioGroup : public TUcCustomRadioGroup {
    Q_OBJECT
public:
    using TUcCustomRadioGroup::TUcCustomRadioGroup;
};
