#pragma once
// The extra controls with wide hints: shape, paint box, image, bevel, splitter, control bar; the
// panel, which paints its wide caption itself; and the radio group, one Unicode radio button per
// item of a wide string list, placed in columns.
#include "Components/Uc/UcClasses.h"
#include "Components/Uc/UcControls.h"
#include "Components/Uc/UcGraphics.h"
#include "Components/Uc/UcStdCtrls.h"

#include <QFrame>
#include <QPointer>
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

// Shows a picture that loads and saves files by wide names. Stretch fills the control; with
// Proportional the picture keeps its aspect when stretched, and shrinks (never grows) to fit when
// not; Center centres it; Transparent leaves out the colour of a picture without transparency that
// its bottom-left pixel has; AutoSize makes the control the picture's size when the picture is set.
class TUcImage : public QWidget {
    Q_OBJECT
public:
    explicit TUcImage(QWidget *owner = nullptr) : QWidget(owner) {}
    UC_HINT_ACCESSORS
    // The picture changes only through SetPicture and LoadFromFile, which show the change.
    const TUcPicture &GetPicture() const { return FPicture; }
    void SetPicture(const TUcPicture &picture);
    // Loads the picture from a file (see TUcPicture::LoadFromFile) and shows it.
    void LoadFromFile(const WideString &fileName);

    bool Stretch() const { return FStretch; }
    void SetStretch(bool value);
    bool Center() const { return FCenter; }
    void SetCenter(bool value);
    bool Proportional() const { return FProportional; }
    void SetProportional(bool value);
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool value);
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool value);

    // Where in the control the picture is drawn.
    QRect DestRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void PictureChanged();

    TUcPicture FPicture;
    bool FStretch = false;
    bool FCenter = false;
    bool FProportional = false;
    bool FTransparent = false;
    bool FAutoSize = false;
};

enum TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };
enum TBevelShape { bsBox, bsFrame, bsTopLine, bsBottomLine, bsLeftLine, bsRightLine, bsSpacer };
enum TBevelStyle { bsLowered, bsRaised };

// A bevel: a box, an etched frame or one etched line along a side, sunk or raised; a spacer
// draws nothing. Raised draws the button highlight top-left and the shadow bottom-right, lowered
// the other way round.
class TUcBevel : public QWidget {
    Q_OBJECT
public:
    explicit TUcBevel(QWidget *owner = nullptr);
    UC_HINT_ACCESSORS
    TBevelShape Shape() const { return FShape; }
    void SetShape(TBevelShape shape);
    TBevelStyle Style() const { return FStyle; }
    void SetStyle(TBevelStyle style);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TBevelShape FShape = bsBox;
    TBevelStyle FStyle = bsLowered;
};

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };
enum TResizeStyle { rsNone, rsLine, rsUpdate, rsPattern };

// A bar a person drags to resize its neighbour: the control on the side Align names (left of
// the splitter for alLeft, above it for alTop, ...). The room on the splitter's other side within
// the parent keeps at least MinSize. The neighbour keeps MinSize too, except that with AutoSnap a
// drag below MinSize snaps it to 0. The splitter stays against the neighbour. ResizeStyle says
// what a drag shows: rsUpdate resizes at every move; rsLine and rsPattern show a line or a hatched
// bar where the splitter would go and resize when the button is released; rsNone shows nothing and
// resizes on release. OnCanResize may change or refuse a new size; Moved follows every resize by
// dragging.
class TUcSplitter : public QWidget {
    Q_OBJECT
public:
    explicit TUcSplitter(QWidget *owner = nullptr);
    ~TUcSplitter() override;
    UC_HINT_ACCESSORS
    TAlign Align() const { return FAlign; }
    void SetAlign(TAlign align);
    int MinSize = 30;
    bool AutoSnap = true;
    TResizeStyle ResizeStyle = rsPattern;
    QPointer<QWidget> Control;
    std::function<void(int &newSize, bool &accept)> OnCanResize;

    // The neighbour's size along the splitter's axis, and the largest a drag can give it.
    int ControlSize() const;
    int MaxSize() const;
    // The size a drag asking for this one gives: up to MaxSize, and below MinSize either 0
    // (AutoSnap) or MinSize.
    int SnappedSize(int requested) const;
    // Gives the neighbour the snapped size as a drag would; false when there is no neighbour or
    // OnCanResize refused.
    bool ResizeControl(int newSize);

signals:
    void Moved();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool Horizontal() const { return FAlign == alLeft || FAlign == alRight; }
    // The pointer's position along the axis, in the parent's coordinates.
    int AxisPos(const QMouseEvent *event) const;
    // The size the drag so far asks for.
    int DragSize(const QMouseEvent *event) const;
    // Where the splitter stands, in the parent, when the neighbour has this size.
    QRect BarRectFor(int size) const;
    // Shows the line or hatched bar of rsLine and rsPattern at the place of a neighbour's size.
    void ShowFeedback(int size);
    void HideFeedback();

    TAlign FAlign = alLeft;
    bool FDragging = false;
    int FDragStart = 0;
    int FStartSize = 0;
    QPointer<QWidget> FFeedback;
};

// A bar of movable bands: every child control is a band with a grip at its left; dragging a grip
// moves the band along its row or to another row (rows are RowSize pixels high). With RowSnap (the
// default) a band goes to the nearest row and takes the row's top and height, and rows left empty
// close up; without it a band stays at the height it is dropped at, keeps its own height and
// shares a row with the bands whose middles lie in the same RowSize stripe. Bands of a row never
// overlap: a band pushed against another moves it along. BandMoved follows each move.
class TUcCustomControlBar : public QFrame {
    Q_OBJECT
public:
    static constexpr int GripWidth = 11;
    explicit TUcCustomControlBar(QWidget *owner = nullptr);
    UC_HINT_ACCESSORS
    int RowSize() const { return FRowSize; }
    void SetRowSize(int value);
    bool RowSnap() const { return FRowSnap; }
    void SetRowSnap(bool value);

    // A band's row and the left edge of its grip.
    int BandRow(QWidget *band) const;
    int BandLeft(QWidget *band) const;
    // Moves a band to a place (row limited to 0 ... the row after the last), then arranges all.
    void MoveBand(QWidget *band, int row, int left);
    void ArrangeBands();

signals:
    void BandMoved(QWidget *band);

protected:
    void childEvent(QChildEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    struct Band {
        QPointer<QWidget> control;
        int row = 0;
        int left = 0;
        int top = 0; // the control's top when the bar does not snap bands to rows
    };
    Band *FindBand(QWidget *control);
    const Band *FindBand(QWidget *control) const;
    // The band whose grip is at the point, or none.
    Band *GripAt(const QPoint &point);
    int LastRow() const;
    // The row a band without row snapping belongs to: the stripe its middle lies in.
    int FreeRow(const Band &band) const;
    // Moves a dragged band so that the top-left of its grip is at the point.
    void DragBandTo(QWidget *control, const QPoint &at);

    std::vector<Band> FBands;
    int FRowSize = 26;
    bool FRowSnap = true;
    QPointer<QWidget> FDragged;
    QPoint FDragOffset;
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
// Keys typed on it reach the group's KeyDown and KeyPress after its own handling; a Backspace or
// blank is then dropped when the group refuses changes.
class TUcGroupButton : public TUcRadioButton {
    Q_OBJECT
public:
    explicit TUcGroupButton(TUcCustomRadioGroup &group);
    ~TUcGroupButton() override;

protected:
    void nextCheckState() override;
    void keyPressEvent(QKeyEvent *event) override;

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

    // Keys typed on the group's buttons; a handler that sets the key to 0 consumes it.
    std::function<void(TUcCustomRadioGroup *, int &key, Qt::KeyboardModifiers shift)> OnKeyDown;
    std::function<void(TUcCustomRadioGroup *, QChar &key)> OnKeyPress;
    virtual void KeyDown(int &key, Qt::KeyboardModifiers shift);
    virtual void KeyPress(QChar &key);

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
