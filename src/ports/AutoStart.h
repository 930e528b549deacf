#pragma once

#include <functional>
#include <memory>
#include <string>

// Starting the program with the user's session: one named entry that starts the program
// with its parameters at logon. The settings dialog drives it through its check box.
class IAutoStart {
public:
    virtual ~IAutoStart() = default;

    // Whether the entry exists now; also makes that the remembered state.
    virtual bool IsAutoRunEnabled() = 0;
    // Switches starting with the session on or off; writes or removes the entry on a change.
    virtual void SetStartWithSession(bool Value) = 0;
    // Sets the parameters passed at start; rewrites the entry when it is switched on.
    virtual void SetParameters(const std::string& Parameters) = 0;
    // Writes the entry (program path and parameters) when switched on, else removes it.
    virtual void UpdateEntry() = 0;
};

// Makes the manager for one entry name; the composition root supplies the real or the
// do-nothing one, so the dialog never names a concrete class.
using TAutoStartFactory = std::function<std::unique_ptr<IAutoStart>(const std::string& Name)>;

// Starting with the session where no autostart backend exists: never on, stores nothing.
class TNullAutoStart final : public IAutoStart {
public:
    bool IsAutoRunEnabled() override { return false; }
    void SetStartWithSession(bool) override {}
    void SetParameters(const std::string&) override {}
    void UpdateEntry() override {}
};
