#pragma once

#include <memory>
#include <string>

#include "ports/HotKey.h"

// The global hot key on an X server: passive key grabs on the root window over an xcb
// connection of its own, one grab per combination of the lock modifiers (Caps Lock, Num Lock,
// Scroll Lock) so the shortcut works whichever of them are on. Move-only; UI thread only.
class TX11HotKey final : public IHotKeyBackend {
public:
    // Connects to DisplayName (empty: $DISPLAY); nullptr when no X display is reachable there.
    static std::unique_ptr<TX11HotKey> Open(const std::string& DisplayName = {});

    TX11HotKey(TX11HotKey&&) noexcept;
    TX11HotKey& operator=(TX11HotKey&&) noexcept;
    TX11HotKey(const TX11HotKey&) = delete;
    TX11HotKey& operator=(const TX11HotKey&) = delete;
    // Gives the grabs back and closes the connection.
    ~TX11HotKey() override;

    // Grabs every key that carries the code's key symbol, in every lock variant. hkrRefused
    // when the server refuses any grab (another client holds the combination); the grabs
    // already made are then given back. hkrUnsupported when no key of this keyboard carries
    // the symbol, the code names no mappable key, or the connection is gone.
    THotKeyResult Register(std::uint16_t Code) override;
    // Releases every grab this object holds; the key is free for others once it returns.
    void Unregister() override;
    // The connection's socket.
    int EventHandle() const override;
    // Counts the key presses of the shortcut among the waiting events.
    int DispatchEvents() override;

private:
    struct TImpl;
    explicit TX11HotKey(std::unique_ptr<TImpl> Impl) noexcept;
    std::unique_ptr<TImpl> FImpl;
};
