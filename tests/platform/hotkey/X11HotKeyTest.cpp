#include <poll.h>
#include <sys/stat.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/x11/WindowsKeyMap.h"
#include "platform/x11/X11HotKey.h"
#include "support/XvfbServer.h"

namespace {

using namespace std::chrono_literals;

constexpr std::uint16_t CTRL_F1 = 0x4000 + 0x70;
constexpr xcb_keysym_t SYM_F1 = 0xFFBE;
constexpr xcb_keysym_t SYM_NUM_LOCK = 0xFF7F;
constexpr xcb_keysym_t SYM_PAUSE = 0xFF13;

// Another X client on the same server: grabs keys itself and sees their presses.
class TRivalClient {
public:
    explicit TRivalClient(const std::string& Display)
        : FConn(xcb_connect(Display.c_str(), nullptr)), FSyms(xcb_key_symbols_alloc(FConn.get()))
    {
        FRoot = xcb_setup_roots_iterator(xcb_get_setup(FConn.get())).data->root;
    }

    // Grabs the key of Sym with Mask; false when the server refuses.
    bool Grab(xcb_keysym_t Sym, std::uint16_t Mask)
    {
        const xcb_keycode_t kc = Keycode(Sym);
        std::unique_ptr<xcb_generic_error_t, decltype(&std::free)> err(
            xcb_request_check(FConn.get(),
                              xcb_grab_key_checked(FConn.get(), 0, FRoot, Mask, kc,
                                                   XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC)),
            &std::free);
        return !err;
    }

    void Ungrab(xcb_keysym_t Sym, std::uint16_t Mask)
    {
        xcb_ungrab_key(FConn.get(), Keycode(Sym), FRoot, Mask);
        xcb_flush(FConn.get());
    }

    // The modifier mask the server gives Num Lock.
    std::uint16_t NumLockMask()
    {
        const xcb_keycode_t nl = Keycode(SYM_NUM_LOCK);
        std::unique_ptr<xcb_get_modifier_mapping_reply_t, decltype(&std::free)> map(
            xcb_get_modifier_mapping_reply(FConn.get(), xcb_get_modifier_mapping(FConn.get()),
                                           nullptr),
            &std::free);
        const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(map.get());
        for (int mod = 0; mod < 8; ++mod)
            for (int i = 0; i < map->keycodes_per_modifier; ++i)
                if (codes[mod * map->keycodes_per_modifier + i] == nl)
                    return static_cast<std::uint16_t>(1u << mod);
        return 0;
    }

    // Waits up to two seconds for a press of the key of Sym (presses of other keys seen
    // meanwhile are kept for later calls).
    bool WaitForPress(xcb_keysym_t Sym)
    {
        const xcb_keycode_t kc = Keycode(Sym);
        const auto end = std::chrono::steady_clock::now() + 2s;
        for (;;) {
            while (xcb_generic_event_t* ev = xcb_poll_for_event(FConn.get())) {
                if ((ev->response_type & 0x7F) == XCB_KEY_PRESS)
                    FPressed.push_back(reinterpret_cast<xcb_key_press_event_t*>(ev)->detail);
                std::free(ev);
            }
            const auto hit = std::find(FPressed.begin(), FPressed.end(), kc);
            if (hit != FPressed.end()) {
                FPressed.erase(hit);
                return true;
            }
            if (std::chrono::steady_clock::now() >= end)
                return false;
            pollfd p{xcb_get_file_descriptor(FConn.get()), POLLIN, 0};
            poll(&p, 1, 50);
        }
    }

private:
    xcb_keycode_t Keycode(xcb_keysym_t Sym)
    {
        xcb_keycode_t* kcs = xcb_key_symbols_get_keycode(FSyms.get(), Sym);
        const xcb_keycode_t kc = kcs != nullptr ? kcs[0] : 0;
        std::free(kcs);
        return kc;
    }

    struct TConnDeleter {
        void operator()(xcb_connection_t* c) const noexcept { xcb_disconnect(c); }
    };
    struct TSymsDeleter {
        void operator()(xcb_key_symbols_t* s) const noexcept { xcb_key_symbols_free(s); }
    };
    std::unique_ptr<xcb_connection_t, TConnDeleter> FConn;
    std::unique_ptr<xcb_key_symbols_t, TSymsDeleter> FSyms;
    xcb_window_t FRoot = 0;
    std::vector<xcb_keycode_t> FPressed;
};

class X11HotKeyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FServer.emplace(TXvfbServer::Start(320, 240));
        FKey = TX11HotKey::Open(FServer->Display());
        ASSERT_NE(FKey, nullptr);
        FRival.emplace(Display());
        ASSERT_TRUE(FRival->Grab(SYM_PAUSE, XCB_MOD_MASK_ANY));
    }

    const std::string& Display() const { return FServer->Display(); }

    // Presses keys on the server as a user would (xdotool key syntax, one or more combos).
    void Press(const std::vector<std::string>& Keys)
    {
        std::vector<std::string> args{"xdotool", "key"};
        args.insert(args.end(), Keys.begin(), Keys.end());
        ASSERT_TRUE(RunOnDisplay(Display(), args)) << "xdotool failed";
    }

    // Presses Keys and returns the presses the backend reports for them, read as the UI does
    // (descriptor readable, then dispatch). Pause, which the other client holds, is pressed
    // after them: once that client has seen it, every event of ours has been sent.
    int PressesOf(std::vector<std::string> Keys)
    {
        Keys.push_back("Pause");
        Press(Keys);
        EXPECT_TRUE(FRival->WaitForPress(SYM_PAUSE));
        int presses = 0;
        for (;;) {
            pollfd p{FKey->EventHandle(), POLLIN, 0};
            if (poll(&p, 1, 100) <= 0)
                return presses + FKey->DispatchEvents();
            presses += FKey->DispatchEvents();
        }
    }

    // Every lock variant of Ctrl+F1 that a server with this Num Lock mask knows.
    static std::vector<std::uint16_t> CtrlF1Variants(std::uint16_t NumLock)
    {
        return LockVariants(XCB_MOD_MASK_CONTROL, {XCB_MOD_MASK_LOCK, NumLock});
    }

    std::optional<TXvfbServer> FServer;
    std::unique_ptr<TX11HotKey> FKey;
    std::optional<TRivalClient> FRival;
};

struct TPressCase {
    std::uint16_t Code;
    std::vector<std::string> Keys; // the shortcut's own press comes last
};

TEST_F(X11HotKeyTest, DeliversOnePressPerPressOfTheShortcutOnly)
{
    const TPressCase cases[] = {
        // other modifiers on the same key first: the grab takes the exact combination only
        {CTRL_F1, {"F1", "ctrl+shift+F1", "alt+F1", "ctrl+F1"}},
        {0xA000 + 0x41, {"a", "shift+a", "alt+a", "shift+alt+a"}}, // Shift+Alt+A
        {0x6000 + 0x25, {"ctrl+Left", "ctrl+shift+Left"}},         // Ctrl+Shift+Left
        {0x8000 + 0x2E, {"Delete", "alt+Delete"}},                 // Alt+Delete
        {0x4000 + 0xBC, {"ctrl+period", "ctrl+comma"}},            // Ctrl+, (punctuation)
    };
    for (const TPressCase& c : cases) {
        SCOPED_TRACE(c.Keys.back());
        ASSERT_EQ(FKey->Register(c.Code), THotKeyResult::hkrOk);
        EXPECT_EQ(PressesOf(c.Keys), 1);
    }
}

TEST_F(X11HotKeyTest, DeliversThePressWhateverLockKeysAreOn)
{
    const std::vector<std::string> lockSets[] = {
        {"Num_Lock"}, {"Caps_Lock"}, {"Num_Lock", "Caps_Lock"}};
    ASSERT_EQ(FKey->Register(CTRL_F1), THotKeyResult::hkrOk);
    for (const auto& locks : lockSets) {
        SCOPED_TRACE(locks.back() + " of " + std::to_string(locks.size()));
        Press(locks); // switched on
        EXPECT_EQ(PressesOf({"ctrl+F1"}), 1);
        Press(locks); // and off again
    }
}

TEST_F(X11HotKeyTest, RefusesAKeyAnotherClientHoldsAndKeepsNoGrab)
{
    ASSERT_TRUE(FRival->Grab(SYM_F1, XCB_MOD_MASK_CONTROL));

    EXPECT_EQ(FKey->Register(CTRL_F1), THotKeyResult::hkrRefused);

    // The lock variants that our side did grab before the refusal came have been given back.
    const std::uint16_t numLock = FRival->NumLockMask();
    ASSERT_NE(numLock, 0);
    for (const std::uint16_t mask : CtrlF1Variants(numLock)) {
        SCOPED_TRACE(mask);
        if (mask != XCB_MOD_MASK_CONTROL) {
            EXPECT_TRUE(FRival->Grab(SYM_F1, mask));
        }
    }
    // The other client's grab is untouched: the press goes to it, not to us.
    EXPECT_EQ(PressesOf({"ctrl+F1"}), 0);
    EXPECT_TRUE(FRival->WaitForPress(SYM_F1));
}

TEST_F(X11HotKeyTest, ReleasesEveryGrabWhenGivenUp)
{
    const std::pair<const char*, std::function<void()>> releases[] = {
        {"Unregister", [this] { FKey->Unregister(); }},
        {"Register of another key",
         [this] { ASSERT_EQ(FKey->Register(0x4000 + 0x71), THotKeyResult::hkrOk); }},
        {"destruction", [this] { FKey.reset(); }},
    };
    const std::vector<std::uint16_t> variants = CtrlF1Variants(FRival->NumLockMask());
    for (const auto& [name, release] : releases) {
        SCOPED_TRACE(name);
        ASSERT_EQ(FKey->Register(CTRL_F1), THotKeyResult::hkrOk);
        release();

        // Nothing of Ctrl+F1 stays ours: another client can take every variant of it.
        for (const std::uint16_t mask : variants) {
            SCOPED_TRACE(mask);
            EXPECT_TRUE(FRival->Grab(SYM_F1, mask));
            FRival->Ungrab(SYM_F1, mask);
        }
        if (!FKey) {
            FKey = TX11HotKey::Open(Display());
            continue;
        }
        // A press of the old shortcut delivers nothing.
        EXPECT_EQ(PressesOf({"ctrl+F1"}), 0);
        FKey->Unregister();
    }
}

TEST_F(X11HotKeyTest, ReportsKeysItCannotGrabAsUnsupported)
{
    const std::uint16_t codes[] = {0, 0x4000, 0x4000 + 0x14 /* Caps Lock */,
                                   0x4000 + 0x5B /* Win */, 0x4000 + 0x1FFF};
    for (const std::uint16_t code : codes) {
        SCOPED_TRACE(code);
        EXPECT_EQ(FKey->Register(code), THotKeyResult::hkrUnsupported);
    }
    // A failed registration leaves nothing registered, not even the shortcut before it.
    ASSERT_EQ(FKey->Register(CTRL_F1), THotKeyResult::hkrOk);
    EXPECT_EQ(FKey->Register(0), THotKeyResult::hkrUnsupported);
    EXPECT_TRUE(FRival->Grab(SYM_F1, XCB_MOD_MASK_CONTROL));
}

TEST(X11HotKeyOpen, GivesNothingWithoutAServer)
{
    std::string display;
    for (int n = 6100; display.empty(); ++n) {
        struct stat st {};
        if (lstat(("/tmp/.X11-unix/X" + std::to_string(n)).c_str(), &st) != 0)
            display = ":" + std::to_string(n);
    }
    EXPECT_EQ(TX11HotKey::Open(display), nullptr);
}

} // namespace
