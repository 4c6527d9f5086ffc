#pragma once
// A page of the glyph page control: four glyphs for its tab's states (each with a 16 x 16 working
// copy, black while the glyph is empty), its own sounds and cloud colour, and a background that is
// a picture (stretched with a 2-pixel margin, or tiled), the parent seen through the control, or
// that parent blended with the page's colour or picture by TransparentLevel.
#include "base/Graphics.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <array>

class TRbCustomSound;
class TRbPageControl;

enum TBackgroundStyle { bgsStretched, bgsTailed };
enum TRbGlyphKind { rgGlyph, rgUnselected, rgHighlighted, rgSelectedHighlighted };

class TRbTabSheet : public QWidget {
public:
    explicit TRbTabSheet(QWidget *parent = nullptr);

    // Copies the picture's top-left 16 x 16 pixels into the glyph's working copy; the page
    // control's glyph lists follow.
    void SetGlyph(TRbGlyphKind kind, const QImage &picture);
    const QImage &Glyph(TRbGlyphKind kind) const { return FGlyphs[size_t(kind)]; }
    // The tab's 16 x 16 copy of a glyph: its top-left pixels, black for an empty glyph.
    const QImage &GlyphCopy(TRbGlyphKind kind) const { return FCopies[size_t(kind)]; }

    void SetBackgroundBitmap(const QImage &picture);
    bool HasBackground() const;
    void SetBackgroundStyle(TBackgroundStyle style);
    void SetTransparent(bool on);
    bool Transparent() const { return FTransparent; }
    // Clamped to 1..100; repaints only a transparent page.
    void SetTransparentLevel(int level);
    int TransparentLevel() const { return FLevel; }
    TColor Color() const { return FColor; }
    void SetColor(TColor color);
    // The cloud colour of this page's tab when the page control colours clouds by page.
    TColor HotTrackCloudColor() const { return FHotTrackCloudColor; }
    void SetHotTrackCloudColor(TColor color);
    QPointer<TRbCustomSound> HighlightSound, PulseSound, SelectSound;

    // The page's background at the given size over the parent's image; null when the page has
    // neither a picture nor transparency. Kept until something changes or the size differs.
    const QImage *RefreshBuffer(const QSize &size, const QImage &parentImage);
    bool HasBuffer() const { return !FBuffer.isNull(); }
    void DropBuffer() { FBuffer = QImage(); }
    // Repaints the page and its page control and sends the view-change message.
    void InvalidateFull();
    // The page control the page belongs to, if any.
    TRbPageControl *PageControl() const;
    // The page control's 2-pixel frame strips around the page (page-control coordinates), which
    // the page repaints in its own colouring whenever it is drawn: every side but the one the
    // tabs are on (the top strip always; all moved up 2 pixels with the tabs at the bottom).
    // Empty unless the page control shows tabs.
    QRegion ParentBorder() const;

protected:
    bool event(QEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void moveEvent(QMoveEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    QImage picturedInto(const QSize &size) const;
    std::array<QImage, 4> FGlyphs;
    std::array<QImage, 4> FCopies;
    QImage FBackground;
    TBackgroundStyle FStyle = bgsStretched;
    bool FTransparent = false;
    int FLevel = 100;
    TColor FColor = clBtnFace;
    TColor FHotTrackCloudColor = clYellow;
    QImage FBuffer;
};
