#pragma once
// The program's one table of keys by virtual-key code: the X keysym a hot key grabs, the Qt key
// a window's key event reports, and the name a short-cut text shows. The hot keys, the short-cut
// text routines and the key messages of the menus all read it. Also the three modifier codes of
// a hot-key set.
#include <cstdint>
#include <optional>

namespace HotKeyCodes {

// Virtual-key codes the program names.
inline constexpr int VK_BACK = 0x08;
inline constexpr int VK_TAB = 0x09;
inline constexpr int VK_RETURN = 0x0D;
inline constexpr int VK_SHIFT = 0x10;
inline constexpr int VK_CONTROL = 0x11;
inline constexpr int VK_MENU = 0x12;
inline constexpr int VK_ESCAPE = 0x1B;
inline constexpr int VK_SPACE = 0x20;
inline constexpr int VK_LEFT = 0x25;
inline constexpr int VK_UP = 0x26;
inline constexpr int VK_RIGHT = 0x27;
inline constexpr int VK_DOWN = 0x28;
inline constexpr int VK_INSERT = 0x2D;
inline constexpr int VK_DELETE = 0x2E;
inline constexpr int VK_NUMPAD0 = 0x60;
inline constexpr int VK_F1 = 0x70;
inline constexpr int VK_F24 = 0x87;

// One key of the table.
struct KeyRow {
    int virtualKey;
    uint32_t keySym;   // 0: no hot key can grab it
    int qtKey;         // a Qt::Key value
    bool keypad;       // Qt reports it with the keypad modifier
    const char *name;  // its name in short-cut texts ("Enter", "PgUp", "A", "Num 4", "F12", ";")
};

// The row of a virtual-key code (only its low byte counts), or null for a code the table lacks.
const KeyRow *FindKey(int virtualKey);
// The virtual-key code of a Qt key (with or without the keypad modifier), or 0.
int VirtualKeyForQtKey(int qtKey, bool keypad);

// The X keysym of a virtual-key code (only its low byte counts), or 0 when the key has none.
// Letters map to their lower-case keysym, keypad digits to the keypad keysyms.
uint32_t KeySymForVirtualKey(int virtualKey);
// The name of a virtual-key code in short-cut texts; empty for a code the table lacks.
const char *KeyName(int virtualKey);

// The modifiers a set's modifier code stands for: 0 Ctrl+Alt, 1 Ctrl+Shift, 2 Ctrl+Alt+Shift.
struct Modifiers {
    bool ctrl = false, alt = false, shift = false;
    bool operator==(const Modifiers &) const = default;
};
// Nothing for any other code: such a code leaves a set's modifiers as they are.
std::optional<Modifiers> ModifiersForCode(int code);

} // namespace HotKeyCodes
