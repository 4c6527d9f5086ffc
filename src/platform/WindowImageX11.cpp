#include "platform/WindowImageX11.h"

#include <QGuiApplication>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>

namespace {

xcb_connection_t *Connection()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// The window's depth; 0 when the server does not know the window.
uint8_t Depth(xcb_connection_t *connection, xcb_window_t window)
{
    xcb_get_geometry_reply_t *reply = xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr);
    const uint8_t depth = reply ? reply->depth : 0;
    std::free(reply);
    return depth;
}

// True when the server stores pixels of this depth in 32 bits, the layout of QImage's RGB32.
bool ThirtyTwoBitPixels(xcb_connection_t *connection, uint8_t depth)
{
    const xcb_setup_t *setup = xcb_get_setup(connection);
    if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST)
        return false;
    for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem; xcb_format_next(&it))
        if (it.data->depth == depth)
            return it.data->bits_per_pixel == 32;
    return false;
}

} // namespace

bool WindowImageX11::Available() { return Connection() != nullptr; }

bool WindowImageX11::Put(WId window, const QImage &image)
{
    xcb_connection_t *connection = Connection();
    if (!connection || image.isNull())
        return false;
    const auto id = xcb_window_t(window);
    const uint8_t depth = Depth(connection, id);
    if ((depth != 24 && depth != 32) || !ThirtyTwoBitPixels(connection, depth))
        return false;
    const QImage pixels =
        image.convertToFormat(depth == 32 ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    const xcb_gcontext_t gc = xcb_generate_id(connection);
    xcb_create_gc(connection, gc, id, 0, nullptr);
    // Bands of rows that each fit in one request.
    const uint32_t rowBytes = uint32_t(pixels.width()) * 4;
    const uint32_t maxBytes = xcb_get_maximum_request_length(connection) * 4 - 64;
    const int bandRows = std::max(1, int(maxBytes / rowBytes));
    for (int top = 0; top < pixels.height(); top += bandRows) {
        const int rows = std::min(bandRows, pixels.height() - top);
        // 32-bit rows carry no padding, so a band is one run of bytes.
        xcb_put_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, id, gc, uint16_t(pixels.width()), uint16_t(rows), 0,
                      int16_t(top), 0, depth, uint32_t(rows) * rowBytes, pixels.constScanLine(top));
    }
    xcb_free_gc(connection, gc);
    xcb_flush(connection);
    return true;
}
