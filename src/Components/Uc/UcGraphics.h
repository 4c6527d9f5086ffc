#pragma once
// Wide text on a canvas: drawing and measuring wide strings, and a picture that loads and saves
// files with wide names.
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <functional>

#include "Components/Uc/UcSystem.h"

class QFont;
class QPainter;

// Text flags a canvas keeps for its text output.
inline constexpr uint32_t ETO_OPAQUE = 0x0002;
inline constexpr uint32_t ETO_CLIPPED = 0x0004;
inline constexpr uint32_t ETO_RTLREADING = 0x0080;

// A canvas: a painter with its font and brush, the pen position, the orientation and the text
// flags, and the change notifications that bracket every drawing.
struct TUcCanvas {
    explicit TUcCanvas(QPainter *painter) : Painter(painter) {}
    QPainter *Painter;
    QPoint PenPos;
    bool RightToLeft = false;
    uint32_t TextFlags = 0;
    std::function<void()> OnChanging, OnChange;
};

// Draws text with its top-left corner at (x, y) and moves the pen after it. On a right-to-left
// canvas the text starts at x + its width + 1.
void WideCanvasTextOut(TUcCanvas &canvas, int x, int y, const WideString &text);
// Draws text clipped to a rectangle; a brush that is not clear fills the whole rectangle first.
// The pen does not move.
void WideCanvasTextRect(TUcCanvas &canvas, const QRect &rect, int x, int y, const WideString &text);
// The size of text in a font; (0, 0) for the empty text.
QSize WideDCTextExtent(const QFont &font, const WideString &text);
QSize WideCanvasTextExtent(TUcCanvas &canvas, const WideString &text);
int WideCanvasTextWidth(TUcCanvas &canvas, const WideString &text);
int WideCanvasTextHeight(TUcCanvas &canvas, const WideString &text);

// A picture that loads and saves files by wide names; the format follows the extension.
class TUcPicture {
public:
    // Raises EUcGeneralError when the file cannot be read as a picture.
    void LoadFromFile(const WideString &fileName);
    // Nothing when the picture is empty. Writes a temporary file in the target's folder and
    // renames it over the target, so a failed save leaves the target as it was.
    void SaveToFile(const WideString &fileName) const;
    QImage Graphic;
};
