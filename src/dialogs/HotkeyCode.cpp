#include "dialogs/HotkeyCode.h"

namespace {

// One row of the key table. Rows marked OneWay only read Qt keys (shifted symbols of a US
// layout, the back-tab Qt reports for Shift+Tab); the way back takes the first row of a code.
struct TKeyRow {
    int QtKey;
    std::uint8_t VirtualKey;
    bool Keypad;
    bool OneWay;
};

constexpr int QT_NONPRINTING = 0x01000000;

constexpr TKeyRow Row(int QtKey, std::uint8_t Vk)
{
    return {QtKey, Vk, false, false};
}
constexpr TKeyRow KeypadRow(int QtKey, std::uint8_t Vk)
{
    return {QtKey, Vk, true, false};
}
constexpr TKeyRow OneWayRow(int QtKey, std::uint8_t Vk)
{
    return {QtKey, Vk, false, true};
}

// Keys outside the letter, digit and function-key runs (those are computed below).
constexpr TKeyRow KEY_TABLE[] = {
    Row(QT_NONPRINTING + 0x00, 0x1B),       // Escape
    Row(QT_NONPRINTING + 0x01, 0x09),       // Tab
    OneWayRow(QT_NONPRINTING + 0x02, 0x09), // Backtab
    Row(QT_NONPRINTING + 0x03, 0x08),       // Backspace
    Row(QT_NONPRINTING + 0x04, 0x0D),       // Return
    KeypadRow(QT_NONPRINTING + 0x05, 0x0D), // Enter (keypad)
    OneWayRow(QT_NONPRINTING + 0x05, 0x0D), // Enter without the keypad bit
    Row(QT_NONPRINTING + 0x06, 0x2D),       // Insert
    Row(QT_NONPRINTING + 0x07, 0x2E),       // Delete
    Row(QT_NONPRINTING + 0x08, 0x13),       // Pause
    Row(QT_NONPRINTING + 0x09, 0x2C),       // Print (snapshot)
    Row(QT_NONPRINTING + 0x0B, 0x0C),       // Clear
    Row(QT_NONPRINTING + 0x10, 0x24),       // Home
    Row(QT_NONPRINTING + 0x11, 0x23),       // End
    Row(QT_NONPRINTING + 0x12, 0x25),       // Left
    Row(QT_NONPRINTING + 0x13, 0x26),       // Up
    Row(QT_NONPRINTING + 0x14, 0x27),       // Right
    Row(QT_NONPRINTING + 0x15, 0x28),       // Down
    Row(QT_NONPRINTING + 0x16, 0x21),       // PageUp (prior)
    Row(QT_NONPRINTING + 0x17, 0x22),       // PageDown (next)
    Row(QT_NONPRINTING + 0x24, 0x14),       // CapsLock
    Row(QT_NONPRINTING + 0x25, 0x90),       // NumLock
    Row(QT_NONPRINTING + 0x26, 0x91),       // ScrollLock
    Row(QT_NONPRINTING + 0x55, 0x5D),       // Menu (applications key)
    Row(QT_NONPRINTING + 0x70, 0xAE),       // VolumeDown
    Row(QT_NONPRINTING + 0x71, 0xAD),       // VolumeMute
    Row(QT_NONPRINTING + 0x72, 0xAF),       // VolumeUp
    Row(QT_NONPRINTING + 0x80, 0xB3),       // MediaPlay -> play/pause
    Row(QT_NONPRINTING + 0x81, 0xB2),       // MediaStop
    Row(QT_NONPRINTING + 0x82, 0xB1),       // MediaPrevious
    Row(QT_NONPRINTING + 0x83, 0xB0),       // MediaNext
    OneWayRow(QT_NONPRINTING + 0x86, 0xB3), // MediaTogglePlayPause
    Row(0x20, 0x20),                        // Space
    Row(0x3B, 0xBA),                        // ;
    Row(0x3D, 0xBB),                        // =
    Row(0x2C, 0xBC),                        // ,
    Row(0x2D, 0xBD),                        // -
    Row(0x2E, 0xBE),                        // .
    Row(0x2F, 0xBF),                        // /
    Row(0x60, 0xC0),                        // `
    Row(0x5B, 0xDB),                        // [
    Row(0x5C, 0xDC),                        // backslash
    Row(0x5D, 0xDD),                        // ]
    Row(0x27, 0xDE),                        // '
    KeypadRow(0x2A, 0x6A),                  // keypad *
    KeypadRow(0x2B, 0x6B),                  // keypad +
    KeypadRow(0x2D, 0x6D),                  // keypad -
    KeypadRow(0x2E, 0x6E),                  // keypad .
    KeypadRow(0x2F, 0x6F),                  // keypad /
    OneWayRow(0x21, 0x31),                  // ! on the 1 key
    OneWayRow(0x40, 0x32),                  // @
    OneWayRow(0x23, 0x33),                  // #
    OneWayRow(0x24, 0x34),                  // $
    OneWayRow(0x25, 0x35),                  // %
    OneWayRow(0x5E, 0x36),                  // ^
    OneWayRow(0x26, 0x37),                  // &
    OneWayRow(0x2A, 0x38),                  // *
    OneWayRow(0x28, 0x39),                  // (
    OneWayRow(0x29, 0x30),                  // )
    OneWayRow(0x5F, 0xBD),                  // _
    OneWayRow(0x2B, 0xBB),                  // +
    OneWayRow(0x7B, 0xDB),                  // {
    OneWayRow(0x7D, 0xDD),                  // }
    OneWayRow(0x7C, 0xDC),                  // |
    OneWayRow(0x3A, 0xBA),                  // :
    OneWayRow(0x22, 0xDE),                  // "
    OneWayRow(0x3C, 0xBC),                  // <
    OneWayRow(0x3E, 0xBE),                  // >
    OneWayRow(0x3F, 0xBF),                  // ?
    OneWayRow(0x7E, 0xC0),                  // ~
    KeypadRow(QT_NONPRINTING + 0x06, 0x2D), // keypad Insert (num lock off)
    KeypadRow(QT_NONPRINTING + 0x07, 0x2E), // keypad Delete
    KeypadRow(QT_NONPRINTING + 0x10, 0x24), // keypad Home
    KeypadRow(QT_NONPRINTING + 0x11, 0x23), // keypad End
};

constexpr int QT_KEY_0 = 0x30;
constexpr int QT_KEY_A = 0x41;
constexpr int QT_KEY_F1 = QT_NONPRINTING + 0x30;
constexpr std::uint8_t VK_0 = 0x30;
constexpr std::uint8_t VK_A = 0x41;
constexpr std::uint8_t VK_NUMPAD0 = 0x60;
constexpr std::uint8_t VK_F1 = 0x70;
constexpr int FUNCTION_KEYS = 24;

} // namespace

std::uint8_t VirtualKeyFromQtKey(int QtKey, bool Keypad)
{
    if (QtKey >= QT_KEY_0 && QtKey <= QT_KEY_0 + 9)
        return static_cast<std::uint8_t>((Keypad ? VK_NUMPAD0 : VK_0) + (QtKey - QT_KEY_0));
    if (QtKey >= QT_KEY_A && QtKey < QT_KEY_A + 26)
        return static_cast<std::uint8_t>(VK_A + (QtKey - QT_KEY_A));
    if (QtKey >= QT_KEY_F1 && QtKey < QT_KEY_F1 + FUNCTION_KEYS)
        return static_cast<std::uint8_t>(VK_F1 + (QtKey - QT_KEY_F1));
    // A keypad row wins for keypad keys; otherwise (or when it has none) the plain row.
    for (const TKeyRow& R : KEY_TABLE)
        if (R.QtKey == QtKey && R.Keypad && Keypad)
            return R.VirtualKey;
    for (const TKeyRow& R : KEY_TABLE)
        if (R.QtKey == QtKey && !R.Keypad)
            return R.VirtualKey;
    return 0;
}

int QtKeyFromVirtualKey(std::uint8_t VirtualKey, bool& Keypad)
{
    Keypad = false;
    if (VirtualKey >= VK_0 && VirtualKey <= VK_0 + 9)
        return QT_KEY_0 + (VirtualKey - VK_0);
    if (VirtualKey >= VK_NUMPAD0 && VirtualKey <= VK_NUMPAD0 + 9) {
        Keypad = true;
        return QT_KEY_0 + (VirtualKey - VK_NUMPAD0);
    }
    if (VirtualKey >= VK_A && VirtualKey < VK_A + 26)
        return QT_KEY_A + (VirtualKey - VK_A);
    if (VirtualKey >= VK_F1 && VirtualKey < VK_F1 + FUNCTION_KEYS)
        return QT_KEY_F1 + (VirtualKey - VK_F1);
    for (const TKeyRow& R : KEY_TABLE)
        if (R.VirtualKey == VirtualKey && !R.OneWay) {
            Keypad = R.Keypad;
            return R.QtKey;
        }
    return 0;
}

std::uint16_t HotkeyFromQt(int QtKey, int QtModifiers)
{
    if (QtModifiers & QT_MOD_META)
        return 0;
    const std::uint8_t Vk = VirtualKeyFromQtKey(QtKey, (QtModifiers & QT_MOD_KEYPAD) != 0);
    if (Vk == 0)
        return 0;
    std::uint16_t Code = Vk;
    if (QtModifiers & QT_MOD_SHIFT)
        Code |= HOTKEY_SHIFT;
    if (QtModifiers & QT_MOD_CTRL)
        Code |= HOTKEY_CTRL;
    if (QtModifiers & QT_MOD_ALT)
        Code |= HOTKEY_ALT;
    return Code;
}

bool QtFromHotkey(std::uint16_t Code, int& QtKey, int& QtModifiers)
{
    const THotKeyCombo Combo = SplitHotKey(Code);
    bool Keypad = false;
    // A key above the virtual-key range is no key at all, for the grab as for the field.
    QtKey =
        Combo.Key <= 0xFF ? QtKeyFromVirtualKey(static_cast<std::uint8_t>(Combo.Key), Keypad) : 0;
    QtModifiers = 0;
    if (QtKey == 0)
        return false;
    if (Combo.Modifiers & HOTKEY_MOD_SHIFT)
        QtModifiers |= QT_MOD_SHIFT;
    if (Combo.Modifiers & HOTKEY_MOD_CONTROL)
        QtModifiers |= QT_MOD_CTRL;
    if (Combo.Modifiers & HOTKEY_MOD_ALT)
        QtModifiers |= QT_MOD_ALT;
    if (Keypad)
        QtModifiers |= QT_MOD_KEYPAD;
    return true;
}

bool HotkeyIsAcceptable(std::uint16_t Code)
{
    const THotKeyCombo Combo = SplitHotKey(Code);
    return Combo.Key != 0 && Combo.Modifiers != 0;
}
