#pragma once

#include <cstdint>

// The system-wide hot key that switches the light off and on from anywhere.
//
// The shortcut is stored as one 16-bit code: a Windows virtual-key code in bits 0-12 and the
// modifier bits 0x2000 (Shift), 0x4000 (Ctrl) and 0x8000 (Alt). A backend owns one shortcut
// at a time. Presses never arrive on another thread: the UI watches EventHandle (a socket
// notifier) and calls DispatchEvents, which reports the presses read since the last call.

// The identifier under which the main window registers its one global hot key.
inline constexpr int HOTKEY_ID_TOGGLE = 1;

// The bits of the stored code: the key in bits 0-12, then Shift, Ctrl and Alt.
inline constexpr std::uint16_t HOTKEY_KEY_MASK = 0x1FFF;
inline constexpr std::uint16_t HOTKEY_SHIFT = 0x2000;
inline constexpr std::uint16_t HOTKEY_CTRL = 0x4000;
inline constexpr std::uint16_t HOTKEY_ALT = 0x8000;
inline constexpr std::uint16_t HOTKEY_MODIFIERS = HOTKEY_SHIFT | HOTKEY_CTRL | HOTKEY_ALT;

// Modifier flags of a registration, with the values the original registration passes.
inline constexpr std::uint32_t HOTKEY_MOD_ALT = 1;
inline constexpr std::uint32_t HOTKEY_MOD_CONTROL = 2;
inline constexpr std::uint32_t HOTKEY_MOD_SHIFT = 4;

// A stored code taken apart: the virtual-key code and the HOTKEY_MOD_* flags.
struct THotKeyCombo {
    std::uint16_t Key = 0;
    std::uint32_t Modifiers = 0;
};

// Splits a stored code into key (bits 0-12) and modifier flags (Shift, Ctrl, Alt bits). The
// one reading of the stored code: the settings dialog shows what the global hot key grabs.
constexpr THotKeyCombo SplitHotKey(std::uint16_t Code)
{
    THotKeyCombo c;
    c.Key = static_cast<std::uint16_t>(Code & HOTKEY_KEY_MASK);
    if ((Code & HOTKEY_SHIFT) != 0)
        c.Modifiers |= HOTKEY_MOD_SHIFT;
    if ((Code & HOTKEY_ALT) != 0)
        c.Modifiers |= HOTKEY_MOD_ALT;
    if ((Code & HOTKEY_CTRL) != 0)
        c.Modifiers |= HOTKEY_MOD_CONTROL;
    return c;
}

// The outcome of a registration.
enum class THotKeyResult : std::uint8_t {
    hkrOk = 0,          // the shortcut is ours until Unregister
    hkrRefused = 1,     // another program owns the combination
    hkrUnsupported = 2, // no such key here, or no hot-key service at all
};

class IHotKeyBackend {
public:
    virtual ~IHotKeyBackend() = default;

    // Makes Code (the stored 16-bit form) the one global shortcut, replacing any earlier one;
    // on any result other than hkrOk nothing stays registered.
    virtual THotKeyResult Register(std::uint16_t Code) = 0;
    // Gives the shortcut back; harmless when none is registered.
    virtual void Unregister() = 0;
    // The descriptor that becomes readable when events wait; -1 when there is none to watch.
    virtual int EventHandle() const = 0;
    // Reads the waiting events without blocking and returns how many presses of the shortcut
    // they held. Call it when EventHandle is readable and once after Register (events read
    // while registering wait in memory, where the descriptor does not show them).
    virtual int DispatchEvents() = 0;
};

// The global hot key where no hot-key service exists: every registration is unsupported.
class TNullHotKey final : public IHotKeyBackend {
public:
    THotKeyResult Register(std::uint16_t) override { return THotKeyResult::hkrUnsupported; }
    void Unregister() override {}
    int EventHandle() const override { return -1; }
    int DispatchEvents() override { return 0; }
};
