#pragma once
// System-wide hot keys: a key combination that reaches the program while another window has the
// keyboard focus. The desktop's backend grabs the combination; a combination that the desktop or
// another program already holds, or that this program holds already, is refused. Where no X11
// server runs (Wayland, the offscreen platform) every registration is refused.
#include <cstdint>
#include <functional>
#include <memory>

// Modifier bits of a hot key.
enum HotKeyModifier : unsigned { hkShift = 1, hkControl = 2, hkAlt = 4 };

class GlobalHotKeys {
public:
    virtual ~GlobalHotKeys() = default;
    // Grabs the key with the X keysym `keySym` and exactly the modifiers `modifiers` (HotKeyModifier
    // bits; lock keys such as Num Lock or Caps Lock do not matter, except that keypad digits work
    // only with Num Lock on). `onPressed` runs on the GUI thread, after the key event has been
    // handled, once for every press (auto-repeat included). Returns an id above 0, or 0 when the
    // grab was refused.
    virtual int Register(uint32_t keySym, unsigned modifiers, std::function<void()> onPressed) = 0;
    // Releases a grab; unknown ids and 0 are ignored.
    virtual void Unregister(int id) = 0;

    // The backend the program uses: the X11 one unless another was installed.
    static std::shared_ptr<GlobalHotKeys> Current();
    // Installs a backend (tests install a fake); nullptr goes back to the X11 one.
    static void SetCurrent(std::shared_ptr<GlobalHotKeys> backend);
};

// The backend on the X server the application is connected to; refuses everything when the
// application does not run on X11.
std::shared_ptr<GlobalHotKeys> CreateX11GlobalHotKeys();
