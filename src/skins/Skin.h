#pragma once
// The shaped window's background: shows the skin's picture over the whole window, cuts the
// window to a shape (a polygon of up to 100 points, or every pixel of the picture that is not
// the transparent colour) and moves the window when the user drags the background.
#include <QPoint>
#include <QRegion>
#include <array>

#include "skins/ProControls.h"

enum TAlign : uint8_t { alNone, alClient };

class TSkin : public TProControl {
    Q_OBJECT
public:
    static constexpr int MaxRegPoints = 100;

    // The parent must be a window; anything else raises "Please Drop on a Form".
    explicit TSkin(QWidget *parent = nullptr);
    void SetParent(QWidget *parent);

    TPicture &Picture() { return FPicture; }

    bool Moveable = true;
    bool CalculateRegion = true;
    std::array<QPoint, MaxRegPoints> RegPoints{};
    int RegPointsCount() const { return FRegPointsCount; }
    // Stores the count (at most 100); in polygon mode with more than two points the region is
    // rebuilt and applied to the window.
    void SetRegPointsCount(int count);

    TAlign Align() const { return FAlign; }
    void SetAlign(TAlign align);

    // The region built last (empty before any).
    const QRegion &Region() const { return FRegion; }
    bool HasRegion() const { return FHasRegion; }
    bool DragActive() const { return FDragActive; }

    void Repaint() { repaint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void PictureUpdate();
    void BuildRegion();
    void ApplyRegion();
    void FollowParent();

    TPicture FPicture;
    TAlign FAlign = alClient;
    bool FDragActive = false;
    int FDragStartX = 0, FDragStartY = 0;
    QRegion FRegion;
    bool FHasRegion = false;
    int FRegPointsCount = 0;
};
