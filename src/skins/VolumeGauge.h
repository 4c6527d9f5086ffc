#pragma once
// The main window's playback-volume gauge: a bar from 0 to MaxValue. The skin gives its colours
// through the palette (background: Window, bar: Highlight); a value below 0 means "unknown" and
// shows an empty bar.
#include <QWidget>
#include <cstdint>

class VolumeGauge : public QWidget {
public:
    explicit VolumeGauge(QWidget *parent = nullptr);

    int64_t MaxValue = 0xFFFF;
    int64_t Progress() const { return FProgress; }
    void SetProgress(int64_t value);
    // The bar's width in pixels for the current value.
    int BarWidth() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int64_t FProgress = 0;
};
