/*
 * Finds top-level windows of other programs over an xcb connection and asks for them to be
 * minimized, maximized or raised. Open() connects and picks the root window of the display's
 * screen; both request methods then walk the same window list, filter it by process id or by class
 * name, and send client messages to that root. They flush once at the end and do not wait to see
 * what the window manager does with the requests.
 */
#include "platform/ProgramWindowsX11.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

// Owns the xcb connection. xcb_connect returns an object even when connecting fails, and that one
// needs xcb_disconnect too, so the early returns in Open() release it through this destructor.
struct ProgramWindowsX11::Connection {
    xcb_connection_t *x = nullptr;
    xcb_window_t root = 0;
    ~Connection()
    {
        if (x)
            xcb_disconnect(x);
    }
};

namespace {

// Waits for the server's answer at each call. The 0 passed to xcb_intern_atom has the server
// create a name it does not know yet, so XCB_ATOM_NONE comes back only when the request itself
// fails.
xcb_atom_t Atom(xcb_connection_t *x, const char *name)
{
    xcb_intern_atom_reply_t *reply =
        xcb_intern_atom_reply(x, xcb_intern_atom(x, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

// The 32-bit values of a window's property; empty when it has none.
std::vector<uint32_t> Cardinals(xcb_connection_t *x, xcb_window_t window, xcb_atom_t property, xcb_atom_t type)
{
    std::vector<uint32_t> values;
    // The length counts 32-bit units, so at most 4096 values are read; a longer property is cut
    // there.
    xcb_get_property_reply_t *reply =
        xcb_get_property_reply(x, xcb_get_property(x, 0, window, property, type, 0, 4096), nullptr);
    if (reply && reply->format == 32) {
        const auto *data = static_cast<const uint32_t *>(xcb_get_property_value(reply));
        // The value length is in bytes: 8 bytes give two values. They are copied because the data
        // lies inside the reply, which is freed below.
        values.assign(data, data + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return values;
}

// The top-level windows: the window manager's list of the windows it manages, or, without a
// window manager that keeps one, the root window's children.
std::vector<uint32_t> TopLevelWindows(xcb_connection_t *x, xcb_window_t root)
{
    std::vector<uint32_t> windows = Cardinals(x, root, Atom(x, "_NET_CLIENT_LIST"), XCB_ATOM_WINDOW);
    if (!windows.empty())
        return windows;
    xcb_query_tree_reply_t *tree = xcb_query_tree_reply(x, xcb_query_tree(x, root), nullptr);
    if (tree) {
        const xcb_window_t *children = xcb_query_tree_children(tree);
        windows.assign(children, children + xcb_query_tree_children_length(tree));
    }
    std::free(tree);
    return windows;
}

// Viewable means that the window and all its ancestors are mapped. A window that has gone since it
// was listed gives no reply and counts as not shown.
bool Shown(xcb_connection_t *x, xcb_window_t window)
{
    xcb_get_window_attributes_reply_t *reply =
        xcb_get_window_attributes_reply(x, xcb_get_window_attributes(x, window), nullptr);
    const bool shown = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(reply);
    return shown;
}

// The event goes to the root window, where a window manager listens with these two substructure
// masks; the window it is about is named only inside the event.
void SendToRoot(xcb_connection_t *x, xcb_window_t root, xcb_window_t window, xcb_atom_t type,
                const uint32_t (&data)[5])
{
    xcb_client_message_event_t event;
    std::memset(&event, 0, sizeof event);
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = type;
    std::memcpy(event.data.data32, data, sizeof data);
    xcb_send_event(x, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&event));
}

// The instance and class names of a window's WM_CLASS; empty for none.
std::vector<std::string> ClassNames(xcb_connection_t *x, xcb_window_t window)
{
    std::vector<std::string> names;
    xcb_get_property_reply_t *reply =
        xcb_get_property_reply(x, xcb_get_property(x, 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256), nullptr);
    if (reply && reply->format == 8) {
        const char *data = static_cast<const char *>(xcb_get_property_value(reply));
        const int length = xcb_get_property_value_length(reply);
        std::string part;
        // Each name ends with a zero byte: "foo\0Foo\0" gives "foo" and "Foo". A last name without
        // its zero is added after the loop.
        for (int i = 0; i < length; ++i) {
            if (data[i] == '\0') {
                names.push_back(part);
                part.clear();
            } else {
                part += data[i];
            }
        }
        if (!part.empty())
            names.push_back(part);
    }
    std::free(reply);
    return names;
}

} // namespace

// Stops at the first window that matches and is shown or minimized, in the order of
// TopLevelWindows().
bool ProgramWindowsX11::RaiseWindowOfClass(const char *windowClass)
{
    xcb_connection_t *x = FConnection->x;
    const xcb_atom_t wmState = Atom(x, "WM_STATE");
    for (const uint32_t window : TopLevelWindows(x, FConnection->root)) {
        bool named = false;
        for (const std::string &name : ClassNames(x, window))
            named = named || strcasecmp(name.c_str(), windowClass) == 0;
        if (!named)
            continue;
        // A closed but kept window (withdrawn) does not count; a minimized one (iconic) does.
        constexpr uint32_t IconicState = 3;
        // WM_STATE is both the name and the type of this property, and its first value is the
        // state. A minimized window is usually unmapped, so Shown() alone would miss it.
        const std::vector<uint32_t> state = Cardinals(x, window, wmState, wmState);
        const bool iconic = !state.empty() && state.front() == IconicState;
        if (!iconic && !Shown(x, window))
            continue;
        // Mapping restores a minimized window; the window manager turns both requests into its
        // own restore and raise, and _NET_ACTIVE_WINDOW gives it the focus.
        xcb_map_window(x, window);
        const uint32_t above = XCB_STACK_MODE_ABOVE;
        xcb_configure_window(x, window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
        constexpr uint32_t FromApplication = 1;
        SendToRoot(x, FConnection->root, window, Atom(x, "_NET_ACTIVE_WINDOW"), {FromApplication, 0, 0, 0, 0});
        xcb_flush(x);
        return true;
    }
    return false;
}

ProgramWindowsX11::ProgramWindowsX11(std::unique_ptr<Connection> connection) : FConnection(std::move(connection)) {}

// Defined here because Connection is an incomplete type in the header, and unique_ptr needs the
// whole type to delete it.
ProgramWindowsX11::~ProgramWindowsX11() = default;

std::unique_ptr<ProgramWindowsX11> ProgramWindowsX11::Open()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return nullptr;
    auto connection = std::make_unique<Connection>();
    int screenNumber = 0;
    connection->x = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection->x))
        return nullptr;
    auto screens = xcb_setup_roots_iterator(xcb_get_setup(connection->x));
    // The iterator starts at screen 0, and xcb_connect gave the number DISPLAY asks for: ":0.1"
    // takes one step. When rem reaches 0 there is no such screen.
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    if (!screens.rem)
        return nullptr;
    connection->root = screens.data->root;
    return std::unique_ptr<ProgramWindowsX11>(new ProgramWindowsX11(std::move(connection)));
}

int ProgramWindowsX11::RequestState(qint64 pid, ProgramWindowState state)
{
    if (state == ProgramWindowState::Normal || pid <= 0)
        return 0;
    xcb_connection_t *x = FConnection->x;
    const xcb_atom_t pidAtom = Atom(x, "_NET_WM_PID");
    int count = 0;
    for (const uint32_t window : TopLevelWindows(x, FConnection->root)) {
        const std::vector<uint32_t> owner = Cardinals(x, window, pidAtom, XCB_ATOM_CARDINAL);
        // A window without the process id property is passed over, as is one that is not shown, so
        // a window already minimized is normally not asked again.
        if (owner.empty() || owner.front() != uint32_t(pid) || !Shown(x, window))
            continue;
        if (state == ProgramWindowState::Minimized) {
            constexpr uint32_t IconicState = 3;
            SendToRoot(x, FConnection->root, window, Atom(x, "WM_CHANGE_STATE"), {IconicState, 0, 0, 0, 0});
        } else {
            constexpr uint32_t Add = 1, FromApplication = 1;
            // One message can carry two states, so both directions are maximized by a single
            // request.
            SendToRoot(x, FConnection->root, window, Atom(x, "_NET_WM_STATE"),
                       {Add, Atom(x, "_NET_WM_STATE_MAXIMIZED_VERT"), Atom(x, "_NET_WM_STATE_MAXIMIZED_HORZ"),
                        FromApplication, 0});
        }
        // Counts requests sent, not windows that changed.
        ++count;
    }
    // Without this the last request could stay in xcb's output buffer, as no later call here waits
    // for a reply and so pushes it out.
    xcb_flush(x);
    return count;
}
