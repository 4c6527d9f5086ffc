/*
 * Computes where a tab and its contents go and prepares the pixels drawn there. The routines keep
 * no state: each works from its arguments, and RbDrawCloud alone changes an image passed to it.
 * For the cloud, RbCloudEllipses gives the shapes from the outside in, and RbDrawCloud paints them
 * in that order so that each smaller ellipse covers the middle of the one before. Glyphs are
 * expected to go through RbMaskedGlyph first, since the grey, highlighted and stamp copies tell
 * glyph from background by alpha alone.
 */
#include "RbTabDrawing.h"

#include "RbPulse.h"

#include <QPainter>

#include <algorithm>

TRbTabPlacement RbAdjustTabRect(const QRect &rect, TTabPosition position, TTabStyle style, bool selected)
{
    TRbTabPlacement out{rect, 0};
    QRect &r = out.Rect;
    if (style != tsTabs) {
        r.adjust(-2, 0, 2, 0);
        out.VOffset = selected ? -1 : -2;
        return out;
    }
    switch (position) {
    case tpBottom:
        if (selected) {
            r.setBottom(r.bottom() + 2);
        } else {
            // An unselected bottom tab moves up whole, and its contents go up by 4, while a
            // selected one keeps its top edge and grows 2 pixels downwards.
            r.translate(0, -2);
            out.VOffset = -4;
        }
        break;
    case tpLeft:
        r.setRight(r.right() + 2);
        break;
    case tpRight:
        r.setLeft(r.left() - 2);
        if (!selected)
            out.VOffset = -3;
        break;
    case tpTop:
        break;
    }
    return out;
}

// The divisor sets how far the ellipses shrink: at step 50 each side has moved in by 25/divisor of
// the outer size. For a cloud 90 wide, phase 0 goes from 90 to 0, phase 1 from 150 to 76 (dx = 150
// * 50 / 200 = 37), and phase 2 from 180 to 130 (dx = 180 * 50 / 350 = 25).
std::vector<QRect> RbCloudEllipses(const QRect &cloud, int phase)
{
    QRect outer = cloud;
    int divisor = 50;
    if (phase == 1 || phase == 3) {
        outer = cloud.adjusted(-cloud.width() / 3, -cloud.height() / 3, cloud.width() / 3, cloud.height() / 3);
        divisor = 100;
    } else if (phase == 2) {
        outer = cloud.adjusted(-cloud.width() / 2, -cloud.height() / 2, cloud.width() / 2, cloud.height() / 2);
        divisor = 175;
    }
    std::vector<QRect> out;
    out.reserve(RbCloudSteps + 1);
    for (int i = 0; i <= RbCloudSteps; ++i) {
        const int dx = outer.width() * i / (2 * divisor);
        const int dy = outer.height() * i / (2 * divisor);
        out.push_back(QRect(outer.left() + dx, outer.top() + dy, outer.width() - 2 * dx, outer.height() - 2 * dy));
    }
    return out;
}

QColor RbCloudStepColour(const QColor &from, const QColor &to, int step)
{
    // The product is formed before the division, so step 50 gives the target colour exactly. From
    // 100 to 200, step 25 gives 150.
    auto mix = [step](int a, int b) { return a + (b - a) * step / RbCloudSteps; };
    return QColor(mix(from.red(), to.red()), mix(from.green(), to.green()), mix(from.blue(), to.blue()));
}

void RbDrawCloud(QImage &tab, const QRect &cloud, int phase, const QColor &tabColour, const QColor &cloudColour,
                 bool blend)
{
    const QRect area = cloud.intersected(tab.rect());
    if (area.isEmpty())
        return;
    // The ellipses come from the whole cloud and not from the clipped area, so a cloud partly
    // outside the tab keeps its shape. In phases 1 to 3 they reach beyond the cloud, and the clip
    // cuts them back to it.
    const std::vector<QRect> ellipses = RbCloudEllipses(cloud, phase);
    if (!blend) {
        QPainter p(&tab);
        p.setClipRect(area);
        p.setPen(Qt::NoPen);
        for (size_t i = 0; i < ellipses.size(); ++i) {
            // In phase 0 the innermost ellipse has shrunk to nothing, and later ones are never
            // larger, so drawing can end here.
            if (ellipses[i].width() <= 0 || ellipses[i].height() <= 0)
                break;
            p.setBrush(RbCloudStepColour(tabColour, cloudColour, int(i)));
            p.drawEllipse(ellipses[i]);
        }
        return;
    }
    // The same gradient as a white-on-black mask, then the cloud colour mixed in by its intensity.
    QImage mask(tab.size(), QImage::Format_RGB32);
    mask.fill(Qt::black);
    {
        QPainter p(&mask);
        p.setClipRect(area);
        p.setPen(Qt::NoPen);
        for (size_t i = 0; i < ellipses.size(); ++i) {
            if (ellipses[i].width() <= 0 || ellipses[i].height() <= 0)
                break;
            const int g = 255 * int(i) / RbCloudSteps;
            p.setBrush(QColor(g, g, g));
            p.drawEllipse(ellipses[i]);
        }
    }
    const int cr = cloudColour.red(), cg = cloudColour.green(), cb = cloudColour.blue();
    for (int y = area.top(); y <= area.bottom(); ++y) {
        // Rows are read and written as 32-bit pixels, so blending needs a tab image in a 32-bit
        // format. The mask has the tab's size, so the same x and y address both.
        QRgb *line = reinterpret_cast<QRgb *>(tab.scanLine(y));
        const QRgb *m = reinterpret_cast<const QRgb *>(mask.constScanLine(y));
        for (int x = area.left(); x <= area.right(); ++x) {
            const int k = qRed(m[x]);
            // The weights add up to 256 while k ends at 255. At k = 0 the pixel is unchanged; at k
            // = 128 an old 200 and a cloud 100 give 100 + 50 = 150; at k = 255 they give 0 + 99.
            auto mix = [k](int old, int c) { return old * (256 - k) / 256 + c * k / 256; };
            line[x] = qRgba(mix(qRed(line[x]), cr), mix(qGreen(line[x]), cg), mix(qBlue(line[x]), cb), qAlpha(line[x]));
        }
    }
}

TRbGlyphList RbChooseGlyphList(bool hotTrack, bool selected, bool grayInactive, bool hot, bool highlightGlyphs)
{
    // The highlight is tested before the grey choice, so a hot tab is not greyed even when
    // inactive tabs are.
    if (hotTrack && hot && highlightGlyphs)
        return selected ? glSelectedHighlighted : glHighlighted;
    return selected || !grayInactive ? glNormal : glGrey;
}

TRbTabLayout RbLayoutTab(int tabWidth, int vOffset, int captionWidth, bool showGlyphs, unsigned styles)
{
    // The 20 is the glyph's 16 pixels and a gap of 4. For a tab 100 wide and a caption of 40, the
    // centred offset is 20: the glyph goes to 22 and the caption to 40, or with the label on the
    // left the caption to 22 and the glyph to 68. A caption too wide for the tab makes the offset
    // negative.
    const int offset = styles & tabCenterText ? (tabWidth - captionWidth - (showGlyphs ? 20 : 0)) / 2 : 4;
    TRbTabLayout out;
    out.CaptionY = vOffset + 4;
    out.Glyph.setY(vOffset + 4);
    if (!showGlyphs) {
        out.CaptionX = offset + 2;
    } else if (styles & tabLabelLeft) {
        out.CaptionX = offset + 2;
        out.Glyph.setX(offset + captionWidth + 8);
    } else {
        out.Glyph.setX(offset + 2);
        out.CaptionX = offset + RbGlyphSize + 4;
    }
    return out;
}

namespace {
std::vector<TRbStamp> raisedOrInset(bool raised)
{
    // The light side up and left, the dark side down and right (raised); the reverse when inset.
    return {{-1, -1, raised}, {0, -1, raised}, {-1, 0, raised}, {1, 1, !raised}, {0, 1, !raised}, {1, 0, !raised}};
}
} // namespace

std::vector<TRbStamp> RbCaptionStamps(TDrawStyle style)
{
    switch (style) {
    case dsRaised: return raisedOrInset(true);
    case dsInset: return raisedOrInset(false);
    case dsShadow: return {{1, 1, false}};
    case dsNormal: break;
    }
    return {};
}

std::vector<TRbStamp> RbGlyphStamps(TDrawStyle style)
{
    if (style == dsShadow)
        return {{1, 1, false}, {0, 1, false}, {1, 0, false}};
    return RbCaptionStamps(style);
}

QImage RbMaskedGlyph(const QImage &glyph, QRgb maskColour)
{
    QImage out(RbGlyphSize, RbGlyphSize, QImage::Format_ARGB32);
    out.fill(Qt::transparent);
    if (glyph.isNull())
        return out;
    const QImage src = glyph.convertToFormat(QImage::Format_RGB32);
    // A larger glyph is cut to its top-left part; a smaller one leaves the rest transparent.
    const int w = std::min(src.width(), RbGlyphSize), h = std::min(src.height(), RbGlyphSize);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const QRgb p = src.pixel(x, y);
            // The alpha byte is left out of the comparison, so a mask colour matches whatever its
            // alpha. Kept pixels become fully opaque.
            if ((p & 0xFFFFFFu) != (maskColour & 0xFFFFFFu))
                out.setPixel(x, y, p | 0xFF000000u);
        }
    return out;
}

namespace {
template <typename F> QImage perPixel(const QImage &glyph, F f)
{
    // The conversion yields a separate image to write to, so the caller's glyph keeps its pixels.
    QImage out = glyph.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            if (qAlpha(line[x]) != 0)
                line[x] = f(line[x]);
    }
    return out;
}
} // namespace

QImage RbGreyGlyph(const QImage &glyph)
{
    return perPixel(glyph, [](QRgb p) {
        const int y = RbGrey(qRed(p), qGreen(p), qBlue(p));
        return qRgba(y, y, y, qAlpha(p));
    });
}

QImage RbHighlightGlyph(const QImage &glyph)
{
    return perPixel(glyph, [](QRgb p) {
        return qRgba(RbHighlight(qRed(p)), RbHighlight(qGreen(p)), RbHighlight(qBlue(p)), qAlpha(p));
    });
}

QImage RbStampOf(const QImage &glyph, const QColor &colour)
{
    // Alpha is forced to full, so even a partly transparent pixel is stamped solid.
    const QRgb c = colour.rgb() | 0xFF000000u;
    return perPixel(glyph, [c](QRgb) { return c; });
}
