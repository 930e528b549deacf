/*
 * Checks how Qt key events convert to a 16-bit hot-key code and back, and then checks the edit
 * field built on these conversions. The code holds a Windows virtual-key code in its low bits,
 * with Ctrl, Alt and Shift as the bits 0x4000, 0x8000 and 0x2000. VirtualKeyFromQtKey maps a
 * single Qt key, HotkeyFromQt adds the modifiers, QtFromHotkey reverses the pair and SplitHotKey
 * separates key from modifiers. The sweeps require every code the field can display to convert
 * back to exactly itself. THotkeyEdit is driven with simulated key clicks and must only take a key
 * pressed together with a modifier.
 */
#include <QKeySequence>
#include <QTest>
#include <gtest/gtest.h>

#include "dialogs/HotkeyCode.h"
#include "dialogs/HotkeyEdit.h"

namespace {

// Turns Qt's modifier flags into the plain int that the conversion functions take.
int Mods(Qt::KeyboardModifiers M)
{
    return static_cast<int>(M.toInt());
}

} // namespace

// Every row names the Qt key by its enumerator, so a wrong number in the table shows here.
TEST(HotkeyCode, QtKeysMapToWindowsKeyCodes)
{
    struct TCase {
        Qt::Key Key;
        int VirtualKey;
    };
    // Shifted symbols give the code of the key they sit on (! as 1, ) as 0, ? as /), Backtab gives
    // Tab, and play/pause shares the play code. Keys with no Windows code, bare modifiers
    // included, give 0.
    const TCase Cases[] = {
        {Qt::Key_A, 0x41},
        {Qt::Key_Z, 0x5A},
        {Qt::Key_0, 0x30},
        {Qt::Key_9, 0x39},
        {Qt::Key_F1, 0x70},
        {Qt::Key_F12, 0x7B},
        {Qt::Key_F24, 0x87},
        {Qt::Key_Escape, 0x1B},
        {Qt::Key_Tab, 0x09},
        {Qt::Key_Backtab, 0x09},
        {Qt::Key_Backspace, 0x08},
        {Qt::Key_Return, 0x0D},
        {Qt::Key_Enter, 0x0D},
        {Qt::Key_Insert, 0x2D},
        {Qt::Key_Delete, 0x2E},
        {Qt::Key_Pause, 0x13},
        {Qt::Key_Print, 0x2C},
        {Qt::Key_Clear, 0x0C},
        {Qt::Key_Home, 0x24},
        {Qt::Key_End, 0x23},
        {Qt::Key_Left, 0x25},
        {Qt::Key_Up, 0x26},
        {Qt::Key_Right, 0x27},
        {Qt::Key_Down, 0x28},
        {Qt::Key_PageUp, 0x21},
        {Qt::Key_PageDown, 0x22},
        {Qt::Key_CapsLock, 0x14},
        {Qt::Key_NumLock, 0x90},
        {Qt::Key_ScrollLock, 0x91},
        {Qt::Key_Menu, 0x5D},
        {Qt::Key_VolumeDown, 0xAE},
        {Qt::Key_VolumeMute, 0xAD},
        {Qt::Key_VolumeUp, 0xAF},
        {Qt::Key_MediaPlay, 0xB3},
        {Qt::Key_MediaStop, 0xB2},
        {Qt::Key_MediaPrevious, 0xB1},
        {Qt::Key_MediaNext, 0xB0},
        {Qt::Key_MediaTogglePlayPause, 0xB3},
        {Qt::Key_Space, 0x20},
        {Qt::Key_Semicolon, 0xBA},
        {Qt::Key_Equal, 0xBB},
        {Qt::Key_Comma, 0xBC},
        {Qt::Key_Minus, 0xBD},
        {Qt::Key_Period, 0xBE},
        {Qt::Key_Slash, 0xBF},
        {Qt::Key_QuoteLeft, 0xC0},
        {Qt::Key_BracketLeft, 0xDB},
        {Qt::Key_Backslash, 0xDC},
        {Qt::Key_BracketRight, 0xDD},
        {Qt::Key_Apostrophe, 0xDE},
        {Qt::Key_Exclam, 0x31},
        {Qt::Key_ParenRight, 0x30},
        {Qt::Key_Question, 0xBF},
        {Qt::Key_Shift, 0},
        {Qt::Key_Launch0, 0},
        {Qt::Key_unknown, 0},
    };
    for (const TCase& C : Cases)
        EXPECT_EQ(VirtualKeyFromQtKey(static_cast<int>(C.Key)), C.VirtualKey)
            << QKeySequence(C.Key).toString().toStdString();

    // With the keypad flag set, digits and operators move to the numeric-pad codes, 0 giving 0x60
    // and 9 giving 0x69, while Enter and the arrow keys keep their usual codes.
    const TCase Keypad[] = {{Qt::Key_0, 0x60},     {Qt::Key_9, 0x69},     {Qt::Key_Asterisk, 0x6A},
                            {Qt::Key_Plus, 0x6B},  {Qt::Key_Minus, 0x6D}, {Qt::Key_Period, 0x6E},
                            {Qt::Key_Slash, 0x6F}, {Qt::Key_Enter, 0x0D}, {Qt::Key_Left, 0x25}};
    for (const TCase& C : Keypad)
        EXPECT_EQ(VirtualKeyFromQtKey(static_cast<int>(C.Key), true), C.VirtualKey)
            << "keypad " << QKeySequence(C.Key).toString().toStdString();
}

TEST(HotkeyCode, ModifierBitsMatchQtsAndTheStoredLayout)
{
    // The QT_MOD_ constants must equal Qt's own modifier bits, because the functions read raw Qt
    // modifier ints.
    EXPECT_EQ(QT_MOD_SHIFT, Mods(Qt::ShiftModifier));
    EXPECT_EQ(QT_MOD_CTRL, Mods(Qt::ControlModifier));
    EXPECT_EQ(QT_MOD_ALT, Mods(Qt::AltModifier));
    EXPECT_EQ(QT_MOD_META, Mods(Qt::MetaModifier));
    EXPECT_EQ(QT_MOD_KEYPAD, Mods(Qt::KeypadModifier));

    struct TCase {
        Qt::Key Key;
        Qt::KeyboardModifiers Modifiers;
        std::uint16_t Code;
    };
    // Ctrl adds 0x4000, Alt 0x8000 and Shift 0x2000 to the key code. For example,
    // Ctrl+Alt+Shift+Left is 0x4000+0x8000+0x2000+0x25 = 0xE025, and keypad 0 with Ctrl is 0x4060.
    // Meta has no bit, so any Meta combination and any key without a code give 0.
    const TCase Cases[] = {
        {Qt::Key_A, Qt::ControlModifier, 0x4041},
        {Qt::Key_F5, Qt::AltModifier, 0x8074},
        {Qt::Key_0, Qt::ShiftModifier | Qt::ControlModifier, 0x6030},
        {Qt::Key_0, Qt::ControlModifier | Qt::KeypadModifier, 0x4060},
        {Qt::Key_Left, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier, 0xE025},
        {Qt::Key_L, Qt::NoModifier, 0x004C}, // readable, but not acceptable as a hot key
        {Qt::Key_A, Qt::ControlModifier | Qt::MetaModifier, 0}, // Meta cannot be stored
        {Qt::Key_Launch0, Qt::ControlModifier, 0},
    };
    for (const TCase& C : Cases)
        EXPECT_EQ(HotkeyFromQt(static_cast<int>(C.Key), Mods(C.Modifiers)), C.Code)
            << std::hex << C.Code;
    // An acceptable code needs both a modifier and a key: 0x004C lacks the modifier and 0x8000
    // lacks the key.
    EXPECT_TRUE(HotkeyIsAcceptable(0x4041));
    EXPECT_FALSE(HotkeyIsAcceptable(0x004C));
    EXPECT_FALSE(HotkeyIsAcceptable(0x8000)) << "a modifier without a key";
}

TEST(HotkeyCode, EveryCodeWithAQtKeyReadsBackTheSame)
{
    int Known = 0;
    // Tries every one-byte key under Ctrl and under Alt+Shift. Codes that QtFromHotkey cannot
    // express are skipped, and every other one must convert back unchanged.
    for (int Vk = 1; Vk < 256; ++Vk) {
        for (const std::uint16_t Mod : {HOTKEY_CTRL, std::uint16_t(HOTKEY_ALT | HOTKEY_SHIFT)}) {
            const auto Code = static_cast<std::uint16_t>(Vk | Mod);
            int Key = 0;
            int Modifiers = 0;
            if (!QtFromHotkey(Code, Key, Modifiers))
                continue;
            ++Known;
            EXPECT_EQ(HotkeyFromQt(Key, Modifiers), Code) << std::hex << Code;
        }
    }
    // More than 200 hits ensures the loop cannot pass by skipping nearly every code.
    EXPECT_GT(Known, 2 * 100);
    // The outputs start at 1 to show that a failed conversion resets both of them to 0.
    int Key = 1;
    int Modifiers = 1;
    EXPECT_FALSE(QtFromHotkey(0x8000, Key, Modifiers));
    EXPECT_EQ(Key, 0);
    EXPECT_EQ(Modifiers, 0);
}

// The stored key spans bits 0-12, and the global hot key grabs exactly that key. A code with
// bits 8-12 set holds no key the grab finds, so the field must not show one either (it used to
// read the low byte only and show Ctrl+A for 0x4141, which then never worked as a hot key).
TEST(HotkeyCode, FieldShowsOnlyWhatTheGlobalHotKeyGrabs)
{
    // Each of these codes has a bit between 8 and 12 set, such as 0x100 in 0x4141, so its key part
    // is larger than one byte and QtFromHotkey must refuse it.
    for (const std::uint16_t Code : {0x4141, 0x5041, 0x8170, 0x1F30}) {
        int Key = 1;
        int Modifiers = 1;
        EXPECT_FALSE(QtFromHotkey(Code, Key, Modifiers)) << std::hex << Code;
        EXPECT_GT(SplitHotKey(Code).Key, 0xFF) << std::hex << Code;
    }
    // Over every stored code: whatever the field shows is the stored code itself.
    int Shown = 0;
    // Covers all 65536 codes; ASSERT stops at the first mismatch instead of reporting thousands.
    for (int Code = 0; Code <= 0xFFFF; ++Code) {
        int Key = 0;
        int Modifiers = 0;
        if (!QtFromHotkey(static_cast<std::uint16_t>(Code), Key, Modifiers))
            continue;
        ++Shown;
        ASSERT_EQ(HotkeyFromQt(Key, Modifiers), Code) << std::hex << Code;
    }
    // More than 800 displayable codes ensures the sweep cannot pass by refusing everything.
    EXPECT_GT(Shown, 8 * 100);
}

TEST(HotkeyEdit, TakesKeysWithAModifierAndRefusesBareKeys)
{
    THotkeyEdit Edit;
    Edit.SetHotkey(0x4041);
    EXPECT_EQ(Edit.keySequence(), QKeySequence(Qt::CTRL | Qt::Key_A));

    // A click with Alt replaces both the stored code and the displayed sequence: F5 is 0x74, so
    // Alt+F5 is 0x8074.
    QTest::keyClick(&Edit, Qt::Key_F5, Qt::AltModifier);
    EXPECT_EQ(Edit.Hotkey(), 0x8074);
    EXPECT_EQ(Edit.keySequence(), QKeySequence(Qt::ALT | Qt::Key_F5));

    QTest::keyClick(&Edit, Qt::Key_B);
    EXPECT_EQ(Edit.Hotkey(), 0x8074) << "a bare key is not accepted";
    EXPECT_EQ(Edit.keySequence(), QKeySequence(Qt::ALT | Qt::Key_F5));

    QTest::keyClick(&Edit, Qt::Key_Control, Qt::ControlModifier);
    EXPECT_EQ(Edit.Hotkey(), 0x8074) << "a modifier on its own is no key";

    // Ctrl+Shift+K gives 0x4000+0x2000+0x4B = 0x604B.
    QTest::keyClick(&Edit, Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Edit.Hotkey(), 0x604B) << "the newest key replaces the old one";
    EXPECT_EQ(Edit.keySequence(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_K));

    Edit.clear(); // the field's clear button
    EXPECT_EQ(Edit.Hotkey(), 0);

    Edit.SetHotkey(0x8000); // a modifier alone, as older settings may hold
    EXPECT_TRUE(Edit.keySequence().isEmpty());
    EXPECT_EQ(Edit.Hotkey(), 0x8000) << "kept unchanged until the user types a key";
}
