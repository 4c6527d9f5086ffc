#pragma once
// Puts an image straight into a window of the application's X connection. A window that was just
// shown is not painted by the toolkit until the event loop has handled its first expose; a window
// that must show something before the loop runs again (the progress of a long operation on the GUI
// thread) draws itself this way instead.
#include <QImage>
#include <QWindow>

namespace WindowImageX11 {

// True when the application talks to an X server (the image can be put).
bool Available();

// Copies the image to the window's top-left corner and sends it to the server at once. False
// without an X connection or when the window's depth takes no 32-bit pixels. A window the server
// does not show yet simply keeps nothing of it.
bool Put(WId window, const QImage &image);

} // namespace WindowImageX11
