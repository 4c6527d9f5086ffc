#pragma once
// The audio editor's look: its skin picture "Skin/Default/Editor.tga" (420 x 120, 32 bits with
// alpha), the window region of the shaped mode, and the pictures drawn over it at run time (the
// ruler, the bar, the markers).
#include <QImage>
#include <QRegion>
#include <QString>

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

// The ruler picture (388 x 11) of a section of totalTime seconds.
QImage Ruler(double totalTime);

// A marker picture (15 x 32): begin or end, plain or selected.
QImage Marker(bool begin, bool selected);

} // namespace AudioEditSkin
