#include "platform/HotKeyCodes.h"

#include <X11/keysym.h>

namespace HotKeyCodes {

namespace {
struct KeyRow {
    int virtualKey;
    uint32_t keySym;
};
// Named keys; letters, digits, keypad digits and function keys are ranges (below).
constexpr KeyRow kNamedKeys[] = {
    {VK_BACK, XK_BackSpace}, {0x09, XK_Tab},          {VK_RETURN, XK_Return}, {0x13, XK_Pause},
    {VK_ESCAPE, XK_Escape},  {0x20, XK_space},        {0x21, XK_Prior},       {0x22, XK_Next},
    {0x23, XK_End},          {0x24, XK_Home},         {VK_LEFT, XK_Left},     {VK_UP, XK_Up},
    {VK_RIGHT, XK_Right},    {VK_DOWN, XK_Down},      {VK_INSERT, XK_Insert}, {0x2E, XK_Delete},
    {0x6A, XK_KP_Multiply},  {0x6B, XK_KP_Add},       {0x6D, XK_KP_Subtract}, {0x6E, XK_KP_Decimal},
    {0x6F, XK_KP_Divide},
};
} // namespace

uint32_t KeySymForVirtualKey(int virtualKey)
{
    const int key = virtualKey & 0xFF;
    for (const KeyRow &row : kNamedKeys)
        if (row.virtualKey == key)
            return row.keySym;
    if (key >= 'A' && key <= 'Z')
        return XK_a + uint32_t(key - 'A');
    if (key >= '0' && key <= '9')
        return XK_0 + uint32_t(key - '0');
    if (key >= VK_NUMPAD0 && key <= VK_NUMPAD0 + 9)
        return XK_KP_0 + uint32_t(key - VK_NUMPAD0);
    if (key >= VK_F1 && key < VK_F1 + 24)
        return XK_F1 + uint32_t(key - VK_F1);
    return 0;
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
