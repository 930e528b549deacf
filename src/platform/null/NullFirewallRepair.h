#pragma once

#include "dialogs/ports/FirewallRepair.h"

#include <string>

// The error text of a repair on a system whose firewall this program cannot change.
inline constexpr const char* FIREWALL_ERROR_UNAVAILABLE = "firewall repair is not available";

// Firewall repair where no backend exists: repairs nothing and says so, opens nothing.
class TNullFirewallRepair final : public IFirewallRepair {
public:
    // Always false with FIREWALL_ERROR_UNAVAILABLE: nothing was repaired.
    bool RepairFirewallRulesForHalovane(const std::string& AExePath, std::string& AError) override;
    // Always false: there is no settings program to open.
    bool OpenFirewallAllowedAppsPage() override;
};
