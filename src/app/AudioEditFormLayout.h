#pragma once
// Where the audio editor's ruler, markers and position mark stand in its window (pixels); the
// mouse and the painting of the editor share them.
#include <QRect>

namespace AudioEditLayout {

inline constexpr int RulerTop = 89;
inline constexpr int MarkerTop = 80;
inline constexpr int MarkTop = 104;
inline constexpr int MarkHeight = 7;
inline constexpr QRect RulerArea(16, 89, 388, 23);

} // namespace AudioEditLayout
