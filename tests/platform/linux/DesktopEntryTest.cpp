/*
 * Checks the text builders for desktop entries: the Exec value for a program and its parameters,
 * the whole autostart entry, and the autostart folder worked out from XDG_CONFIG_HOME and HOME.
 */
#include "platform/linux/DesktopEntry.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct TExecCase {
    const char* Label;
    std::string Program;
    std::string Parameters;
    std::string Expected; // the Exec value as it stands in the file
};

TEST(DesktopEntry, ExecValueQuotesAndEscapesThePath)
{
    // With parameters the path is always quoted; without them it stays bare unless something in it
    // needs quoting. A real newline comes out as a backslash and n, a percent sign is doubled, a
    // single quote passes unchanged, and one backslash becomes four.
    const TExecCase cases[] = {
        {"plain", "/opt/halovane/halovane", "/silent", R"("/opt/halovane/halovane" /silent)"},
        {"spaces", "/home/a b/My Apps/halovane", "/silent",
         R"("/home/a b/My Apps/halovane" /silent)"},
        {"double quotes", R"(/tmp/say "hi"/halovane)", "/silent",
         R"("/tmp/say \\"hi\\"/halovane" /silent)"},
        // Quoting escapes with a backslash, the string escape doubles every backslash.
        {"backslash", R"(/tmp/a\b)", "/silent", R"("/tmp/a\\\\b" /silent)"},
        {"dollar and grave", "/tmp/$HOME/`x`", "/silent", R"("/tmp/\\$HOME/\\`x\\`" /silent)"},
        {"percent", "/tmp/100%/halovane", "/silent", R"("/tmp/100%%/halovane" /silent)"},
        {"newline", "/tmp/a\nb", "/silent", R"("/tmp/a\nb" /silent)"},
        {"single quote", "/tmp/it's/halovane", "/silent", R"("/tmp/it's/halovane" /silent)"},
        {"no parameters: bare path", "/usr/bin/halovane", "", "/usr/bin/halovane"},
        {"no parameters: quoted where it must", "/home/a b/halovane", "",
         R"("/home/a b/halovane")"},
    };
    for (const TExecCase& c : cases) {
        EXPECT_EQ(BuildExecValue(c.Program, c.Parameters), c.Expected) << c.Label;
    }
}

TEST(DesktopEntry, WholeEntry)
{
    // An empty icon leaves out the Icon line; when one is given, it goes between Name and Exec.
    EXPECT_EQ(BuildAutostartEntry("Halavane", "", "/opt/halo vane/halovane", "/silent"),
              "[Desktop Entry]\n"
              "Type=Application\n"
              "Name=Halavane\n"
              "Exec=\"/opt/halo vane/halovane\" /silent\n"
              "Terminal=false\n");
    EXPECT_EQ(BuildAutostartEntry("Halovane", "io.example.App", "/usr/bin/halovane", "/silent"),
              "[Desktop Entry]\n"
              "Type=Application\n"
              "Name=Halovane\n"
              "Icon=io.example.App\n"
              "Exec=\"/usr/bin/halovane\" /silent\n"
              "Terminal=false\n");
}

TEST(DesktopEntry, AutostartFolderFollowsTheBaseDirectoryRules)
{
    struct TCase {
        const char* Label;
        const char* XdgConfigHome;
        const char* Home;
        std::filesystem::path Expected;
    };
    // Only an absolute, non-empty XDG_CONFIG_HOME is used. Otherwise the folder is HOME with
    // .config/autostart, and it is an empty path when HOME is missing or empty.
    const TCase cases[] = {
        {"XDG_CONFIG_HOME wins", "/x/cfg", "/home/u", "/x/cfg/autostart"},
        {"relative XDG_CONFIG_HOME is ignored", "cfg", "/home/u", "/home/u/.config/autostart"},
        {"empty XDG_CONFIG_HOME", "", "/home/u", "/home/u/.config/autostart"},
        {"no XDG_CONFIG_HOME", nullptr, "/home/u", "/home/u/.config/autostart"},
        {"nothing usable", nullptr, "", ""},
        {"nothing at all", nullptr, nullptr, ""},
    };
    for (const TCase& c : cases) {
        // A null pointer is how an unset variable is passed.
        EXPECT_EQ(AutostartFolderFrom(c.XdgConfigHome, c.Home), c.Expected) << c.Label;
    }
}

} // namespace
