#pragma once

#include <string>
#include <vector>

#include "ports/FirewallRepair.h"

// A firewall repair with a chosen outcome that records the program paths it was asked to
// repair for and counts the settings programs it opened.
class TFakeFirewallRepair final : public IFirewallRepair {
public:
    TFirewallResult RepairRules(const std::string& ProgramPath) override
    {
        RepairedPaths.push_back(ProgramPath);
        return Result;
    }
    bool OpenSettingsProgram() override
    {
        ++PagesOpened;
        return true;
    }

    TFirewallResult Result{TFirewallOutcome::foRepaired, {}};
    std::vector<std::string> RepairedPaths;
    int PagesOpened = 0;
};
