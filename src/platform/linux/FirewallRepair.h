#pragma once

#include "platform/linux/ProcessRunner.h"
#include "ports/FirewallRepair.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// The text of a repair given a program path where no program file is.
inline constexpr const char* FIREWALL_ERROR_BAD_PATH = "Halovane.exe 路径无效";

// ufw's own settings file, whose ENABLED line says whether ufw is switched on.
inline constexpr const char* UFW_CONFIG_FILE = "/etc/ufw/ufw.conf";

// The firewall front ends the repair knows.
enum class TFirewallKind : std::uint8_t {
    fkNone = 0,      // none active: nothing to repair
    fkFirewalld = 1, // firewalld, changed with firewall-cmd
    fkUfw = 2,       // ufw, changed with ufw
};

// Lets the controllers' UDP replies through the active firewall to the ports the program
// listens on (10081 and the binding wizard's 10082..11081; with ufw only from source port
// 10080, which also covers answers to broadcast discovery), with the system tools run as
// administrator through pkexec. Each tool run is its own prompt.
class TFirewallRepair final : public IFirewallRepair {
public:
    // A repair that runs the tools with Runner and reads ufw's state from UfwConfig.
    explicit TFirewallRepair(
        std::unique_ptr<IProcessRunner> Runner = std::make_unique<TPosixProcessRunner>(),
        std::filesystem::path UfwConfig = UFW_CONFIG_FILE);

    // Checks the program path (blank: the running program), deletes our old rules and adds
    // the allow rules. Cancelled when a prompt of an add was dismissed, failed with the
    // tool's failure text on a failing add, nothing to repair when no firewall is active.
    TFirewallResult RepairRules(const std::string& ProgramPath) override;
    // Starts firewall-config or else gufw when installed; false when neither could start.
    bool OpenSettingsProgram() override;

    // Runs Tool with Args as administrator: repaired on exit code 0, cancelled when the
    // prompt was dismissed, else failed with "<tool> 执行失败，退出码=<code>".
    TFirewallResult RunElevated(const std::string& Tool, const std::vector<std::string>& Args);
    // The firewall that is active now: firewalld when `firewall-cmd --state` succeeds,
    // else ufw when its settings file switches it on, else none.
    TFirewallKind ActiveFirewall();

private:
    std::unique_ptr<IProcessRunner> FRunner;
    std::filesystem::path FUfwConfig;
};

// Whether the text of ufw's settings file switches the firewall on (ENABLED=yes).
bool UfwConfigEnabled(const std::string& Text);
