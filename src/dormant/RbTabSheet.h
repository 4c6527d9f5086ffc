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
#include <optional>

class TRbCustomSound;

enum TBackgroundStyle { bgsStretched, bgsTailed };
enum TRbGlyphKind { rgGlyph, rgUnselected, rgHighlighted, rgSelectedHighlighted };

class TRbTabSheet : public QWidget {
public:
    explicit TRbTabSheet(QWidget *parent = nullptr);

    void SetGlyph(TRbGlyphKind kind, const QImage &picture);
    const QImage &Glyph(TRbGlyphKind kind) const { return FGlyphs[size_t(kind)]; }
    // The tab's 16 x 16 copy of a glyph: its top-left pixels, black for an empty glyph.
    const QImage &GlyphCopy(TRbGlyphKind kind) const { return FCopies[size_t(kind)]; }

    void SetBackgroundBitmap(const QImage &picture);
    void SetBackgroundStyle(TBackgroundStyle style);
    void SetTransparent(bool on);
    // Clamped to 1..100.
    void SetTransparentLevel(int level);
    int TransparentLevel() const { return FLevel; }
    TColor Color = 0x00C0C0C0;
    TColor HotTrackCloudColor = 0x0000FFFF;
    QPointer<TRbCustomSound> HighlightSound, PulseSound, SelectSound;

    // The page's background at the given size over the parent's image; nothing when the page has
    // neither a picture nor transparency. Kept until something changes or the size differs.
    std::optional<QImage> RefreshBuffer(const QSize &size, const QImage &parentImage);

private:
    QImage picturedInto(const QSize &size) const;
    std::array<QImage, 4> FGlyphs;
    std::array<QImage, 4> FCopies;
    QImage FBackground;
    TBackgroundStyle FStyle = bgsStretched;
    bool FTransparent = false;
    int FLevel = 100;
    QImage FBuffer;
};
