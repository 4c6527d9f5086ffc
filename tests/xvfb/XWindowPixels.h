#pragma once
// A second X client that looks at another client's window the way a screenshot does: the pixels
// the X server holds for it and the title it carries. It never processes the other client's events.
#include <xcb/xcb.h>

#include <QImage>
#include <QString>

#include <cstdlib>
#include <cstring>
#include <string>

class XWindowPixels {
public:
    XWindowPixels() : connection_(xcb_connect(nullptr, nullptr)) {}
    ~XWindowPixels() { xcb_disconnect(connection_); }
    bool Ok() const { return !xcb_connection_has_error(connection_); }

    // True when the server shows the window (it and all its ancestors are mapped).
    bool Viewable(xcb_window_t window)
    {
        xcb_get_window_attributes_reply_t *reply =
            xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, window), nullptr);
        const bool viewable = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(reply);
        return viewable;
    }

    // The window's pixels as the server has them; a null image while it is not viewable.
    QImage Grab(xcb_window_t window, int width, int height)
    {
        if (!Viewable(window))
            return {};
        xcb_get_image_reply_t *reply = xcb_get_image_reply(
            connection_,
            xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0, uint16_t(width), uint16_t(height), ~0u),
            nullptr);
        if (!reply)
            return {};
        QImage image;
        // A 24-bit screen serves 32 bits a pixel: blue, green, red, pad.
        if (reply->depth == 24 && xcb_get_image_data_length(reply) >= width * height * 4) {
            image = QImage(width, height, QImage::Format_RGB32);
            for (int y = 0; y < height; ++y)
                std::memcpy(image.scanLine(y), xcb_get_image_data(reply) + y * width * 4, size_t(width) * 4);
        }
        std::free(reply);
        return image;
    }

    // The window's title (the UTF-8 name that window managers show).
    QString Title(xcb_window_t window)
    {
        const xcb_atom_t name = Atom("_NET_WM_NAME"), utf8 = Atom("UTF8_STRING");
        xcb_get_property_reply_t *reply =
            xcb_get_property_reply(connection_, xcb_get_property(connection_, 0, window, name, utf8, 0, 1024), nullptr);
        QString title;
        if (reply)
            title = QString::fromUtf8(static_cast<const char *>(xcb_get_property_value(reply)),
                                      xcb_get_property_value_length(reply));
        std::free(reply);
        return title;
    }

private:
    xcb_atom_t Atom(const char *text)
    {
        xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
            connection_, xcb_intern_atom(connection_, 1, uint16_t(std::strlen(text)), text), nullptr);
        const xcb_atom_t atom = reply ? reply->atom : XCB_NONE;
        std::free(reply);
        return atom;
    }

    xcb_connection_t *connection_;
};
