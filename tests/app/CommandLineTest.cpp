#include <gtest/gtest.h>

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
    for (const auto& C : Cases)
        EXPECT_EQ(IsSilentSwitch(C.Arg), C.Silent) << '"' << C.Arg << '"';
}

TEST(CommandLine, SilentAnywhereAmongTheArguments)
{
    EXPECT_TRUE(HasSilentSwitch({"--verbose", "/Silent"}));
    EXPECT_FALSE(HasSilentSwitch({"--verbose", "config.ini"}));
    EXPECT_FALSE(HasSilentSwitch({}));
}
