#pragma once

#include <cstdint>

#include "ports/HotKey.h"

// Maps the stored hot-key code (ports/HotKey.h) to and from Qt key values without any Qt
// header. Reading goes through SplitHotKey, the same reading the global hot key uses, so the
// settings dialog shows exactly the shortcut that gets grabbed.

// Qt's keyboard modifier bits (Qt::KeyboardModifier) as plain numbers.
inline constexpr int QT_MOD_SHIFT = 0x02000000;
inline constexpr int QT_MOD_CTRL = 0x04000000;
inline constexpr int QT_MOD_ALT = 0x08000000;
inline constexpr int QT_MOD_META = 0x10000000;
inline constexpr int QT_MOD_KEYPAD = 0x20000000;

// The Windows virtual-key code of a Qt key (Qt::Key as int); 0 when it has none. Keypad says
// the key came from the numeric keypad (digits and operators there have codes of their own).
std::uint8_t VirtualKeyFromQtKey(int QtKey, bool Keypad = false);

// The Qt key of a Windows virtual-key code; 0 when none. Keypad tells a keypad key.
int QtKeyFromVirtualKey(std::uint8_t VirtualKey, bool& Keypad);

// The stored code of a Qt key with Qt modifier bits; 0 when the key has no virtual-key code
// or the Meta key is held (the stored code cannot carry it).
std::uint16_t HotkeyFromQt(int QtKey, int QtModifiers);

// The Qt key and modifier bits of a stored code; false (both 0) when the code holds no key
// that Qt knows.
bool QtFromHotkey(std::uint16_t Code, int& QtKey, int& QtModifiers);

// True when the code holds a key and at least one of Shift, Ctrl and Alt: a bare key is
// never taken as a global hot key.
bool HotkeyIsAcceptable(std::uint16_t Code);
