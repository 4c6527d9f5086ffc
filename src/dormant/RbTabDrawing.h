#pragma once
// The glyph page control's tab drawing as plain routines on images: where a tab is drawn, its
// hot-track cloud (51 concentric ellipses shaped by the pulse phase), which glyph list a tab
// shows, where glyph and caption go, and the raised, inset and shadow stamps of the hot tab.
#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>

#include <vector>

// Tab layout options, a set of bits.
enum TRbTabStyle : unsigned { tabRightJustify = 1, tabCenterText = 2, tabLabelLeft = 4, tabOwnerDraw = 8 };
enum TTabColorization { tcNone, tcPage, tcActive, tcActivePage };
enum TCloudColorization { ccNone, ccPage, ccMain };
enum TDrawStyle { dsNormal, dsRaised, dsInset, dsShadow };
enum TTabPosition { tpTop, tpBottom, tpLeft, tpRight };
enum TTabStyle { tsTabs, tsButtons, tsFlatButtons };
enum TRbGlyphList { glNormal, glGrey, glHighlighted, glSelectedHighlighted };

inline constexpr int RbGlyphSize = 16;
inline constexpr int RbCloudSteps = 50;

// A tab's rectangle as it is drawn, and the vertical offset of its contents.
struct TRbTabPlacement {
    QRect Rect;
    int VOffset = 0;
};
TRbTabPlacement RbAdjustTabRect(const QRect &rect, TTabPosition position, TTabStyle style, bool selected);

// The cloud's ellipses from the outermost (step 0) to the innermost (step 50) for a pulse phase:
// phase 0 shrinks them to the centre; phases 1 and 3 start a third larger on every side and
// shrink by at most half; phase 2 starts half larger and shrinks by at most about a third.
std::vector<QRect> RbCloudEllipses(const QRect &cloud, int phase);
// The colour of a step: from the tab's colour towards the cloud colour in 50 equal steps.
QColor RbCloudStepColour(const QColor &from, const QColor &to, int step);
// Draws the cloud into a tab image. With blend the gradient is drawn as a white-on-black mask and
// the cloud colour is mixed into the pixels by the mask's intensity (for a page with a picture or
// a transparent page); otherwise the ellipses are filled from the tab's colour.
void RbDrawCloud(QImage &tab, const QRect &cloud, int phase, const QColor &tabColour, const QColor &cloudColour,
                 bool blend);

// Which glyph list a tab shows.
TRbGlyphList RbChooseGlyphList(bool hotTrack, bool selected, bool grayInactive, bool hot, bool highlightGlyphs);

// Where glyph and caption go in a tab of the given width laid out left to right.
struct TRbTabLayout {
    QPoint Glyph;
    int CaptionX = 0;
    int CaptionY = 0;
};
TRbTabLayout RbLayoutTab(int tabWidth, int vOffset, int captionWidth, bool showGlyphs, unsigned styles);

// One stamp of an effect: an offset and whether it is drawn in the button highlight colour (else
// the button shadow colour).
struct TRbStamp {
    int Dx, Dy;
    bool Highlight;
};
std::vector<TRbStamp> RbCaptionStamps(TDrawStyle style);
std::vector<TRbStamp> RbGlyphStamps(TDrawStyle style);

// A 16 x 16 glyph with the pixels of the mask colour made transparent.
QImage RbMaskedGlyph(const QImage &glyph, QRgb maskColour);
// Grey and highlighted copies (their transparent pixels stay transparent).
QImage RbGreyGlyph(const QImage &glyph);
QImage RbHighlightGlyph(const QImage &glyph);
// The glyph's outline in one colour (its opaque pixels), for the effect stamps.
QImage RbStampOf(const QImage &glyph, const QColor &colour);
