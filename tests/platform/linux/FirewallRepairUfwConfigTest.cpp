/*
 * Table test of UfwConfigEnabled on sample ufw.conf texts, each paired with the expected answer; a
 * failing case prints its text.
 */
#include "platform/linux/FirewallRepair.h"

#include <gtest/gtest.h>

namespace {

TEST(UfwConfig, EnabledLine)
{
    struct TCase {
        const char* Text;
        bool Enabled;
    };
    // Yes counts in any case, quoted or spaced, only as the whole value; a later ENABLED line
    // overrides an earlier one.
    const TCase cases[] = {
        {"# /etc/ufw/ufw.conf\nENABLED=yes\nLOGLEVEL=low\n", true},
        {"ENABLED=no\n", false},
        {"ENABLED=YES", true},
        {"  ENABLED = \"yes\"  \n", true},
        {"ENABLED='yes'\n", true},
        {"#ENABLED=yes\n", false},
        {"ENABLED=yesno\n", false},
        {"ENABLED=yes\nENABLED=no\n", false},
        {"IPV6=yes\n", false},
        {"", false},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(UfwConfigEnabled(c.Text), c.Enabled) << c.Text;
    }
}

} // namespace
