#pragma once
// The audio editor's look: its skin picture "Skin/Default/Editor.tga" (420 x 120, 32 bits with
// alpha), the window region of the shaped mode, the buttons' pressed pictures and the bar
// pictures beside it, and the pictures drawn over it at run time (the ruler, the markers).
#include <QImage>
#include <QRegion>
#include <QString>

#include <array>
#include <functional>

#include "recorder/AudioEditModel.h"

namespace AudioEditSkin {

inline constexpr int Width = 420;
inline constexpr int Height = 120;
inline constexpr const char *FormatMessage = "Only 32-bpp Uncompressed TGA files are supported!";

// The skin picture, premultiplied. A file of another kind (identification, colour map, image
// type, depth or descriptor not those of a 32-bit uncompressed picture with 8 alpha bits) shows
// the message through tell; a missing file is silent; a picture whose header and size disagree
// or that is not the window's size is refused. A null image when refused.
QImage Load(const QString &path, const std::function<void(const QString &)> &tell);

// The shaped window's region: per row, every run of pixels whose colour differs from that of
// pixel (0, 0); a run that reaches the last column stops one short of it.
QRegion Shape(const QImage &skin);

// The pictures beside the skin picture: for each button, in the editor's order (5 s back, 5 s on,
// play, stop, rewind, forward, mark begin, mark end, cut, undo, OK), the look it shows pressed
// (OK's while the mouse is over it); and the bar unselected and selected (386 x 11). All
// premultiplied; a picture whose file is missing or unreadable stays null.
inline constexpr int ButtonCount = 11;
struct Pictures {
    std::array<QImage, ButtonCount> Pressed;
    QImage Bar, BarSelected;
};
Pictures LoadPictures(const QString &skinPath);

// The bar with the columns [from, to) selected: the unselected picture with the selected
// picture's columns copied over it. A missing picture is stood in for by a flat colour.
QImage Bar(const Pictures &pictures, int from, int to);

// A picture drawn into the translucent window at (x, y): its colours premultiplied by the skin's
// alpha at the same place, so it is as translucent as the skin there.
QImage WithSkinAlpha(const QImage &picture, const QImage &skin, int x, int y);

// The ruler picture (388 x 11) of a section of totalTime seconds.
QImage Ruler(double totalTime);

// A marker picture (15 x 32): begin or end, plain or selected.
QImage Marker(bool begin, bool selected);

} // namespace AudioEditSkin
