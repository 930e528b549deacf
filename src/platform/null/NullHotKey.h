#pragma once

#include "ui/ports/HotKey.h"

// The global hot key where no hot-key service exists: every registration is unsupported.
class TNullHotKey final : public IHotKeyBackend {
public:
    // Always hkrUnsupported: there is nothing to grab a key from.
    THotKeyResult Register(std::uint16_t Code) override;
    // Does nothing.
    void Unregister() override;
    // -1: there is nothing to watch.
    int EventHandle() const override;
    // 0: no press ever arrives.
    int DispatchEvents() override;
};
