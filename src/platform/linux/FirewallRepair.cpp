#include "platform/linux/FirewallRepair.h"

#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>
#include <utility>

#include "base/AsciiCase.h"
#include "base/ProgramPath.h"

namespace fs = std::filesystem;

namespace {

// The controllers answer from this UDP port; letting it in covers replies to broadcasts too.
constexpr const char* CONTROLLER_PORT = "10080";
// The local ports the program listens on: the main endpoint's 10081 and the binding
// wizard's 10082..11081, one range written the way each tool wants it.
constexpr const char* LISTEN_PORTS_FIREWALLD = "10081-11081";
constexpr const char* LISTEN_PORTS_UFW = "10081:11081";

// pkexec's exit code when the user dismissed the authentication prompt.
constexpr int PKEXEC_DISMISSED = 126;

// One tool run of a repair.
struct TFirewallCommand {
    std::string Tool;
    std::vector<std::string> Args;
};

// The deletes (results ignored) and then the adds (the first failure ends the repair).
struct TRepairSteps {
    std::vector<TFirewallCommand> Deletes;
    std::vector<TFirewallCommand> Adds;
};

// firewalld: one permanent rich rule for the program's listening ports, then a reload to make
// it live. A rich rule holds one port element only, so it cannot also demand source port
// 10080; the destination ports are the narrower choice. Rich rules carry no name; the rule's
// own text identifies it. The earlier rule, which let source port 10080 reach every port, is
// deleted too. firewalld zones do not filter outgoing traffic, so there is no outbound rule.
TRepairSteps FirewalldSteps()
{
    const std::string earlier = std::string("rule family=\"ipv4\" source-port port=\"") +
                                CONTROLLER_PORT + "\" protocol=\"udp\" accept";
    const std::string inbound = std::string("rule family=\"ipv4\" port port=\"") +
                                LISTEN_PORTS_FIREWALLD + "\" protocol=\"udp\" accept";
    return {
        {{"firewall-cmd", {"--permanent", "--remove-rich-rule=" + earlier}},
         {"firewall-cmd", {"--permanent", "--remove-rich-rule=" + inbound}}},
        {{"firewall-cmd", {"--permanent", "--add-rich-rule=" + inbound}},
         {"firewall-cmd", {"--reload"}}},
    };
}

// ufw: the rule names as comments; ufw applies each change at once. Inbound only from the
// controllers' port to the program's listening ports; the earlier inbound rule under the same
// name, which let source port 10080 reach every port, is deleted first.
TRepairSteps UfwSteps()
{
    const std::vector<std::string> earlier = {
        "allow", "in",   "proto",         "udp",     "from",
        "any",   "port", CONTROLLER_PORT, "comment", FIREWALL_RULE_NAME_IN};
    const std::vector<std::string> inbound = {
        "allow",         "in", "proto", "udp",  "from",           "any",     "port",
        CONTROLLER_PORT, "to", "any",   "port", LISTEN_PORTS_UFW, "comment", FIREWALL_RULE_NAME_IN};
    const std::vector<std::string> outbound = {
        "allow", "out",  "proto",         "udp",     "to",
        "any",   "port", CONTROLLER_PORT, "comment", FIREWALL_RULE_NAME_OUT};
    auto deleting = [](const std::vector<std::string>& Rule) {
        std::vector<std::string> args = {"--force", "delete"};
        args.insert(args.end(), Rule.begin(), Rule.end());
        return TFirewallCommand{"ufw", std::move(args)};
    };
    return {{deleting(earlier), deleting(inbound), deleting(outbound)},
            {{"ufw", inbound}, {"ufw", outbound}}};
}

// Text without the whitespace and control characters at both ends.
std::string Trimmed(const std::string& Text)
{
    std::size_t begin = 0;
    std::size_t end = Text.size();
    while (begin < end && static_cast<unsigned char>(Text[begin]) <= ' ') {
        ++begin;
    }
    while (end > begin && static_cast<unsigned char>(Text[end - 1]) <= ' ') {
        --end;
    }
    return Text.substr(begin, end - begin);
}

} // namespace

bool UfwConfigEnabled(const std::string& Text)
{
    std::istringstream lines(Text);
    std::string line;
    bool enabled = false;
    while (std::getline(lines, line)) {
        line = Trimmed(line);
        const std::size_t equals = line.find('=');
        if (line.empty() || line[0] == '#' || equals == std::string::npos ||
            Trimmed(line.substr(0, equals)) != "ENABLED") {
            continue;
        }
        std::string value = Trimmed(line.substr(equals + 1));
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
            value.back() == value.front()) {
            value = value.substr(1, value.size() - 2);
        }
        enabled = ToLowerAscii(value) == "yes";
    }
    return enabled;
}

TFirewallRepair::TFirewallRepair(std::unique_ptr<IProcessRunner> Runner, fs::path UfwConfig)
    : FRunner(std::move(Runner)), FUfwConfig(std::move(UfwConfig))
{
}

TFirewallResult TFirewallRepair::RunElevated(const std::string& Tool,
                                             const std::vector<std::string>& Args)
{
    // pkexec gets the full path, so the prompt names exactly the program that will run.
    std::vector<std::string> args = {FRunner->Find(Tool).value_or(Tool)};
    args.insert(args.end(), Args.begin(), Args.end());
    const int code = FRunner->Run("pkexec", args);
    if (code == 0) {
        return {TFirewallOutcome::foRepaired, {}};
    }
    if (code == PKEXEC_DISMISSED) {
        return {TFirewallOutcome::foCancelled, {}};
    }
    return {TFirewallOutcome::foFailed, Tool + " 执行失败，退出码=" + std::to_string(code)};
}

TFirewallKind TFirewallRepair::ActiveFirewall()
{
    if (FRunner->Run("firewall-cmd", {"--state"}) == 0) {
        return TFirewallKind::fkFirewalld;
    }
    std::ifstream config(FUfwConfig, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(config),
                           std::istreambuf_iterator<char>()};
    return UfwConfigEnabled(text) ? TFirewallKind::fkUfw : TFirewallKind::fkNone;
}

TFirewallResult TFirewallRepair::RepairRules(const std::string& ProgramPath)
{
    std::string path = Trimmed(ProgramPath);
    if (path.empty()) {
        path = RunningProgramPath().string();
    }
    std::error_code ec;
    if (path.empty() || !fs::is_regular_file(path, ec)) {
        return {TFirewallOutcome::foFailed, FIREWALL_ERROR_BAD_PATH};
    }

    TRepairSteps steps;
    switch (ActiveFirewall()) {
    case TFirewallKind::fkNone:
        return {TFirewallOutcome::foNothingToRepair, {}};
    case TFirewallKind::fkFirewalld:
        steps = FirewalldSteps();
        break;
    case TFirewallKind::fkUfw:
        steps = UfwSteps();
        break;
    }

    // Deleting a rule that is not there fails harmlessly, and so does a dismissed prompt.
    for (const TFirewallCommand& command : steps.Deletes) {
        RunElevated(command.Tool, command.Args);
    }
    for (const TFirewallCommand& command : steps.Adds) {
        TFirewallResult result = RunElevated(command.Tool, command.Args);
        if (result.Outcome != TFirewallOutcome::foRepaired) {
            return result;
        }
    }
    return {TFirewallOutcome::foRepaired, {}};
}

bool TFirewallRepair::OpenSettingsProgram()
{
    bool started = false;
    for (const char* program : {"firewall-config", "gufw"}) {
        if (!started && FRunner->Find(program)) {
            started = FRunner->Start(program, {});
        }
    }
    return started;
}
