/*
 * Translates a hot key stored as a Windows virtual-key code plus modifier flags into X terms.
 * KeysymFromVirtualKey computes the runs of digits, letters, keypad digits and function keys by
 * offset, and looks up the remaining keys in a table. XModifiersFromHotKey maps Shift, Control and
 * Alt to core masks. LockVariants expands one mask into every combination with the lock modifiers,
 * so a grab matches whatever locks are on.
 */
#include "platform/x11/WindowsKeyMap.h"

#include <algorithm>

#include "ports/HotKey.h"

namespace {

// Key symbols of the X protocol's Latin-1, keyboard and vendor sets used below.
enum : std::uint32_t {
    XK_BACKSPACE = 0xFF08,
    XK_TAB = 0xFF09,
    XK_CLEAR = 0xFF0B,
    XK_RETURN = 0xFF0D,
    XK_PAUSE = 0xFF13,
    XK_SCROLL_LOCK = 0xFF14,
    XK_ESCAPE = 0xFF1B,
    XK_HOME = 0xFF50,
    XK_LEFT = 0xFF51,
    XK_UP = 0xFF52,
    XK_RIGHT = 0xFF53,
    XK_DOWN = 0xFF54,
    XK_PRIOR = 0xFF55,
    XK_NEXT = 0xFF56,
    XK_END = 0xFF57,
    XK_SELECT = 0xFF60,
    XK_PRINT = 0xFF61,
    XK_EXECUTE = 0xFF62,
    XK_INSERT = 0xFF63,
    XK_MENU = 0xFF67,
    XK_HELP = 0xFF6A,
    XK_KP_MULTIPLY = 0xFFAA,
    XK_KP_ADD = 0xFFAB,
    XK_KP_SEPARATOR = 0xFFAC,
    XK_KP_SUBTRACT = 0xFFAD,
    XK_KP_DECIMAL = 0xFFAE,
    XK_KP_DIVIDE = 0xFFAF,
    XK_KP_0 = 0xFFB0,
    XK_F1 = 0xFFBE,
    XK_DELETE = 0xFFFF,
    XK_SPACE = 0x0020,
    XK_APOSTROPHE = 0x0027,
    XK_COMMA = 0x002C,
    XK_MINUS = 0x002D,
    XK_PERIOD = 0x002E,
    XK_SLASH = 0x002F,
    XK_0 = 0x0030,
    XK_SEMICOLON = 0x003B,
    XK_LESS = 0x003C,
    XK_EQUAL = 0x003D,
    XK_BRACKETLEFT = 0x005B,
    XK_BACKSLASH = 0x005C,
    XK_BRACKETRIGHT = 0x005D,
    XK_GRAVE = 0x0060,
    XK_A_LOWER = 0x0061,
    XF86_AUDIO_LOWER_VOLUME = 0x1008FF11,
    XF86_AUDIO_MUTE = 0x1008FF12,
    XF86_AUDIO_RAISE_VOLUME = 0x1008FF13,
    XF86_AUDIO_PLAY = 0x1008FF14,
    XF86_AUDIO_STOP = 0x1008FF15,
    XF86_AUDIO_PREV = 0x1008FF16,
    XF86_AUDIO_NEXT = 0x1008FF17,
};

// One row of the table: a virtual-key code and the key symbol it stands for.
struct TKeyRow {
    std::uint16_t VirtualKey;
    std::uint32_t Keysym;
};

// Keys outside the digit, letter, keypad-digit and function-key runs (computed below).
constexpr TKeyRow KEY_TABLE[] = {
    {0x08, XK_BACKSPACE},
    {0x09, XK_TAB},
    {0x0C, XK_CLEAR},
    {0x0D, XK_RETURN},
    {0x13, XK_PAUSE},
    {0x1B, XK_ESCAPE},
    {0x20, XK_SPACE},
    {0x21, XK_PRIOR},
    {0x22, XK_NEXT},
    {0x23, XK_END},
    {0x24, XK_HOME},
    {0x25, XK_LEFT},
    {0x26, XK_UP},
    {0x27, XK_RIGHT},
    {0x28, XK_DOWN},
    {0x29, XK_SELECT},
    {0x2A, XK_PRINT},
    {0x2B, XK_EXECUTE},
    {0x2C, XK_PRINT}, // print screen ("snapshot")
    {0x2D, XK_INSERT},
    {0x2E, XK_DELETE},
    {0x2F, XK_HELP},
    {0x5D, XK_MENU}, // applications key
    {0x6A, XK_KP_MULTIPLY},
    {0x6B, XK_KP_ADD},
    {0x6C, XK_KP_SEPARATOR},
    {0x6D, XK_KP_SUBTRACT},
    {0x6E, XK_KP_DECIMAL},
    {0x6F, XK_KP_DIVIDE},
    {0x91, XK_SCROLL_LOCK},
    {0xAD, XF86_AUDIO_MUTE},
    {0xAE, XF86_AUDIO_LOWER_VOLUME},
    {0xAF, XF86_AUDIO_RAISE_VOLUME},
    {0xB0, XF86_AUDIO_NEXT},
    {0xB1, XF86_AUDIO_PREV},
    {0xB2, XF86_AUDIO_STOP},
    {0xB3, XF86_AUDIO_PLAY},
    {0xBA, XK_SEMICOLON},    // ;:
    {0xBB, XK_EQUAL},        // =+
    {0xBC, XK_COMMA},        // ,<
    {0xBD, XK_MINUS},        // -_
    {0xBE, XK_PERIOD},       // .>
    {0xBF, XK_SLASH},        // /?
    {0xC0, XK_GRAVE},        // `~
    {0xDB, XK_BRACKETLEFT},  // [{
    {0xDC, XK_BACKSLASH},    // \|
    {0xDD, XK_BRACKETRIGHT}, // ]}
    {0xDE, XK_APOSTROPHE},   // '"
    {0xE2, XK_LESS},         // the extra key of 102-key keyboards: <>
};

constexpr std::uint16_t VK_0 = 0x30;
constexpr std::uint16_t VK_A = 0x41;
constexpr std::uint16_t VK_NUMPAD0 = 0x60;
constexpr std::uint16_t VK_F1 = 0x70;
// Covers F1 through F24; each code from VK_F1 on maps to the next key symbol after XK_F1.
constexpr std::uint16_t FUNCTION_KEYS = 24;

} // namespace

std::uint32_t KeysymFromVirtualKey(std::uint16_t VirtualKey)
{
    // The ranges are half-open: VK 0x39 gives XK_0 + 9, while VK 0x3A falls through to the table
    // and, if absent there, to 0.
    if (VirtualKey >= VK_0 && VirtualKey < VK_0 + 10)
        return XK_0 + (VirtualKey - VK_0);
    // VK 0x43 gives 0x61 + 2, the lowercase symbol of the same key.
    if (VirtualKey >= VK_A && VirtualKey < VK_A + 26)
        return XK_A_LOWER + (VirtualKey - VK_A); // the unshifted symbol names the key
    // Keypad digits are separate symbols from the top-row digits, so they map from XK_KP_0, not
    // XK_0.
    if (VirtualKey >= VK_NUMPAD0 && VirtualKey < VK_NUMPAD0 + 10)
        return XK_KP_0 + (VirtualKey - VK_NUMPAD0);
    if (VirtualKey >= VK_F1 && VirtualKey < VK_F1 + FUNCTION_KEYS)
        return XK_F1 + (VirtualKey - VK_F1);
    // Linear scan of the 48 rows, first match wins; a code in neither the runs nor the table
    // yields 0.
    for (const TKeyRow& r : KEY_TABLE)
        if (r.VirtualKey == VirtualKey)
            return r.Keysym;
    return 0;
}

// Bits other than the three known flags are ignored. Alt goes to the caller's mask because a
// server may bind it to a modifier other than Mod1.
std::uint16_t XModifiersFromHotKey(std::uint32_t Modifiers, std::uint16_t AltMask)
{
    std::uint16_t mask = 0;
    if ((Modifiers & HOTKEY_MOD_SHIFT) != 0)
        mask |= X_MASK_SHIFT;
    if ((Modifiers & HOTKEY_MOD_CONTROL) != 0)
        mask |= X_MASK_CONTROL;
    if ((Modifiers & HOTKEY_MOD_ALT) != 0)
        mask |= AltMask;
    return mask;
}

std::vector<std::uint16_t> LockVariants(std::uint16_t Base,
                                        const std::vector<std::uint16_t>& LockMasks)
{
    // Zero entries add nothing to the OR. Bits already in Base are removed, so they are not
    // treated as optional.
    std::uint16_t locks = 0;
    for (const std::uint16_t m : LockMasks)
        locks |= m;
    locks = static_cast<std::uint16_t>(locks & ~Base);
    // Every submask of the lock bits, each once.
    std::vector<std::uint16_t> out;
    // (sub - 1) & locks steps down through every subset of locks, ending at 0. With locks 0x12 it
    // yields 0x12, 0x10, 0x02 and 0x00, so Base 0x0C gives 0x1E, 0x1C, 0x0E and 0x0C. That is 2^k
    // masks for k lock bits, or Base alone when there are none.
    for (std::uint16_t sub = locks;; sub = static_cast<std::uint16_t>((sub - 1) & locks)) {
        out.push_back(static_cast<std::uint16_t>(Base | sub));
        if (sub == 0)
            break;
    }
    // The walk yields the masks in descending order; the sort turns them ascending.
    std::sort(out.begin(), out.end());
    return out;
}
