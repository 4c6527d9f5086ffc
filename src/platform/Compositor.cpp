/*
 * Asks the X server, over Qt's own connection, who owns the compositing selection of screen 0; a
 * step that fails counts as no compositor. Both requests wait for their reply, and the answer
 * holds only for that moment.
 */
#include "platform/Compositor.h"

#include <QGuiApplication>
#include <xcb/xcb.h>

#include <cstdlib>
#include <string>

namespace Compositor {

bool Running()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return false;
    // A compositing manager owns the selection "_NET_WM_CM_S<screen>" of its screen.
    const std::string name = "_NET_WM_CM_S0";
    // The 1 means only if it exists: a name never interned yields XCB_ATOM_NONE instead of
    // creating an atom.
    xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, static_cast<uint16_t>(name.size()), name.c_str()), nullptr);
    if (!atom)
        return false;
    const xcb_atom_t selection = atom->atom;
    std::free(atom);
    if (selection == XCB_ATOM_NONE)
        return false;
    xcb_get_selection_owner_reply_t *owner =
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr);
    const bool running = owner && owner->owner != XCB_NONE;
    std::free(owner);
    return running;
}

} // namespace Compositor
