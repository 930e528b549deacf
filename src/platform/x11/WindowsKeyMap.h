#pragma once

#include <cstdint>
#include <vector>

// Translation of the stored hot key (Windows virtual-key code and modifier flags) into what
// an X server grabs: a key symbol and modifier masks. Plain C++, no X header.

// Core X modifier masks.
inline constexpr std::uint16_t X_MASK_SHIFT = 0x0001;
inline constexpr std::uint16_t X_MASK_LOCK = 0x0002;
inline constexpr std::uint16_t X_MASK_CONTROL = 0x0004;
inline constexpr std::uint16_t X_MASK_MOD1 = 0x0008;

// The X key symbol of a Windows virtual-key code (US layout meaning for the punctuation
// keys); 0 when the key has none or cannot serve as a hot key (Caps Lock, Num Lock, Win).
std::uint32_t KeysymFromVirtualKey(std::uint16_t VirtualKey);

// The X modifier mask of HOTKEY_MOD_* flags; AltMask is the mask that carries Alt on the
// server (Mod1 on nearly every one).
std::uint16_t XModifiersFromHotKey(std::uint32_t Modifiers, std::uint16_t AltMask = X_MASK_MOD1);

// Every modifier mask to grab so that the shortcut fires whatever lock keys are on: Base
// combined with each subset of the lock masks, ascending. Zero lock masks (a lock key the
// server does not map) and bits already in Base add nothing.
std::vector<std::uint16_t> LockVariants(std::uint16_t Base,
                                        const std::vector<std::uint16_t>& LockMasks);
