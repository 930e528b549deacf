/*
 * Runs the firewall repair against fake firewall tools and a fake pkexec, and compares the exact
 * sequence of logged calls with the expected one. Each privileged call shows up as two lines,
 * pkexec naming the tool and then the tool's own line, because the fake pkexec runs the tool
 * unless a rule stops it. The repair checks firewalld's state first; when firewalld runs, it
 * replaces its rich rule and reloads. Otherwise, if the ufw settings file enables ufw, it deletes
 * and re-adds the ufw rules. A second test checks which firewall settings program gets started.
 */
#include "platform/linux/FirewallRepair.h"

#include "FakeTools.h"
#include "base/ProgramPath.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>

namespace fs = std::filesystem;

namespace {

// The program listens on 10081 and the wizard's 10082..11081; nothing else may be opened.
const std::string RICH_RULE = R"(rule family="ipv4" port port="10081-11081" protocol="udp" accept)";
// The earlier rule let any sender with source port 10080 reach every port: only deleted.
const std::string EARLIER_RICH_RULE =
    R"(rule family="ipv4" source-port port="10080" protocol="udp" accept)";
// Logged without a pkexec line before it, so the state check runs unprivileged.
const std::string STATE = "firewall-cmd [--state]";
// The fake pkexec logs only the program it was asked to run.
const std::string PK_FIREWALLD = "pkexec [{BIN}/firewall-cmd]";
const std::string REMOVE_EARLIER =
    "firewall-cmd [--permanent] [--remove-rich-rule=" + EARLIER_RICH_RULE + "]";
const std::string REMOVE = "firewall-cmd [--permanent] [--remove-rich-rule=" + RICH_RULE + "]";
const std::string ADD = "firewall-cmd [--permanent] [--add-rich-rule=" + RICH_RULE + "]";
const std::string RELOAD = "firewall-cmd [--reload]";
const std::string PK_UFW = "pkexec [{BIN}/ufw]";
// Filters only on source port 10080; it appears only in a delete, never in an add.
const std::string UFW_EARLIER_IN =
    "[allow] [in] [proto] [udp] [from] [any] [port] [10080] [comment] [Prismatek Halovane UDP In]";
// Source port 10080 and destination ports 10081 to 11081, in ufw's colon range form.
const std::string UFW_IN = "[allow] [in] [proto] [udp] [from] [any] [port] [10080] [to] [any] "
                           "[port] [10081:11081] [comment] [Prismatek Halovane UDP In]";
const std::string UFW_OUT =
    "[allow] [out] [proto] [udp] [to] [any] [port] [10080] [comment] [Prismatek Halovane UDP Out]";
const std::string UFW_DELETE_EARLIER_IN = "ufw [--force] [delete] " + UFW_EARLIER_IN;
const std::string UFW_DELETE_IN = "ufw [--force] [delete] " + UFW_IN;
const std::string UFW_DELETE_OUT = "ufw [--force] [delete] " + UFW_OUT;
const std::string UFW_ADD_IN = "ufw " + UFW_IN;
const std::string UFW_ADD_OUT = "ufw " + UFW_OUT;

// The state check comes first, then the earlier and current rules are deleted, the current rule is
// added, and firewalld reloads, each privileged step behind its own pkexec line.
const std::vector<std::string> FIREWALLD_REPAIR = {STATE,        PK_FIREWALLD, REMOVE_EARLIER,
                                                   PK_FIREWALLD, REMOVE,       PK_FIREWALLD,
                                                   ADD,          PK_FIREWALLD, RELOAD};
// Starts with the firewalld state check because firewalld is asked first; then come three deletes
// and two adds.
const std::vector<std::string> UFW_REPAIR = {STATE,          PK_UFW,        UFW_DELETE_EARLIER_IN,
                                             PK_UFW,         UFW_DELETE_IN, PK_UFW,
                                             UFW_DELETE_OUT, PK_UFW,        UFW_ADD_IN,
                                             PK_UFW,         UFW_ADD_OUT};

enum class TFirewalld : std::uint8_t { Absent, Running, NotRunning };
enum class TPathKind : std::uint8_t { Self, Blank, Missing, Folder };

struct TRepairCase {
    const char* Label;
    TFirewalld Firewalld;
    std::optional<std::string> UfwConfig; // the settings file's text; none: no ufw at all
    std::vector<TFakeRule> PkexecRules;
    std::vector<TFakeRule> ToolRules; // for firewall-cmd and ufw alike
    TFirewallOutcome Outcome;
    std::string Error;
    std::vector<std::string> Log; // {BIN} stands for the fakes' folder
    TPathKind Path = TPathKind::Self;
    bool Pkexec = true;
};

// Replaces the first {BIN} in each line; 5 is the length of that marker.
std::vector<std::string> Expanded(std::vector<std::string> Lines, const std::string& Bin)
{
    for (std::string& line : Lines) {
        if (const std::size_t at = line.find("{BIN}"); at != std::string::npos) {
            line.replace(at, 5, Bin);
        }
    }
    return Lines;
}

// Keeps the first From lines. For example, Without(FIREWALLD_REPAIR, 6) ends with the pkexec line
// before ADD: a refused add prompt stops pkexec before the tool runs, so ADD never appears.
std::vector<std::string> Without(std::vector<std::string> Lines, std::size_t From)
{
    Lines.resize(From);
    return Lines;
}

std::string PathFor(TPathKind Kind, const TFakeTools& Tools)
{
    switch (Kind) {
    case TPathKind::Self:
        return RunningProgramPath().string();
    case TPathKind::Blank:
        // Whitespace only, which the repair treats like no path, so the running program is used.
        return " \t ";
    case TPathKind::Missing:
        // Missing and Folder both make the repair fail with FIREWALL_ERROR_BAD_PATH before any
        // tool runs, not even the state check.
        return (Tools.Folder() / "no-such-program").string();
    case TPathKind::Folder:
        return Tools.Folder().string();
    }
    return {};
}

TEST(FirewallRepair, RepairCases)
{
    constexpr TFirewallOutcome repaired = TFirewallOutcome::foRepaired;
    constexpr TFirewallOutcome cancelled = TFirewallOutcome::foCancelled;
    constexpr TFirewallOutcome failed = TFirewallOutcome::foFailed;
    constexpr TFirewallOutcome nothing = TFirewallOutcome::foNothingToRepair;
    const std::string yes = "ENABLED=yes\n";
    // Exit code 126 from pkexec is a refused prompt: it is ignored for deletes and becomes a
    // cancel for the add. Exit code 127 and any failing add or reload end in failure, with the
    // code in the message. ToolRules feed both fakes, but a pattern such as *--add-rich-rule* only
    // ever matches firewall-cmd's arguments. When ufw is judged off, its fake is never called,
    // because the decision comes from the settings file.
    const TRepairCase cases[] = {
        {"firewalld wins over ufw: rule replaced, then reload",
         TFirewalld::Running,
         yes,
         {},
         {},
         repaired,
         "",
         FIREWALLD_REPAIR},
        {"firewalld: a missing old rule is ignored",
         TFirewalld::Running,
         std::nullopt,
         {},
         {{"*--remove-rich-rule*", 1}},
         repaired,
         "",
         FIREWALLD_REPAIR},
        {"firewalld: a refused delete prompt is ignored",
         TFirewalld::Running,
         std::nullopt,
         {{"*--remove-rich-rule*", 126}},
         {},
         repaired,
         "",
         {STATE, PK_FIREWALLD, PK_FIREWALLD, PK_FIREWALLD, ADD, PK_FIREWALLD, RELOAD}},
        {"firewalld: a refused add prompt is a cancel",
         TFirewalld::Running,
         std::nullopt,
         {{"*--add-rich-rule*", 126}},
         {},
         cancelled,
         "",
         Without(FIREWALLD_REPAIR, 6)},
        {"firewalld: failing add",
         TFirewalld::Running,
         std::nullopt,
         {},
         {{"*--add-rich-rule*", 1}},
         failed,
         "firewall-cmd 执行失败，退出码=1",
         Without(FIREWALLD_REPAIR, 7)},
        {"firewalld: failing reload",
         TFirewalld::Running,
         std::nullopt,
         {},
         {{"--reload", 2}},
         failed,
         "firewall-cmd 执行失败，退出码=2",
         FIREWALLD_REPAIR},
        {"firewalld: not authorised",
         TFirewalld::Running,
         std::nullopt,
         {{"*--add-rich-rule*", 127}},
         {},
         failed,
         "firewall-cmd 执行失败，退出码=127",
         Without(FIREWALLD_REPAIR, 6)},
        {"ufw: both rules replaced under their names",
         TFirewalld::NotRunning,
         yes,
         {},
         {},
         repaired,
         "",
         UFW_REPAIR},
        {"ufw without firewalld installed",
         TFirewalld::Absent,
         yes,
         {},
         {},
         repaired,
         "",
         std::vector<std::string>(UFW_REPAIR.begin() + 1, UFW_REPAIR.end())},
        {"ufw: a refused inbound add ends the repair",
         TFirewalld::NotRunning,
         yes,
         {{"*/ufw allow in *", 126}},
         {},
         cancelled,
         "",
         Without(UFW_REPAIR, 8)},
        {"ufw: failing outbound add",
         TFirewalld::NotRunning,
         yes,
         {},
         {{"allow out *", 1}},
         failed,
         "ufw 执行失败，退出码=1",
         UFW_REPAIR},
        {"no active firewall: nothing to repair",
         TFirewalld::NotRunning,
         "ENABLED=no\n",
         {},
         {},
         nothing,
         "",
         {STATE}},
        {"no firewall installed", TFirewalld::Absent, std::nullopt, {}, {}, nothing, "", {}},
        {"no pkexec",
         TFirewalld::Running,
         std::nullopt,
         {},
         {},
         failed,
         "firewall-cmd 执行失败，退出码=127",
         {STATE},
         TPathKind::Self,
         false},
        {"blank path: the running program",
         TFirewalld::Running,
         std::nullopt,
         {},
         {},
         repaired,
         "",
         FIREWALLD_REPAIR,
         TPathKind::Blank},
        {"missing program file: nothing runs",
         TFirewalld::Running,
         yes,
         {},
         {},
         failed,
         FIREWALL_ERROR_BAD_PATH,
         {},
         TPathKind::Missing},
        {"a folder is no program file",
         TFirewalld::Running,
         yes,
         {},
         {},
         failed,
         FIREWALL_ERROR_BAD_PATH,
         {},
         TPathKind::Folder},
    };

    for (const TRepairCase& c : cases) {
        SCOPED_TRACE(c.Label);
        TFakeTools tools;
        if (c.Pkexec) {
            tools.AddPkexec(c.PkexecRules);
        }
        if (c.Firewalld != TFirewalld::Absent) {
            std::vector<TFakeRule> rules = c.ToolRules;
            // Inserted first so it beats the case's own rules: Running answers --state with 0 and
            // NotRunning with 252.
            rules.insert(rules.begin(), {"--state", c.Firewalld == TFirewalld::Running ? 0 : 252});
            tools.AddTool("firewall-cmd", rules);
        }
        const fs::path ufwConfig = tools.Folder() / "ufw.conf";
        // A fake ufw exists only when the case gives a settings text, and that file is written
        // beside the fakes.
        if (c.UfwConfig) {
            tools.AddTool("ufw", c.ToolRules);
            WriteText(ufwConfig, *c.UfwConfig);
        }

        // The POSIX runner starts the fake scripts through PATH. The settings file path is passed
        // in, so a case without ufw points at a missing file.
        TFirewallRepair repair(std::make_unique<TPosixProcessRunner>(), ufwConfig);
        const TFirewallResult result = repair.RepairRules(PathFor(c.Path, tools));
        EXPECT_EQ(result.Outcome, c.Outcome);
        EXPECT_EQ(result.Error, c.Error);
        // {BIN} in the expected lines becomes this case's fake folder.
        EXPECT_EQ(tools.Log(), Expanded(c.Log, tools.BinFolder()));
    }
}

// Waits up to 10 s for the started program's log line.
std::vector<std::string> LogOnceWritten(const TFakeTools& Tools)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The log line may come only after OpenSettingsProgram returns, so the test polls for it.
    while (Tools.Log().empty() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return Tools.Log();
}

TEST(FirewallRepair, OpensTheInstalledSettingsProgram)
{
    struct TCase {
        std::vector<std::string> Installed;
        bool Opened;
        std::vector<std::string> Log;
    };
    // firewall-config is preferred when both are installed, and only one program is started; with
    // neither installed, the call returns false.
    const TCase cases[] = {
        {{"firewall-config", "gufw"}, true, {"firewall-config"}},
        {{"gufw"}, true, {"gufw"}},
        {{}, false, {}},
    };
    for (const TCase& c : cases) {
        TFakeTools tools;
        for (const std::string& program : c.Installed) {
            tools.AddTool(program);
        }
        TFirewallRepair repair(std::make_unique<TPosixProcessRunner>(),
                               tools.Folder() / "ufw.conf");
        EXPECT_EQ(repair.OpenSettingsProgram(), c.Opened);
        // When nothing should open, the log is read at once instead of waiting the full 10 s.
        EXPECT_EQ(c.Opened ? LogOnceWritten(tools) : tools.Log(), c.Log);
    }
}

} // namespace
