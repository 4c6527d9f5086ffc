#pragma once
// The codes hot-key settings are stored with, and their meaning on X11: virtual-key codes of the
// keys and the three modifier codes of a hot-key set.
#include <cstdint>
#include <optional>

namespace HotKeyCodes {

// Virtual-key codes the program registers hot keys for.
inline constexpr int VK_BACK = 0x08;
inline constexpr int VK_RETURN = 0x0D;
inline constexpr int VK_ESCAPE = 0x1B;
inline constexpr int VK_LEFT = 0x25;
inline constexpr int VK_UP = 0x26;
inline constexpr int VK_RIGHT = 0x27;
inline constexpr int VK_DOWN = 0x28;
inline constexpr int VK_INSERT = 0x2D;
inline constexpr int VK_NUMPAD0 = 0x60;
inline constexpr int VK_F1 = 0x70;

// The X keysym of a virtual-key code (only its low byte counts), or 0 when the key has none.
// Letters map to their lower-case keysym, keypad digits to the keypad keysyms.
uint32_t KeySymForVirtualKey(int virtualKey);

// The modifiers a set's modifier code stands for: 0 Ctrl+Alt, 1 Ctrl+Shift, 2 Ctrl+Alt+Shift.
struct Modifiers {
    bool ctrl = false, alt = false, shift = false;
    bool operator==(const Modifiers &) const = default;
};
// Nothing for any other code: such a code leaves a set's modifiers as they are.
std::optional<Modifiers> ModifiersForCode(int code);

} // namespace HotKeyCodes
