#pragma once
// A frame drawn on its own, 50 x 50 at first: an outer and inner bevel and a border on
// selectable sides, with no fill and no caption.
#include <QWidget>

#include "base/Classes.h"
#include "skins/ProFrames.h"

class TProBorder : public QWidget {
    Q_OBJECT
public:
    explicit TProBorder(QWidget *parent = nullptr);

    const TFrameStyle &Style() const { return FStyle; }
    void SetBevelCtl3D(bool value);
    void SetBevelInner(TBevelCut value);
    void SetBevelOuter(TBevelCut value);
    void SetBevelSides(TSides value);
    // At least 1; ignored while the bevel is 3-D (always 2 then).
    void SetBevelWidth(int value);
    void SetBorderColor(const QColor &value);
    void SetBorderWidth(int value);

    TNotifyEvent OnMouseEnter, OnMouseLeave;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    TFrameStyle FStyle;
};
