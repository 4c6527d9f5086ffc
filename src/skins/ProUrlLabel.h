#pragma once
// A label that is a hyperlink: blue and underlined at first, red while pressed, navy once visited
// and, where hovering is on, white and underlined under the pointer. A press and release on the
// label opens its URL (or its caption when the URL is empty); only web and mail links are opened.
#include "skins/ProControls.h"
#include "skins/ProCursors.h"

class TProUrlLabel : public TProLabel {
    Q_OBJECT
public:
    explicit TProUrlLabel(QWidget *parent = nullptr);

    QString URL;
    QColor UnvisitedColor() const { return FUnvisitedColor; }
    QColor ActivatedColor = QColor(255, 0, 0);
    QColor VisitedColor() const { return FVisitedColor; }
    QColor HoveredColor() const { return FHoveredColor; }
    bool CanHover() const { return FCanHover; }
    bool Visited() const { return FVisited; }
    int Cursor() const { return FCursor; }
    void SetUnvisitedColor(const QColor &value);
    void SetVisitedColor(const QColor &value);
    void SetHoveredColor(const QColor &value) { FHoveredColor = value; }
    void SetCanHover(bool value);
    void SetCursor(int value);
    // The font colour; a change while neither hovering nor pressed becomes the colour of the
    // current state (visited or unvisited).
    void SetFontColor(const QColor &color);

    void MouseEnter() override;
    void MouseLeave() override;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void SetUnderline(bool on);
    void ShowColor(const QColor &color) { TProLabel::SetFontColor(color); }
    QColor FUnvisitedColor = QColor(0, 0, 255), FVisitedColor = QColor(0, 0, 128), FHoveredColor = QColor(255, 255, 255);
    bool FCanHover = false, FVisited = false, FPressed = false;
    int FCursor = crProHandPoint;
};
