#pragma once

#include <string>
#include <vector>

#include "ports/FirewallRepair.h"

// A firewall repair with a chosen outcome (Result, with Error as its text) that records the
// program paths it was asked to repair for and counts the settings pages it opened.
class TFakeFirewallRepair final : public IFirewallRepair {
public:
    bool RepairFirewallRulesForHalovane(const std::string& AExePath, std::string& AError) override
    {
        RepairedPaths.push_back(AExePath);
        AError = Error;
        return Result;
    }
    bool OpenFirewallAllowedAppsPage() override
    {
        ++PagesOpened;
        return true;
    }

    bool Result = true;
    std::string Error;
    std::vector<std::string> RepairedPaths;
    int PagesOpened = 0;
};
