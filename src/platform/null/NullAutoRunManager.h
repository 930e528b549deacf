#pragma once

#include "dialogs/ports/AutoRun.h"

#include <string>

// Starting with the session where no autostart backend exists: never on, stores nothing.
class TNullAutoRunManager final : public IAutoRunManager {
public:
    // Always false: there is no entry to find.
    bool IsAutoRunEnabled() override;
    // Ignored: there is nowhere to store the choice.
    void SetStartWithWindows(bool AValue) override;
    // Ignored.
    void SetParameters(const std::string& AParameters) override;
    // Does nothing.
    void UpdateRegistry() override;
};
