#pragma once
// Whether a compositing manager runs on the display, so that a top-level window with an alpha
// channel is blended with what lies below it. Without one (a bare X server such as Xvfb, or no
// X server at all) windows that want soft edges must be shaped instead.
namespace Compositor {
bool Running();
} // namespace Compositor
