/*
 * Table-driven tests of the command-line parser. The silent switch is accepted with "/", "-" or
 * "--" followed by "silent" in any case, and anywhere among the arguments. ParseCommandLine picks
 * an action: "--help" outranks "--version", while any argument it does not understand turns the
 * action into Usage and is named. The toolkit's own switches pass together with their values. The
 * generated version, help and usage texts are checked as well.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "app/CommandLine.h"

TEST(CommandLine, SilentSwitchInEveryForm)
{
    const struct {
        const char* Arg;
        bool Silent;
    } Cases[] = {
        {"/silent", true},    {"-silent", true},    {"--silent", true},  {"/SILENT", true},
        {"-Silent", true},    {"--SiLeNt", true},   {"silent", false},   {"/silen", false},
        {"/silently", false}, {"---silent", false}, {"//silent", false}, {"/", false},
        {"", false},          {"-s", false},
    };
    // The argument is printed in quotes so that a failing empty case is visible.
    for (const auto& C : Cases)
        EXPECT_EQ(IsSilentSwitch(C.Arg), C.Silent) << '"' << C.Arg << '"';
}

TEST(CommandLine, SilentAnywhereAmongTheArguments)
{
    // The position does not matter: the switch is found after another argument.
    EXPECT_TRUE(HasSilentSwitch({"--verbose", "/Silent"}));
    EXPECT_FALSE(HasSilentSwitch({"--verbose", "config.ini"}));
    EXPECT_FALSE(HasSilentSwitch({}));
}

TEST(CommandLine, EveryFormOfEachOptionAndWhatIsNotUnderstood)
{
    using A = TStartAction;
    const struct {
        std::vector<std::string_view> Args;
        A Action;
        bool Silent;
        // Empty when every argument was understood; otherwise the first argument not understood.
        const char* Offending;
    } Cases[] = {
        {{}, A::Run, false, ""},
        {{"/silent"}, A::Run, true, ""},
        {{"-SILENT"}, A::Run, true, ""},
        {{"--Silent"}, A::Run, true, ""},
        {{"--help"}, A::Help, false, ""},
        {{"-help"}, A::Help, false, ""},
        {{"/HELP"}, A::Help, false, ""},
        {{"-h"}, A::Help, false, ""},
        {{"-?"}, A::Help, false, ""},
        {{"/?"}, A::Help, false, ""},
        {{"--version"}, A::Version, false, ""},
        {{"-Version"}, A::Version, false, ""},
        {{"/version"}, A::Version, false, ""},
        {{"--version", "--help"}, A::Help, false, ""},
        {{"/silent", "--version"}, A::Version, true, ""},
        // The toolkit's own switches pass, with their values.
        {{"-platform", "offscreen", "/silent"}, A::Run, true, ""},
        {{"--style=fusion", "-reverse"}, A::Run, false, ""},
        {{"-display", ":5"}, A::Run, false, ""},
        // Not understood: the first such argument is named, even beside --help.
        {{"--bogus"}, A::Usage, false, "--bogus"},
        {{"-H"}, A::Usage, false, "-H"},
        {{"--help", "-x", "-y"}, A::Usage, false, "-x"},
        {{"config.ini"}, A::Usage, false, "config.ini"},
        {{"/silently"}, A::Usage, false, "/silently"},
        {{"-platform"}, A::Usage, false, "-platform"}, // its value is missing
        {{"/platform", "x"}, A::Usage, false, "/platform"},
        {{"-PLATFORM", "x"}, A::Usage, false, "-PLATFORM"},
        {{"--"}, A::Usage, false, "--"},
    };
    for (const auto& C : Cases) {
        std::string Shown;
        // Each case's arguments are joined into one line so a failure names the case.
        for (const std::string_view Arg : C.Args)
            Shown += " " + std::string(Arg);
        // The Silent flag is set beside any action, as the "/silent --version" case shows.
        const TCommandLine Line = ParseCommandLine(C.Args);
        EXPECT_EQ(Line.Action, C.Action) << Shown;
        EXPECT_EQ(Line.Silent, C.Silent) << Shown;
        EXPECT_EQ(Line.Offending, C.Offending) << Shown;
    }
}

TEST(CommandLine, TextsNameTheVersionAndTheOffendingArgument)
{
    // HALOVANE_VERSION is a string literal joined at compile time, so the text must match exactly,
    // newline included.
    EXPECT_EQ(VersionText(), "halovane " HALOVANE_VERSION "\n");
    EXPECT_NE(HelpText().find("--silent"), std::string::npos);
    // rfind(..., 0) == 0 is a prefix test: the usage text must begin with the quoted line.
    EXPECT_EQ(UsageText("--bogus").rfind("halovane: unknown option '--bogus'\nUsage: ", 0), 0u);
}
