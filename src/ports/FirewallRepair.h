#pragma once

#include <string>

// Rule names under which the program's firewall rules are kept.
inline constexpr const char* FIREWALL_RULE_NAME_LEGACY = "Prismatek Halovane UDP";
inline constexpr const char* FIREWALL_RULE_NAME_IN = "Prismatek Halovane UDP In";
inline constexpr const char* FIREWALL_RULE_NAME_OUT = "Prismatek Halovane UDP Out";

// The error text of a repair whose administrator prompt the user dismissed; the caller
// compares with it to tell a cancel from a failure.
inline constexpr const char* FIREWALL_ERROR_CANCELLED = "用户取消了管理员授权";

// Repairs the firewall rules that let the controllers' UDP traffic through, and opens the
// system's firewall settings. Nothing is shown here: results come back as boolean + text.
class IFirewallRepair {
public:
    virtual ~IFirewallRepair() = default;

    // Replaces the program's rules with fresh allow rules; AError says why on false.
    virtual bool RepairFirewallRulesForHalovane(const std::string& AExePath,
                                                std::string& AError) = 0;
    // Opens the system's firewall settings so the user can allow the program by hand.
    virtual bool OpenFirewallAllowedAppsPage() = 0;
};

// Firewall repair where no backend exists: repairs nothing and says so, opens nothing.
class TNullFirewallRepair final : public IFirewallRepair {
public:
    bool RepairFirewallRulesForHalovane(const std::string&, std::string& AError) override
    {
        AError = "firewall repair is not available";
        return false;
    }
    bool OpenFirewallAllowedAppsPage() override { return false; }
};
