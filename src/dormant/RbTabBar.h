#pragma once
// The tab row of the glyph page control: every tab is drawn by the page control, the row tracks
// the mouse for the hot tab, and a tab is sized for its glyph and caption.
#include <QTabBar>

class TRbPageControl;

class TRbTabBar : public QTabBar {
public:
    explicit TRbTabBar(TRbPageControl *owner);

protected:
    void paintEvent(QPaintEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void enterEvent(QEnterEvent *e) override;
    void leaveEvent(QEvent *e) override;
    QSize tabSizeHint(int index) const override;
    QSize minimumTabSizeHint(int index) const override { return tabSizeHint(index); }

private:
    TRbPageControl *FOwner;
};
