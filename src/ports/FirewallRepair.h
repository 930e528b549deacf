#pragma once

#include <cstdint>
#include <string>

// Rule names under which the program's firewall rules are kept.
inline constexpr const char* FIREWALL_RULE_NAME_LEGACY = "Prismatek Halovane UDP";
inline constexpr const char* FIREWALL_RULE_NAME_IN = "Prismatek Halovane UDP In";
inline constexpr const char* FIREWALL_RULE_NAME_OUT = "Prismatek Halovane UDP Out";

// How a firewall repair ended.
enum class TFirewallOutcome : std::uint8_t {
    foRepaired = 0,        // the allow rules are in place
    foNothingToRepair = 1, // no firewall is active: nothing filters the replies
    foCancelled = 2,       // the user dismissed an administrator prompt
    foFailed = 3,          // a step failed; the result's Error says why
};

// The outcome of a repair with the failure's text (empty unless foFailed).
struct TFirewallResult {
    TFirewallOutcome Outcome = TFirewallOutcome::foFailed;
    std::string Error;
};

// Repairs the firewall rules that let the controllers' UDP traffic through, and opens the
// system's firewall settings. Nothing is shown here: the caller shows the outcome.
class IFirewallRepair {
public:
    virtual ~IFirewallRepair() = default;

    // Replaces the program's rules for ProgramPath (blank: the running program) with fresh
    // allow rules.
    virtual TFirewallResult RepairRules(const std::string& ProgramPath) = 0;
    // Starts the firewall's settings program so the user can allow the program by hand; false
    // when none could start.
    virtual bool OpenSettingsProgram() = 0;
};

// Firewall repair where no backend exists: repairs nothing and says so, opens nothing.
class TNullFirewallRepair final : public IFirewallRepair {
public:
    TFirewallResult RepairRules(const std::string&) override
    {
        return {TFirewallOutcome::foFailed, "firewall repair is not available"};
    }
    bool OpenSettingsProgram() override { return false; }
};
