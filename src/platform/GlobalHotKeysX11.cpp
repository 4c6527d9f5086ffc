// Hot keys on X11: passive key grabs on the root windows of the application's own X connection.
// A grab names one exact modifier state, so each combination is grabbed once for every state of
// the lock keys (Caps Lock, Num Lock, Scroll Lock). The grab request is checked at once: an
// access error means another client holds that combination, and the whole registration is undone
// and refused. Key presses on a grabbed combination reach the root window (the grab does not
// report to the focused window), where a native event filter picks them up.
#include "platform/GlobalHotKeys.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <X11/keysym.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <cstdlib>
#include <map>
#include <vector>

namespace {

// Refuses every registration: the application does not run on an X server.
class NoHotKeys : public GlobalHotKeys {
public:
    int Register(uint32_t, unsigned, std::function<void()>) override { return 0; }
    void Unregister(int) override {}
};

uint16_t XModifiers(unsigned modifiers)
{
    uint16_t mask = 0;
    if (modifiers & hkShift)
        mask |= XCB_MOD_MASK_SHIFT;
    if (modifiers & hkControl)
        mask |= XCB_MOD_MASK_CONTROL;
    if (modifiers & hkAlt)
        mask |= XCB_MOD_MASK_1;
    return mask;
}

bool IsKeypadDigit(uint32_t keySym) { return keySym >= XK_KP_0 && keySym <= XK_KP_9; }

class X11HotKeys : public GlobalHotKeys, public QAbstractNativeEventFilter {
public:
    X11HotKeys(QCoreApplication *app, xcb_connection_t *connection) : connection_(connection)
    {
        for (auto it = xcb_setup_roots_iterator(xcb_get_setup(connection_)); it.rem; xcb_screen_next(&it))
            roots_.push_back(it.data->root);
        // The connection belongs to the application and closes with it; this backend may be
        // kept longer (it is shared), so it lets go of the connection while it is still open.
        QObject::connect(app, &QObject::destroyed, &context_, [this] { Shutdown(); });
    }
    ~X11HotKeys() override { Shutdown(); }

    int Register(uint32_t keySym, unsigned modifiers, std::function<void()> onPressed) override
    {
        if (keySym == 0 || !connection_)
            return 0;
        for (const auto &[id, grab] : grabs_)
            if (grab.keySym == keySym && grab.modifiers == modifiers)
                return 0; // held by this program already
        Grab grab;
        grab.keySym = keySym;
        grab.modifiers = modifiers;
        grab.mask = XModifiers(modifiers);
        grab.keyCodes = KeyCodes(keySym);
        grab.onPressed = std::move(onPressed);
        if (grab.keyCodes.empty())
            return 0;
        ReadLockMasks();
        grab.lockStates = LockStates(IsKeypadDigit(keySym));
        for (size_t done = 0; done < grab.lockStates.size(); ++done)
            if (!GrabOne(grab, grab.lockStates[done])) {
                Release(grab, done);
                Sync();
                return 0;
            }
        if (!filterInstalled_) {
            QCoreApplication::instance()->installNativeEventFilter(this);
            filterInstalled_ = true;
        }
        const int id = nextId_++;
        grabs_.emplace(id, std::move(grab));
        return id;
    }

    void Unregister(int id) override
    {
        auto it = grabs_.find(id);
        if (it == grabs_.end() || !connection_)
            return;
        Release(it->second, it->second.lockStates.size());
        Sync();
        grabs_.erase(it);
    }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        if ((event->response_type & 0x7F) != XCB_KEY_PRESS)
            return false;
        const auto *press = reinterpret_cast<const xcb_key_press_event_t *>(event);
        for (const auto &[id, grab] : grabs_) {
            if (!Matches(grab, press))
                continue;
            // Run the handler after this event has been dealt with, never inside Qt's event
            // reading; a key unregistered in between is not run.
            const int pressedId = id;
            QMetaObject::invokeMethod(
                &context_,
                [this, pressedId] {
                    auto found = grabs_.find(pressedId);
                    if (found != grabs_.end() && found->second.onPressed) {
                        auto handler = found->second.onPressed; // the handler may unregister itself
                        handler();
                    }
                },
                Qt::QueuedConnection);
            return true;
        }
        return false;
    }

private:
    // Sends what is queued and waits for the server's answer to a request made after it, so
    // released grabs are gone by the time this returns: another client may take the combination
    // at once (a flush alone only hands the requests to the socket).
    void Sync()
    {
        std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    }

    void Shutdown()
    {
        if (!connection_)
            return;
        for (auto &[id, grab] : grabs_)
            Release(grab, grab.lockStates.size());
        grabs_.clear();
        xcb_flush(connection_);
        if (filterInstalled_ && QCoreApplication::instance())
            QCoreApplication::instance()->removeNativeEventFilter(this);
        filterInstalled_ = false;
        connection_ = nullptr;
    }

    struct Grab {
        uint32_t keySym = 0;
        unsigned modifiers = 0;
        uint16_t mask = 0;
        std::vector<xcb_keycode_t> keyCodes;
        std::vector<uint16_t> lockStates;
        std::function<void()> onPressed;
    };

    std::vector<xcb_keycode_t> KeyCodes(uint32_t keySym)
    {
        std::vector<xcb_keycode_t> codes;
        xcb_key_symbols_t *symbols = xcb_key_symbols_alloc(connection_);
        if (!symbols)
            return codes;
        if (xcb_keycode_t *found = xcb_key_symbols_get_keycode(symbols, keySym)) {
            for (xcb_keycode_t *code = found; *code != XCB_NO_SYMBOL; ++code)
                codes.push_back(*code);
            std::free(found);
        }
        xcb_key_symbols_free(symbols);
        return codes;
    }

    // Finds which modifier bits Num Lock and Scroll Lock are mapped to on this server.
    void ReadLockMasks()
    {
        numLockMask_ = scrollLockMask_ = 0;
        xcb_key_symbols_t *symbols = xcb_key_symbols_alloc(connection_);
        xcb_get_modifier_mapping_reply_t *reply =
            xcb_get_modifier_mapping_reply(connection_, xcb_get_modifier_mapping(connection_), nullptr);
        if (symbols && reply) {
            const xcb_keycode_t *codes = xcb_get_modifier_mapping_keycodes(reply);
            const int perModifier = reply->keycodes_per_modifier;
            for (int modifier = 0; modifier < 8; ++modifier)
                for (int i = 0; i < perModifier; ++i) {
                    const xcb_keycode_t code = codes[modifier * perModifier + i];
                    if (code == XCB_NO_SYMBOL)
                        continue;
                    for (int column = 0; column < 4; ++column) {
                        const xcb_keysym_t sym = xcb_key_symbols_get_keysym(symbols, code, column);
                        if (sym == XK_Num_Lock)
                            numLockMask_ |= uint16_t(1u << modifier);
                        else if (sym == XK_Scroll_Lock)
                            scrollLockMask_ |= uint16_t(1u << modifier);
                    }
                }
        }
        std::free(reply);
        if (symbols)
            xcb_key_symbols_free(symbols);
        if (!numLockMask_)
            numLockMask_ = XCB_MOD_MASK_2; // the usual mapping
    }

    // Every combination of the lock modifiers; keypad digits only with Num Lock on, because
    // without it those keys are cursor keys.
    std::vector<uint16_t> LockStates(bool needNumLock) const
    {
        const uint16_t locks[] = {uint16_t(XCB_MOD_MASK_LOCK), numLockMask_, scrollLockMask_};
        std::vector<uint16_t> states;
        for (unsigned subset = 0; subset < 8; ++subset) {
            uint16_t state = 0;
            for (int bit = 0; bit < 3; ++bit)
                if (subset & (1u << bit))
                    state |= locks[bit];
            if (needNumLock && !(state & numLockMask_))
                continue;
            bool seen = false;
            for (uint16_t s : states)
                seen = seen || s == state;
            if (!seen)
                states.push_back(state);
        }
        return states;
    }

    bool GrabOne(const Grab &grab, uint16_t lockState)
    {
        std::vector<xcb_void_cookie_t> cookies;
        for (xcb_window_t root : roots_)
            for (xcb_keycode_t code : grab.keyCodes)
                cookies.push_back(xcb_grab_key_checked(connection_, 0, root, uint16_t(grab.mask | lockState), code,
                                                       XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        bool ok = true;
        for (xcb_void_cookie_t cookie : cookies)
            if (xcb_generic_error_t *error = xcb_request_check(connection_, cookie)) {
                ok = false;
                std::free(error);
            }
        if (!ok)
            UngrabOne(grab, lockState);
        return ok;
    }

    // Releasing a combination another client holds has no effect on that client's grab.
    void UngrabOne(const Grab &grab, uint16_t lockState)
    {
        for (xcb_window_t root : roots_)
            for (xcb_keycode_t code : grab.keyCodes)
                xcb_ungrab_key(connection_, code, root, uint16_t(grab.mask | lockState));
    }

    void Release(const Grab &grab, size_t states)
    {
        for (size_t i = 0; i < states && i < grab.lockStates.size(); ++i)
            UngrabOne(grab, grab.lockStates[i]);
    }

    bool Matches(const Grab &grab, const xcb_key_press_event_t *press) const
    {
        bool onRoot = false;
        for (xcb_window_t root : roots_)
            onRoot = onRoot || press->event == root;
        if (!onRoot)
            return false;
        bool codeMatches = false;
        for (xcb_keycode_t code : grab.keyCodes)
            codeMatches = codeMatches || code == press->detail;
        if (!codeMatches)
            return false;
        const uint16_t locks = uint16_t(XCB_MOD_MASK_LOCK) | numLockMask_ | scrollLockMask_;
        if (IsKeypadDigit(grab.keySym) && !(press->state & numLockMask_))
            return false;
        return (press->state & ~locks & 0xFF) == grab.mask;
    }

    xcb_connection_t *connection_;
    std::vector<xcb_window_t> roots_;
    std::map<int, Grab> grabs_;
    uint16_t numLockMask_ = 0, scrollLockMask_ = 0;
    int nextId_ = 1;
    bool filterInstalled_ = false;
    QObject context_;
};

} // namespace

std::shared_ptr<GlobalHotKeys> CreateX11GlobalHotKeys()
{
    auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    if (!app)
        return std::make_shared<NoHotKeys>();
#if QT_CONFIG(xcb)
    auto *x11 = app->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 && x11->connection())
        return std::make_shared<X11HotKeys>(app, x11->connection());
#endif
    return std::make_shared<NoHotKeys>();
}
