#include "platform/x11/X11HotKey.h"

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

#include "platform/x11/WindowsKeyMap.h"

namespace {

struct TConnectionDeleter {
    void operator()(xcb_connection_t* c) const noexcept { xcb_disconnect(c); }
};
using TConnection = std::unique_ptr<xcb_connection_t, TConnectionDeleter>;

struct TKeySymbolsDeleter {
    void operator()(xcb_key_symbols_t* s) const noexcept { xcb_key_symbols_free(s); }
};
using TKeySymbols = std::unique_ptr<xcb_key_symbols_t, TKeySymbolsDeleter>;

// xcb hands out replies, errors and events allocated with malloc.
struct TFreeDeleter {
    void operator()(void* p) const noexcept { std::free(p); }
};
template <class T> using TReply = std::unique_ptr<T, TFreeDeleter>;

constexpr xcb_keysym_t XK_NUM_LOCK = 0xFF7F;
constexpr xcb_keysym_t XK_SCROLL_LOCK = 0xFF14;
constexpr xcb_keysym_t XK_ALT_L = 0xFFE9;
constexpr xcb_keysym_t XK_ALT_R = 0xFFEA;
constexpr std::uint8_t X_ERROR_BAD_ACCESS = 10;
constexpr int KEYSYM_COLUMNS = 4; // the two groups of two levels the core protocol knows

// The keys that carry Sym. Keys that carry it unshifted win (so that Shift+comma, which may
// read '<', does not steal the key of '<'); else the shifted level (keypad digits live
// there); else any level of any group.
std::vector<xcb_keycode_t> KeycodesFor(const xcb_setup_t* Setup, xcb_key_symbols_t* Syms,
                                       xcb_keysym_t Sym)
{
    std::vector<xcb_keycode_t> out;
    for (int col = 0; col < 2 && out.empty(); ++col)
        for (int kc = Setup->min_keycode; kc <= Setup->max_keycode; ++kc)
            if (xcb_key_symbols_get_keysym(Syms, static_cast<xcb_keycode_t>(kc), col) == Sym)
                out.push_back(static_cast<xcb_keycode_t>(kc));
    if (out.empty()) {
        TReply<xcb_keycode_t> any(xcb_key_symbols_get_keycode(Syms, Sym));
        for (const xcb_keycode_t* k = any.get(); k != nullptr && *k != XCB_NO_SYMBOL; ++k)
            out.push_back(*k);
    }
    return out;
}

// The modifier masks the server binds to the lock keys and to Alt.
struct TModifierMasks {
    std::uint16_t NumLock = 0;
    std::uint16_t ScrollLock = 0;
    std::uint16_t Alt = X_MASK_MOD1;
};

TModifierMasks ReadModifierMasks(xcb_connection_t* Conn, xcb_key_symbols_t* Syms)
{
    TModifierMasks masks;
    TReply<xcb_get_modifier_mapping_reply_t> map(
        xcb_get_modifier_mapping_reply(Conn, xcb_get_modifier_mapping(Conn), nullptr));
    if (!map)
        return masks;
    const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(map.get());
    const int perModifier = map->keycodes_per_modifier;
    bool altFound = false;
    for (int mod = 0; mod < 8; ++mod) {
        const auto bit = static_cast<std::uint16_t>(1u << mod);
        for (int i = 0; i < perModifier; ++i) {
            const xcb_keycode_t kc = codes[mod * perModifier + i];
            if (kc == 0)
                continue;
            for (int col = 0; col < KEYSYM_COLUMNS; ++col) {
                const xcb_keysym_t sym = xcb_key_symbols_get_keysym(Syms, kc, col);
                if (sym == XK_NUM_LOCK)
                    masks.NumLock |= bit;
                else if (sym == XK_SCROLL_LOCK)
                    masks.ScrollLock |= bit;
                else if ((sym == XK_ALT_L || sym == XK_ALT_R) && !altFound && mod >= 3) {
                    masks.Alt = bit;
                    altFound = true;
                }
            }
        }
    }
    return masks;
}

} // namespace

struct TX11HotKey::TImpl {
    TConnection Conn;
    xcb_window_t Root = XCB_NONE;
    // What is grabbed now: each key in each mask; empty when nothing is registered.
    std::vector<xcb_keycode_t> Keycodes;
    std::vector<std::uint16_t> Masks;
    std::uint16_t Base = 0;     // the shortcut's own modifiers
    std::uint16_t LockBits = 0; // the lock modifiers a press may carry besides

    // Releases every grab and waits until the server has done so, so that the key is free
    // for other clients once this returns.
    void Ungrab() noexcept
    {
        if (!Keycodes.empty()) {
            for (const xcb_keycode_t kc : Keycodes)
                for (const std::uint16_t m : Masks)
                    xcb_ungrab_key(Conn.get(), kc, Root, m);
            TReply<xcb_get_input_focus_reply_t> sync(
                xcb_get_input_focus_reply(Conn.get(), xcb_get_input_focus(Conn.get()), nullptr));
        }
        Keycodes.clear();
        Masks.clear();
        Base = 0;
        LockBits = 0;
    }
};

std::unique_ptr<TX11HotKey> TX11HotKey::Open(const std::string& DisplayName)
{
    int screenNumber = 0;
    TConnection conn(
        xcb_connect(DisplayName.empty() ? nullptr : DisplayName.c_str(), &screenNumber));
    if (xcb_connection_has_error(conn.get()) != 0)
        return nullptr;
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(conn.get()));
    for (int i = 0; i < screenNumber && it.rem > 0; ++i)
        xcb_screen_next(&it);
    if (it.rem == 0)
        return nullptr;
    auto impl = std::make_unique<TImpl>();
    impl->Root = it.data->root;
    impl->Conn = std::move(conn);
    return std::unique_ptr<TX11HotKey>(new TX11HotKey(std::move(impl)));
}

TX11HotKey::TX11HotKey(std::unique_ptr<TImpl> Impl) noexcept : FImpl(std::move(Impl)) {}
TX11HotKey::TX11HotKey(TX11HotKey&&) noexcept = default;

TX11HotKey& TX11HotKey::operator=(TX11HotKey&& Other) noexcept
{
    if (this != &Other) {
        if (FImpl)
            FImpl->Ungrab();
        FImpl = std::move(Other.FImpl);
    }
    return *this;
}

TX11HotKey::~TX11HotKey()
{
    if (FImpl)
        FImpl->Ungrab();
}

THotKeyResult TX11HotKey::Register(std::uint16_t Code)
{
    if (!FImpl)
        return THotKeyResult::hkrUnsupported; // moved from
    Unregister();
    xcb_connection_t* conn = FImpl->Conn.get();
    if (xcb_connection_has_error(conn) != 0)
        return THotKeyResult::hkrUnsupported;
    const THotKeyCombo combo = SplitHotKey(Code);
    const std::uint32_t sym = KeysymFromVirtualKey(combo.Key);
    if (sym == 0)
        return THotKeyResult::hkrUnsupported;

    // Read afresh each time: the keyboard may have been remapped since the last call.
    TKeySymbols syms(xcb_key_symbols_alloc(conn));
    if (!syms)
        return THotKeyResult::hkrUnsupported;
    std::vector<xcb_keycode_t> keycodes = KeycodesFor(xcb_get_setup(conn), syms.get(), sym);
    if (keycodes.empty())
        return THotKeyResult::hkrUnsupported;
    const TModifierMasks mods = ReadModifierMasks(conn, syms.get());
    const std::uint16_t base = XModifiersFromHotKey(combo.Modifiers, mods.Alt);
    std::vector<std::uint16_t> masks =
        LockVariants(base, {X_MASK_LOCK, mods.NumLock, mods.ScrollLock});

    // Send every grab before checking any, so that one round trip answers them all.
    std::vector<xcb_void_cookie_t> cookies;
    for (const xcb_keycode_t kc : keycodes)
        for (const std::uint16_t m : masks)
            cookies.push_back(xcb_grab_key_checked(conn, 0, FImpl->Root, m, kc, XCB_GRAB_MODE_ASYNC,
                                                   XCB_GRAB_MODE_ASYNC));
    THotKeyResult result = THotKeyResult::hkrOk;
    for (const xcb_void_cookie_t c : cookies) {
        TReply<xcb_generic_error_t> err(xcb_request_check(conn, c));
        if (err && result == THotKeyResult::hkrOk)
            result = err->error_code == X_ERROR_BAD_ACCESS ? THotKeyResult::hkrRefused
                                                           : THotKeyResult::hkrUnsupported;
    }
    if (xcb_connection_has_error(conn) != 0)
        result = THotKeyResult::hkrUnsupported;

    FImpl->Keycodes = std::move(keycodes);
    FImpl->Masks = std::move(masks);
    FImpl->Base = base;
    FImpl->LockBits =
        static_cast<std::uint16_t>((X_MASK_LOCK | mods.NumLock | mods.ScrollLock) & ~base);
    if (result != THotKeyResult::hkrOk)
        FImpl->Ungrab(); // only our own grabs go; the other client's stay untouched
    return result;
}

void TX11HotKey::Unregister()
{
    if (FImpl)
        FImpl->Ungrab();
}

int TX11HotKey::EventHandle() const
{
    return FImpl ? xcb_get_file_descriptor(FImpl->Conn.get()) : -1;
}

int TX11HotKey::DispatchEvents()
{
    int presses = 0;
    if (!FImpl)
        return presses;
    while (TReply<xcb_generic_event_t> ev{xcb_poll_for_event(FImpl->Conn.get())}) {
        if ((ev->response_type & 0x7F) != XCB_KEY_PRESS)
            continue;
        const auto* press = reinterpret_cast<const xcb_key_press_event_t*>(ev.get());
        const auto& kcs = FImpl->Keycodes;
        const auto mods = static_cast<std::uint16_t>(press->state & 0xFF & ~FImpl->LockBits);
        if (std::find(kcs.begin(), kcs.end(), press->detail) != kcs.end() && mods == FImpl->Base)
            ++presses;
    }
    return presses;
}
