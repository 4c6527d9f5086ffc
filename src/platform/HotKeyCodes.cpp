/*
 * Translates virtual-key codes into X keysyms, Qt keys and display names, and Qt keys back into
 * codes, from one table of 256 slots indexed by code. The table is filled on first use, from the
 * rows named one by one and then from ranges computed for letters, digits, keypad digits and
 * function keys, and is only read afterwards. Lookups by code go through FindKey, which indexes
 * the table directly, while the way back from a Qt key scans it. The modifier codes are a plain
 * switch and do not touch the table.
 */
#include "platform/HotKeyCodes.h"

#include <Qt>
#include <X11/keysym.h>

#include <array>

namespace HotKeyCodes {

namespace {

// Keys named one by one; letters, digits, keypad digits and function keys are added as ranges.
constexpr KeyRow kNamedKeys[] = {
    {VK_BACK, XK_BackSpace, Qt::Key_Backspace, false, "BkSp"},
    {VK_TAB, XK_Tab, Qt::Key_Tab, false, "Tab"},
    {VK_RETURN, XK_Return, Qt::Key_Return, false, "Enter"},
    // The modifier keys themselves: named, but never grabbed as hot keys.
    {VK_SHIFT, 0, Qt::Key_Shift, false, "Shift"},
    {VK_CONTROL, 0, Qt::Key_Control, false, "Ctrl"},
    {VK_MENU, 0, Qt::Key_Alt, false, "Alt"},
    {0x13, XK_Pause, Qt::Key_Pause, false, "Pause"},
    {0x14, XK_Caps_Lock, Qt::Key_CapsLock, false, "Caps Lock"},
    {VK_ESCAPE, XK_Escape, Qt::Key_Escape, false, "Esc"},
    {VK_SPACE, XK_space, Qt::Key_Space, false, "Space"},
    {0x21, XK_Prior, Qt::Key_PageUp, false, "PgUp"},
    {0x22, XK_Next, Qt::Key_PageDown, false, "PgDn"},
    {0x23, XK_End, Qt::Key_End, false, "End"},
    {0x24, XK_Home, Qt::Key_Home, false, "Home"},
    {VK_LEFT, XK_Left, Qt::Key_Left, false, "Left"},
    {VK_UP, XK_Up, Qt::Key_Up, false, "Up"},
    {VK_RIGHT, XK_Right, Qt::Key_Right, false, "Right"},
    {VK_DOWN, XK_Down, Qt::Key_Down, false, "Down"},
    {0x2C, XK_Print, Qt::Key_Print, false, "Prnt Scrn"},
    {VK_INSERT, XK_Insert, Qt::Key_Insert, false, "Ins"},
    {VK_DELETE, XK_Delete, Qt::Key_Delete, false, "Del"},
    {0x5B, XK_Super_L, Qt::Key_Super_L, false, "Left Windows"},
    {0x5C, XK_Super_R, Qt::Key_Super_R, false, "Right Windows"},
    {0x5D, XK_Menu, Qt::Key_Menu, false, "Application"},
    {0x6A, XK_KP_Multiply, Qt::Key_Asterisk, true, "Num *"},
    {0x6B, XK_KP_Add, Qt::Key_Plus, true, "Num +"},
    {0x6D, XK_KP_Subtract, Qt::Key_Minus, true, "Num -"},
    {0x6E, XK_KP_Decimal, Qt::Key_Period, true, "Num Del"},
    {0x6F, XK_KP_Divide, Qt::Key_Slash, true, "Num /"},
    {0x90, XK_Num_Lock, Qt::Key_NumLock, false, "Num Lock"},
    {0x91, XK_Scroll_Lock, Qt::Key_ScrollLock, false, "Scroll Lock"},
    // The punctuation keys of a US layout.
    {0xBA, XK_semicolon, Qt::Key_Semicolon, false, ";"},
    {0xBB, XK_equal, Qt::Key_Equal, false, "="},
    {0xBC, XK_comma, Qt::Key_Comma, false, ","},
    {0xBD, XK_minus, Qt::Key_Minus, false, "-"},
    {0xBE, XK_period, Qt::Key_Period, false, "."},
    {0xBF, XK_slash, Qt::Key_Slash, false, "/"},
    {0xC0, XK_grave, Qt::Key_QuoteLeft, false, "`"},
    {0xDB, XK_bracketleft, Qt::Key_BracketLeft, false, "["},
    {0xDC, XK_backslash, Qt::Key_Backslash, false, "\\"},
    {0xDD, XK_bracketright, Qt::Key_BracketRight, false, "]"},
    {0xDE, XK_apostrophe, Qt::Key_Apostrophe, false, "'"},
};

constexpr const char *kLetters[] = {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M",
                                    "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z"};
constexpr const char *kDigits[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
constexpr const char *kKeypadDigits[] = {"Num 0", "Num 1", "Num 2", "Num 3", "Num 4",
                                         "Num 5", "Num 6", "Num 7", "Num 8", "Num 9"};
constexpr const char *kFunctionKeys[] = {"F1",  "F2",  "F3",  "F4",  "F5",  "F6",  "F7",  "F8",
                                         "F9",  "F10", "F11", "F12", "F13", "F14", "F15", "F16",
                                         "F17", "F18", "F19", "F20", "F21", "F22", "F23", "F24"};

// Every code 0..255 with its row or none, built once.
struct Table {
    // A slot nobody filled holds a zeroed row with a null name, so present has to be checked
    // before a row is used.
    std::array<KeyRow, 256> rows{};
    std::array<bool, 256> present{};
    // Files the row under its own code, which must lie in 0..255 as nothing checks it here. The
    // named rows and the ranges do not overlap, so no row replaces another.
    void Add(const KeyRow &row)
    {
        rows[size_t(row.virtualKey)] = row;
        present[size_t(row.virtualKey)] = true;
    }
    Table()
    {
        for (const KeyRow &row : kNamedKeys)
            Add(row);
        // With i = 2 this adds code 0x43, XK_c, Qt::Key_C and "C".
        for (int i = 0; i < 26; ++i)
            Add({'A' + i, XK_a + uint32_t(i), Qt::Key_A + i, false, kLetters[i]});
        for (int i = 0; i < 10; ++i) {
            Add({'0' + i, XK_0 + uint32_t(i), Qt::Key_0 + i, false, kDigits[i]});
            // Shares its Qt key with the digit row above; only the keypad flag tells the two
            // apart.
            Add({VK_NUMPAD0 + i, XK_KP_0 + uint32_t(i), Qt::Key_0 + i, true, kKeypadDigits[i]});
        }
        // The last step, i = 23, lands on 0x87, which is VK_F24.
        for (int i = 0; i < 24; ++i)
            Add({VK_F1 + i, XK_F1 + uint32_t(i), Qt::Key_F1 + i, false, kFunctionKeys[i]});
    }
};

const Table &Keys()
{
    static const Table table;
    return table;
}

} // namespace

const KeyRow *FindKey(int virtualKey)
{
    // Keeps the index inside the table for any int: 0x141 is looked up as 0x41, the letter A.
    const int key = virtualKey & 0xFF;
    return Keys().present[size_t(key)] ? &Keys().rows[size_t(key)] : nullptr;
}

// Scans by rising code for a row with both the Qt key and the keypad flag. Qt::Key_5 with keypad
// set passes 0x35 and returns 0x65.
int VirtualKeyForQtKey(int qtKey, bool keypad)
{
    // Qt reports Enter on the keypad as its own key.
    if (qtKey == Qt::Key_Enter)
        return VK_RETURN;
    const Table &table = Keys();
    int plain = 0;
    for (int code = 0; code < 256; ++code) {
        if (!table.present[size_t(code)] || table.rows[size_t(code)].qtKey != qtKey)
            continue;
        if (table.rows[size_t(code)].keypad == keypad)
            return code;
        // Remembers the first row that differs only in the flag, but keeps scanning: for
        // Qt::Key_Minus off the keypad, 0x6D comes up before the exact match 0xBD. Code 0 has no
        // row, so 0 can mean "none yet".
        if (!plain)
            plain = code;
    }
    // A key Qt marks as on the keypad that the table knows only elsewhere (the arrows).
    return plain;
}

uint32_t KeySymForVirtualKey(int virtualKey)
{
    const KeyRow *row = FindKey(virtualKey);
    return row ? row->keySym : 0;
}

const char *KeyName(int virtualKey)
{
    const KeyRow *row = FindKey(virtualKey);
    // An empty string rather than null, so the result can be used as text unchecked.
    return row ? row->name : "";
}

std::optional<Modifiers> ModifiersForCode(int code)
{
    switch (code) {
    case 0: return Modifiers{true, true, false};
    case 1: return Modifiers{true, false, true};
    case 2: return Modifiers{true, true, true};
    default: return std::nullopt;
    }
}

} // namespace HotKeyCodes
