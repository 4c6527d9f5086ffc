#pragma once
// A drawn slider: a ruler picture stretched along the control and a thumb picture travelling over
// it, with an integer range, tick points, snapping, keyboard jumps and timed paging.
#include "base/Graphics.h"

#include <QImage>
#include <QTimer>
#include <QWidget>

#include <functional>

enum TSliderOrientation { soHorizontal, soVertical };
enum TSliderOption : unsigned {
    soShowFocus = 1, soShowPoints = 2, soSmooth = 4, soRulerOpaque = 8, soThumbOpaque = 16
};
using TSliderOptions = unsigned;
enum TSliderImage { siHThumb, siHRuler, siVThumb, siVRuler };
enum TJumpMode { jmNone, jmHome, jmEnd, jmNext, jmPrior };

// The range error of the slider and the spin edit.
inline constexpr const char *SOutOfRange = "Value must be between %d and %d";

class TLrCustomSlider : public QWidget {
    Q_OBJECT
public:
    explicit TLrCustomSlider(QWidget *parent = nullptr);

    std::function<void(TLrCustomSlider *)> OnChange;
    std::function<void(TLrCustomSlider *)> OnChanged;
    std::function<void(TLrCustomSlider *)> OnDrawPoints;

    int GetValue() const { return FValue; }
    void SetValue(int value);
    int GetMinValue() const { return FMinValue; }
    int GetMaxValue() const { return FMaxValue; }
    int GetIncrement() const { return FIncrement; }
    void SetRange(int minValue, int maxValue);
    void SetMinValue(int value);
    void SetMaxValue(int value);
    // Raises Exception("Value must be between 1 and <range>") for a step outside the range.
    void SetIncrement(int value);
    TSliderOrientation GetOrientation() const { return FOrientation; }
    void SetOrientation(TSliderOrientation value);
    TSliderOptions GetOptions() const { return FOptions; }
    void SetOptions(TSliderOptions value);
    TBevelCut GetBevelStyle() const { return FBevelStyle; }
    void SetBevelStyle(TBevelCut value);
    int GetEdgeSize() const { return FEdgeSize; }
    void SetEdgeSize(int value);
    int GetNumThumbStates() const { return FNumThumbStates; }
    void SetNumThumbStates(int value);
    bool GetReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool value);
    // A null image restores the built-in picture.
    void SetImage(int index, const QImage &image);
    QImage GetImage(int index) const { return FImages[index & 3]; }
    bool StoreImage(int index) const { return FUserImages & (1u << (index & 3)); }
    unsigned UserImages() const { return FUserImages; }

    int GetValueByOffset(int offset) const;
    int GetOffsetByValue(int value) const;
    QPoint GetThumbPosition(int &offset) const;
    int GetThumbOffset() const;
    void SetThumbOffset(int offset);
    int GetRulerLength() const;
    QRect ThumbRect() const { EnsureLayout(); return FThumbRect; }
    QPoint RulerOrigin() const { EnsureLayout(); return FRulerOrigin; }
    QImage RulerBitmap() const { EnsureLayout(); return FRuler; }
    void ThumbJump(TJumpMode mode);
    TJumpMode JumpTo(int x, int y) const;
    // The values at which tick points are drawn for a step, and their pixel offsets.
    std::vector<int> PointValues(int step) const;
    void DefaultDrawPoints(QPainter &painter, int step, int pointHeight, int extremePointHeight);
    // The same on the painter of the paint in progress (for an OnDrawPoints handler).
    void DefaultDrawPoints(int step, int pointHeight, int extremePointHeight);
    QPainter *Canvas() const { return FCanvas; }
    bool IsTracking() const { return FTracking; }
    bool PagingTimerActive() const { return FTimer.isActive(); }
    // One paging step (the paging timer's tick; public so that a test can drive the clock).
    void TimerTrack();
    bool IsDragging() const { return FDragging; }

protected:
    virtual bool CanModify() { return true; }
    virtual int GetSliderValue() { return FValue; }
    virtual void Sized();
    virtual void RangeChanged() {}
    virtual void Change();
    virtual void Changed();
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    struct Bounds {
        int left, top, right, bottom;
    };
    Bounds SliderRect() const;
    int ThumbStateWidth() const;
    int ThumbHeight() const;
    const QImage &ThumbImage() const;
    const QImage &RulerImage() const;
    void BuildRuler();
    void AdjustElements();
    void StopTracking();
    void ThumbMouseDown(const QPoint &p);
    void ThumbMouseMove(const QPoint &p);
    void ThumbMouseUp();
    int Base() const;
    // Rebuilds the layout when the size changed while the control was hidden (Qt delivers no
    // resize events to hidden widgets).
    void EnsureLayout() const;
    QSize FLayoutSize;

    QImage FImages[4];
    unsigned FUserImages = 0;
    int FEdgeSize = 2;
    QImage FRuler;
    // The ruler and thumb pictures with their key colour cleared, kept from paint to paint and
    // made again only when the picture they come from changes (told by its cache key).
    QImage FRulerKeyed, FThumbKeyed;
    qint64 FRulerKeyedFrom = 0, FThumbKeyedFrom = 0;
    QPoint FRulerOrigin;
    QRect FThumbRect;
    bool FThumbDown = false;
    int FNumThumbStates = 2;
    QRect FPointsRect;
    TSliderOrientation FOrientation = soHorizontal;
    TSliderOptions FOptions = soShowFocus | soShowPoints | soSmooth;
    TBevelCut FBevelStyle = bvNone;
    int FMinValue = 0;
    int FMaxValue = 100;
    int FIncrement = 10;
    int FValue = 0;
    int FGrabOffset = 0;
    bool FDragging = false;
    bool FTracking = false;
    QPoint FPagingPoint;
    TJumpMode FStartJump = jmNone;
    bool FReadOnly = false;
    bool FConstructing = true;
    QTimer FTimer;
    QPainter *FCanvas = nullptr;
};

class TLrSlider : public TLrCustomSlider {
    Q_OBJECT
public:
    using TLrCustomSlider::TLrCustomSlider;
};

class TLrSliderImages;

// A facade over a slider's pictures and their layout values.
class TLrSliderImages {
public:
    explicit TLrSliderImages(TLrCustomSlider *slider) : FSlider(slider) {}
    QImage GetHorzThumb() const { return FSlider->GetImage(siHThumb); }
    void SetHorzThumb(const QImage &image) { FSlider->SetImage(siHThumb, image); }
    QImage GetHorzRuler() const { return FSlider->GetImage(siHRuler); }
    void SetHorzRuler(const QImage &image) { FSlider->SetImage(siHRuler, image); }
    QImage GetVertThumb() const { return FSlider->GetImage(siVThumb); }
    void SetVertThumb(const QImage &image) { FSlider->SetImage(siVThumb, image); }
    QImage GetVertRuler() const { return FSlider->GetImage(siVRuler); }
    void SetVertRuler(const QImage &image) { FSlider->SetImage(siVRuler, image); }
    int GetNumThumbStates() const { return FSlider->GetNumThumbStates(); }
    void SetNumThumbStates(int value) { FSlider->SetNumThumbStates(value); }
    int GetEdgeSize() const { return FSlider->GetEdgeSize(); }
    void SetEdgeSize(int value) { FSlider->SetEdgeSize(value); }

private:
    TLrCustomSlider *FSlider;
};

// The sibling of the slider that offers its pictures through an images object.
class TLrCustomTrackBar : public TLrCustomSlider {
    Q_OBJECT
public:
    explicit TLrCustomTrackBar(QWidget *parent = nullptr) : TLrCustomSlider(parent), FImages(this) {}
    TLrSliderImages &Images() { return FImages; }

private:
    TLrSliderImages FImages;
};

// The built-in pictures of the slider: thumbs with two states side by side, rulers.
QImage SliderBuiltInImage(TSliderImage which);
