#pragma once
// A second X client for the screen tests: it owns a focused window of its own, types and clicks
// through the XTest extension and can grab keys the way another program would.
#include <X11/keysym.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <cstdlib>
#include <initializer_list>
#include <vector>

class XTestKeyboard {
public:
    XTestKeyboard()
    {
        connection_ = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(connection_))
            return;
        screen_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        symbols_ = xcb_key_symbols_alloc(connection_);
    }
    ~XTestKeyboard()
    {
        if (symbols_)
            xcb_key_symbols_free(symbols_);
        xcb_disconnect(connection_);
    }
    bool Ok() const { return symbols_ != nullptr; }
    xcb_window_t Root() const { return screen_->root; }

    // Maps a small window of this client and gives it the keyboard focus.
    void FocusOwnWindow()
    {
        window_ = xcb_generate_id(connection_);
        const uint32_t events = XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE;
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, screen_->root, 10, 10, 100, 100, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen_->root_visual, XCB_CW_EVENT_MASK, &events);
        xcb_map_window(connection_, window_);
        Sync();
        xcb_set_input_focus(connection_, XCB_INPUT_FOCUS_POINTER_ROOT, window_, XCB_CURRENT_TIME);
        Sync();
    }
    xcb_window_t FocusedWindow()
    {
        xcb_get_input_focus_reply_t *reply =
            xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr);
        const xcb_window_t focus = reply ? reply->focus : XCB_NONE;
        std::free(reply);
        return focus;
    }
    xcb_window_t OwnWindow() const { return window_; }

    xcb_keycode_t KeyCode(xcb_keysym_t sym)
    {
        xcb_keycode_t *codes = xcb_key_symbols_get_keycode(symbols_, sym);
        const xcb_keycode_t code = codes ? codes[0] : 0;
        std::free(codes);
        return code;
    }

    // Holds the keys down in order and lets them go in reverse order.
    void Type(std::initializer_list<xcb_keysym_t> keys)
    {
        std::vector<xcb_keycode_t> codes;
        for (xcb_keysym_t key : keys)
            codes.push_back(KeyCode(key));
        for (xcb_keycode_t code : codes)
            xcb_test_fake_input(connection_, XCB_KEY_PRESS, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        for (auto it = codes.rbegin(); it != codes.rend(); ++it)
            xcb_test_fake_input(connection_, XCB_KEY_RELEASE, *it, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        Sync();
    }

    // Moves the pointer to a screen position and clicks a button there (1 left, 3 right).
    void Click(int x, int y, uint8_t button = 1)
    {
        MoveTo(x, y);
        xcb_test_fake_input(connection_, XCB_BUTTON_PRESS, button, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(connection_, XCB_BUTTON_RELEASE, button, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        Sync();
    }
    void MoveTo(int x, int y)
    {
        xcb_test_fake_input(connection_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, screen_->root, int16_t(x), int16_t(y), 0);
        Sync();
    }
    // Holds the left button down (true) or lets it go.
    void Button(bool down)
    {
        xcb_test_fake_input(connection_, down ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE,
                            0, 0, 0);
        Sync();
    }

    // Grabs a combination on the root window as another program would; false when refused.
    bool Grab(xcb_keysym_t key, uint16_t modifiers)
    {
        xcb_void_cookie_t cookie = xcb_grab_key_checked(connection_, 0, screen_->root, modifiers, KeyCode(key),
                                                        XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        xcb_generic_error_t *error = xcb_request_check(connection_, cookie);
        std::free(error);
        return error == nullptr;
    }
    void Ungrab(xcb_keysym_t key, uint16_t modifiers)
    {
        xcb_ungrab_key(connection_, KeyCode(key), screen_->root, modifiers);
        Sync();
    }

    // Key presses this client's window received since the last call.
    int TakeOwnKeyPresses()
    {
        int presses = 0;
        while (xcb_generic_event_t *event = xcb_poll_for_event(connection_)) {
            presses += (event->response_type & 0x7F) == XCB_KEY_PRESS;
            std::free(event);
        }
        return presses;
    }

    void Sync() { std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr)); }

private:
    xcb_connection_t *connection_ = nullptr;
    xcb_screen_t *screen_ = nullptr;
    xcb_key_symbols_t *symbols_ = nullptr;
    xcb_window_t window_ = XCB_NONE;
};
