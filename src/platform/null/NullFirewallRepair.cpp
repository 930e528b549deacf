/*
 * Firewall repair that always fails with FIREWALL_ERROR_UNAVAILABLE in AError and never opens a
 * settings page.
 */
#include "platform/null/NullFirewallRepair.h"

bool TNullFirewallRepair::RepairFirewallRulesForHalovane(const std::string& /*AExePath*/,
                                                         std::string& AError)
{
    AError = FIREWALL_ERROR_UNAVAILABLE;
    return false;
}

bool TNullFirewallRepair::OpenFirewallAllowedAppsPage()
{
    return false;
}
