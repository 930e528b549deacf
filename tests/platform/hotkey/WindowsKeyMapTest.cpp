/*
 * Checks the pure translation of a 16-bit hot key code into what an X key grab needs. SplitHotKey
 * separates the key from the modifier flags, KeysymFromVirtualKey maps the key to an X key symbol
 * or to 0 when there is none, XModifiersFromHotKey turns the flags into an X modifier mask given
 * the mask that carries Alt, and LockVariants widens that mask with each combination of lock
 * modifiers. Expected values are written with the X and XCB header constants rather than raw
 * numbers.
 */
#include <X11/XF86keysym.h>
#include <X11/keysym.h>
#include <xcb/xproto.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/x11/WindowsKeyMap.h"
#include "ports/HotKey.h"

namespace {

struct TSplitCase {
    std::uint16_t Code;
    std::uint16_t Key;
    std::uint32_t Modifiers;
};

TEST(HotKeyCode, SplitsKeyAndModifierFlags)
{
    // The top three bits are the flags (0x2000 Shift, 0x4000 Control, 0x8000 Alt) and the low 13
    // bits the key, so 0xA000 + 0x41 splits into key 0x41 with Shift and Alt.
    const TSplitCase cases[] = {
        {0x4000 + 0x70, 0x70, HOTKEY_MOD_CONTROL},                // Ctrl+F1: modifier 2
        {0xA000 + 0x41, 0x41, HOTKEY_MOD_SHIFT | HOTKEY_MOD_ALT}, // Shift+Alt+A: 5
        {0x2000 + 0x30, 0x30, HOTKEY_MOD_SHIFT},                  // Shift+0: 4
        {0x8000 + 0x2E, 0x2E, HOTKEY_MOD_ALT},                    // Alt+Delete: 1
        {0xFFFF, 0x1FFF, 7},                                      // every bit: key keeps 13
        {0x1234, 0x1234, 0},                                      // bit 12 is part of the key
        {0, 0, 0},
    };
    for (const TSplitCase& c : cases) {
        SCOPED_TRACE(c.Code);
        const THotKeyCombo combo = SplitHotKey(c.Code);
        EXPECT_EQ(combo.Key, c.Key);
        EXPECT_EQ(combo.Modifiers, c.Modifiers);
    }
}

struct TKeyCase {
    std::uint16_t VirtualKey;
    std::uint32_t Keysym; // 0: no mapping
};

// Checked against the X headers' own symbol values.
TEST(WindowsKeyMap, MapsVirtualKeysToKeySymbols)
{
    // A result of 0 means the key cannot be grabbed. The unmapped codes sit just outside the
    // mapped runs: 0x3A after the digits 0x30-0x39, 0x40 before the letters 0x41-0x5A, 0x5F before
    // keypad 0 at 0x60, 0x88 after F24 at 0x87, and 0x100 and 0x1FFF past one byte, 0x1FFF being
    // the largest key SplitHotKey can return.
    const TKeyCase cases[] = {
        // letters name the key by its unshifted symbol; digits of the main block
        {0x41, XK_a},
        {0x4D, XK_m},
        {0x5A, XK_z},
        {0x30, XK_0},
        {0x39, XK_9},
        // function keys, both ends of F1-F24
        {0x70, XK_F1},
        {0x7B, XK_F12},
        {0x87, XK_F24},
        // navigation
        {0x25, XK_Left},
        {0x26, XK_Up},
        {0x27, XK_Right},
        {0x28, XK_Down},
        {0x24, XK_Home},
        {0x23, XK_End},
        {0x21, XK_Prior},
        {0x22, XK_Next},
        {0x2D, XK_Insert},
        {0x2E, XK_Delete},
        // editing and control keys
        {0x20, XK_space},
        {0x0D, XK_Return},
        {0x09, XK_Tab},
        {0x1B, XK_Escape},
        {0x08, XK_BackSpace},
        {0x13, XK_Pause},
        {0x2C, XK_Print},
        {0x91, XK_Scroll_Lock},
        {0x5D, XK_Menu},
        // punctuation of a US layout
        {0xBA, XK_semicolon},
        {0xBB, XK_equal},
        {0xBC, XK_comma},
        {0xBD, XK_minus},
        {0xBE, XK_period},
        {0xBF, XK_slash},
        {0xC0, XK_grave},
        {0xDB, XK_bracketleft},
        {0xDC, XK_backslash},
        {0xDD, XK_bracketright},
        {0xDE, XK_apostrophe},
        {0xE2, XK_less},
        // numeric keypad
        {0x60, XK_KP_0},
        {0x69, XK_KP_9},
        {0x6A, XK_KP_Multiply},
        {0x6B, XK_KP_Add},
        {0x6D, XK_KP_Subtract},
        {0x6E, XK_KP_Decimal},
        {0x6F, XK_KP_Divide},
        // media keys
        {0xAD, XF86XK_AudioMute},
        {0xAE, XF86XK_AudioLowerVolume},
        {0xAF, XF86XK_AudioRaiseVolume},
        {0xB0, XF86XK_AudioNext},
        {0xB1, XF86XK_AudioPrev},
        {0xB2, XF86XK_AudioStop},
        {0xB3, XF86XK_AudioPlay},
        // no hot key: nothing, modifiers and lock keys themselves, Win keys, past the runs
        {0x00, 0},
        {0x10, 0},
        {0x11, 0},
        {0x12, 0},
        {0x14, 0},
        {0x90, 0},
        {0x5B, 0},
        {0x5C, 0},
        {0x3A, 0},
        {0x40, 0},
        {0x5F, 0},
        {0x88, 0},
        {0xFF, 0},
        {0x100, 0},
        {0x1FFF, 0},
    };
    for (const TKeyCase& c : cases) {
        SCOPED_TRACE(c.VirtualKey);
        EXPECT_EQ(KeysymFromVirtualKey(c.VirtualKey), c.Keysym);
    }
}

struct TModifierCase {
    std::uint32_t Modifiers;
    std::uint16_t AltMask;
    std::uint16_t XMask;
};

TEST(WindowsKeyMap, MapsModifierFlagsToXMasks)
{
    // The Alt flag becomes whatever mask is passed as AltMask, so with XCB_MOD_MASK_3 Alt gives
    // MASK_3 rather than MASK_1; Control and Shift map to the X Control and Shift masks, and no
    // flags give mask 0 whatever AltMask is.
    const TModifierCase cases[] = {
        {0, XCB_MOD_MASK_1, 0},
        {HOTKEY_MOD_CONTROL, XCB_MOD_MASK_1, XCB_MOD_MASK_CONTROL},
        {HOTKEY_MOD_SHIFT | HOTKEY_MOD_ALT, XCB_MOD_MASK_1, XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_1},
        {7, XCB_MOD_MASK_1, XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1},
        // a server that carries Alt on another modifier
        {HOTKEY_MOD_ALT, XCB_MOD_MASK_3, XCB_MOD_MASK_3},
    };
    for (const TModifierCase& c : cases) {
        SCOPED_TRACE(c.Modifiers);
        EXPECT_EQ(XModifiersFromHotKey(c.Modifiers, c.AltMask), c.XMask);
    }
}

struct TLockCase {
    const char* Name;
    std::uint16_t Base;
    std::vector<std::uint16_t> Locks;
    std::vector<std::uint16_t> Expected;
};

TEST(WindowsKeyMap, GrabsEveryLockCombination)
{
    constexpr std::uint16_t C = XCB_MOD_MASK_CONTROL;
    constexpr std::uint16_t L = XCB_MOD_MASK_LOCK;
    constexpr std::uint16_t N = XCB_MOD_MASK_2; // Num Lock on most servers
    constexpr std::uint16_t S = XCB_MOD_MASK_5;
    // Each result is Base ORed with a subset of the distinct, nonzero lock masks not already in
    // Base, listed in binary counting order with the first lock as the lowest bit: three such
    // locks give 8 masks, two give 4. A zero mask, a repeated mask or one already set in Base adds
    // nothing, and with no locks the result is Base alone.
    const TLockCase cases[] = {
        {"caps and num lock", C, {L, N, 0}, {C, C | L, C | N, C | L | N}},
        {"scroll lock too",
         C,
         {L, N, S},
         {C, C | L, C | N, C | L | N, C | S, C | L | S, C | N | S, C | L | N | S}},
        {"no num lock mapped", C, {L, 0, 0}, {C, C | L}},
        {"same mask twice", C, {L, N, N}, {C, C | L, C | N, C | L | N}},
        {"lock bit already in the shortcut", C | N, {L, N}, {C | N, C | L | N}},
        {"no modifiers, no locks", 0, {}, {0}},
    };
    for (const TLockCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Comparing whole vectors also fixes the order of the variants and rules out duplicates.
        EXPECT_EQ(LockVariants(c.Base, c.Locks), c.Expected);
    }
}

} // namespace
