#pragma once
// Light controls of the skinned windows: an image button, a text label with embossed and
// shadowed drawing, and an invisible mouse region. Each raises OnMouseEnter and OnMouseLeave as
// the pointer crosses its bounds, besides the usual click and mouse events.
#include <QColor>
#include <QPixmap>
#include <QWidget>
#include <functional>

#include "base/Classes.h"
#include "base/Graphics.h"
#include "skins/Picture.h"

class QPainter;

using TMouseEvent = std::function<void(QObject *sender, Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y)>;
using TMouseMoveEvent = std::function<void(QObject *sender, Qt::KeyboardModifiers shift, int x, int y)>;

// The events every Pro control offers, dispatched from Qt's mouse events.
class TProControl : public QWidget {
    Q_OBJECT
public:
    explicit TProControl(QWidget *parent);

    TNotifyEvent OnClick, OnDblClick, OnMouseEnter, OnMouseLeave;
    TMouseEvent OnMouseDown, OnMouseUp;
    TMouseMoveEvent OnMouseMove;

    void SetBounds(int left, int top, int width, int height) { setGeometry(left, top, width, height); }

    // Raised after the pointer entered or left the control; fire the events.
    virtual void MouseEnter();
    virtual void MouseLeave();

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    bool FPressed = false;
};

class TProImage : public TProControl {
    Q_OBJECT
public:
    explicit TProImage(QWidget *parent = nullptr);

    TPicture &Picture() { return FPicture; }
    const TPicture &Picture() const { return FPicture; }
    void SetPicture(const TPicture &picture) { FPicture.Assign(picture); }

    bool AutoSize() const { return FAutoSize; }
    bool Stretch() const { return FStretch; }
    bool Center() const { return FCenter; }
    bool Tiled() const { return FTiled; }
    bool Transparent() const { return FTransparent; }
    bool IncrementalDisplay = false;
    void SetAutoSize(bool value);
    void SetStretch(bool value);
    void SetCenter(bool value);
    void SetTiled(bool value);
    void SetTransparent(bool value);

    // Where the picture is drawn when not tiled.
    QRect DestRect() const;
    // True when the control covers everything under it.
    bool Opaque() const { return testAttribute(Qt::WA_OpaquePaintEvent); }
    // The bitmap to draw on; an empty picture first becomes a bitmap of the control's size.
    QImage &GetCanvas();

    void PictureChanged();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void Draw(QPainter &painter);
    const QPixmap &DrawnPixmap();
    TPicture FPicture;
    // The picture as painted (its see-through colour taken out), made at the first paint after a
    // change and kept for the following ones.
    QPixmap FDrawn;
    qint64 FDrawnKey = 0;
    bool FAutoSize = false, FStretch = false, FCenter = false, FTiled = false, FTransparent = false;
    bool FPaintActive = false;
};

enum TDirection : uint8_t { drNone, drUp, drDown, drLeft, drRight, drUpLeft, drUpRight, drDownLeft, drDownRight };
enum TShadowStyle : uint8_t {
    ssNone, ssCustom, ssRaised, ssRaisedColor, ssRaisedShadow, ssRaisedThickShadow, ssRecessed, ssRecessedColor,
    ssRecessedShadow, ssShadow, ssThickShadow
};
enum TVerticalAlignment : uint8_t { vaTop, vaCenter, vaBottom };
enum TTextLayout : uint8_t { tlTop, tlCenter, tlBottom };

class TProCustomLabel : public TProControl {
    Q_OBJECT
public:
    explicit TProCustomLabel(QWidget *parent = nullptr);

    QString Caption() const { return FCaption; }
    void SetCaption(const QString &caption);
    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment value);
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool value);
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool value);
    bool WordWrap() const { return FWordWrap; }
    void SetWordWrap(bool value);
    bool ShowAccelChar = true;
    QColor Color() const { return FColor; }
    void SetColor(const QColor &color);
    QColor FontColor() const { return FFontColor; }
    void SetFontColor(const QColor &color);
    void SetFont(const QFont &font);

    int Angle() const { return FAngle; }
    void SetAngle(int value);
    int OffsetX() const { return FOffsetX; }
    int OffsetY() const { return FOffsetY; }
    void SetOffsetX(int value);
    void SetOffsetY(int value);
    TDirection HighlightDirection() const { return FHighlightDirection; }
    int HighlightDepth() const { return FHighlightDepth; }
    QColor HighlightColor() const { return FHighlightColor; }
    TShadowStyle ShadowStyle() const { return FShadowStyle; }
    TDirection ShadowDirection() const { return FShadowDirection; }
    int ShadowDepth() const { return FShadowDepth; }
    int ShadowSize() const { return FShadowSize; }
    QColor ShadowColor() const { return FShadowColor; }
    void SetHighlightDirection(TDirection value);
    void SetHighlightDepth(int value);
    void SetHighlightColor(const QColor &value);
    void SetShadowStyle(TShadowStyle value);
    void SetShadowDirection(TDirection value);
    void SetShadowDepth(int value);
    void SetShadowSize(int value);
    void SetShadowColor(const QColor &value);
    TVerticalAlignment VerticalAlignment() const { return FVerticalAlignment; }
    void SetVerticalAlignment(TVerticalAlignment value);
    TTextLayout Layout() const { return static_cast<TTextLayout>(FVerticalAlignment); }
    void SetLayout(TTextLayout value) { SetVerticalAlignment(static_cast<TVerticalAlignment>(value)); }

    // One step of a direction, x to the right and y downwards.
    static QPoint DirectionStep(TDirection direction);

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void AdjustSize();
    void Customised();
    int TextFlags() const;
    QString FCaption;
    TAlignment FAlignment = taLeftJustify;
    bool FAutoSize = true, FTransparent = false, FWordWrap = false;
    QColor FColor, FFontColor = Qt::black;
    int FAngle = 0, FOffsetX = 0, FOffsetY = 0;
    TDirection FHighlightDirection = drNone;
    int FHighlightDepth = 0;
    QColor FHighlightColor;
    TShadowStyle FShadowStyle = ssNone;
    TDirection FShadowDirection = drNone;
    int FShadowDepth = 0, FShadowSize = 0;
    QColor FShadowColor;
    TVerticalAlignment FVerticalAlignment = vaTop;
    double FAngleCos = 1.0, FAngleSin = 0.0;
    bool FApplyingStyle = false;
};

class TProLabel : public TProCustomLabel {
    Q_OBJECT
public:
    using TProCustomLabel::TProCustomLabel;
};

class TProMouseRegion : public TProControl {
    Q_OBJECT
public:
    explicit TProMouseRegion(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *) override {}
};
