#pragma once
// A panel whose frame has selectable sides, a border colour and a flat or 3-D bevel, with its
// caption aligned horizontally and vertically; TProPanel publishes it.
#include <QWidget>

#include "base/Classes.h"
#include "base/Graphics.h"
#include "skins/ProControls.h"
#include "skins/ProFrames.h"

class TProCustomPanel : public QWidget {
    Q_OBJECT
public:
    explicit TProCustomPanel(QWidget *parent = nullptr);

    QString Caption;
    TAlignment Alignment = taCenter;
    QColor Color;
    TBevelCut BevelInner() const { return FStyle.BevelInner; }
    TBevelCut BevelOuter() const { return FStyle.BevelOuter; }
    bool BevelCtl3D() const { return FStyle.BevelCtl3D; }
    TSides BevelSides() const { return FStyle.BevelSides; }
    int BevelWidth() const { return FStyle.BevelWidth; }
    int BorderWidth() const { return FStyle.BorderWidth; }
    QColor BorderColor() const { return FStyle.BorderColor; }
    TVerticalAlignment VerticalAlignment() const { return FVerticalAlignment; }
    void SetBevelInner(TBevelCut value);
    void SetBevelOuter(TBevelCut value);
    void SetBevelCtl3D(bool value);
    void SetBevelSides(TSides value);
    void SetBevelWidth(int value);
    void SetBorderWidth(int value);
    void SetBorderColor(const QColor &value);
    void SetVerticalAlignment(TVerticalAlignment value);
    // Lays out the children; a 3-D bevel is always two pixels wide.
    void AlignControls();
    // The rectangle the caption is drawn in.
    QRect CaptionRect(const QRect &inside) const;

    TNotifyEvent OnMouseEnter, OnMouseLeave;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    TFrameStyle FStyle;
    TVerticalAlignment FVerticalAlignment = vaCenter;
};

class TProPanel : public TProCustomPanel {
    Q_OBJECT
public:
    using TProCustomPanel::TProCustomPanel;
};
