#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "ports/HotKey.h"

// The portal's name for a stored shortcut code: modifiers and the key's symbol name joined by
// "+", such as "CTRL+ALT+l" or "SHIFT+F12"; empty when the code names no key a shortcut can use.
std::string PortalTrigger(std::uint16_t Code);

// Choices made when the hot key is made.
struct TPortalHotKeyOptions {
    std::string BusAddress; // the portal's bus (empty: the session bus)
    // What the desktop shows for the shortcut in its own settings (in the user's language).
    std::string Description = "Switch the light off and on";
    // The outcome of a binding, which the desktop may decide later (it can ask the user):
    // hkrOk when bound, hkrRefused when the user or the desktop said no.
    std::function<void(THotKeyResult)> BindResult;
    // How long Register waits for the portal to say whether it offers global shortcuts.
    int ProbeTimeoutMs = 2000;
};

// The global hot key on a Wayland desktop through its GlobalShortcuts portal (KDE Plasma,
// recent GNOME): one session holding one shortcut. Register answers at once; the desktop binds
// later (maybe after asking the user) and reports through BindResult. Presses arrive as portal
// signals on the Qt event loop and wake EventHandle. Where the desktop has no such portal every
// Register is hkrUnsupported and UnsupportedReason says why. UI thread only.
class TPortalHotKey final : public IHotKeyBackend {
public:
    // Asks nothing yet: the first Register does.
    explicit TPortalHotKey(TPortalHotKeyOptions Options = {});
    TPortalHotKey(const TPortalHotKey&) = delete;
    TPortalHotKey& operator=(const TPortalHotKey&) = delete;
    // Closes the session, which gives the shortcut back.
    ~TPortalHotKey() override;

    // hkrOk when the desktop offers global shortcuts and the binding went out; hkrUnsupported
    // when it offers none or the code names no usable key.
    THotKeyResult Register(std::uint16_t Code) override;
    // Closes the session; presses not yet dispatched are dropped.
    void Unregister() override;
    // An event counter that becomes readable when presses wait.
    int EventHandle() const override;
    // The presses counted since the last call (0 when none).
    int DispatchEvents() override;

    // Asks the desktop once whether it offers global shortcuts (waiting at most ProbeTimeoutMs)
    // and keeps the answer; Register asks the same way.
    bool Probe();
    // True once the desktop was found to offer global shortcuts (false before the first
    // Register and where it offers none).
    bool Offered() const;
    // Why no shortcut can be bound here, in English (empty while nothing says so).
    const std::string& UnsupportedReason() const;

    struct TImpl;

private:
    std::unique_ptr<TImpl> FImpl;
};
