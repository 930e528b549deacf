/*
 * Checks the strict dotted-quad parser, the /24 broadcast helper, and that the machine's interface
 * list holds no loopback address. ParseDottedIPv4 returns success and writes the host-order value
 * to its out parameter.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devicelink/LocalAddresses.h"

namespace {

TEST(LocalAddresses, OnlyStrictDottedQuadsAreAddresses)
{
    struct TCase {
        std::string Text;
        bool Valid;
        std::uint32_t Host;
    };
    // Text the classic parser would have read as 255.255.255.255 (a broadcast) or as a
    // shortened form must be refused.
    const std::vector<TCase> Cases = {
        {"192.168.1.20", true, 0xC0A80114},
        {"255.255.255.255", true, 0xFFFFFFFF},
        {"0.0.0.0", true, 0},
        {"", false, 0},
        {"localhost", false, 0},
        {"127.1", false, 0},
        {"127.0.0.1.5", false, 0},
        {"127.0.0.256", false, 0},
        {"0x7f.0.0.1", false, 0},
        {" 127.0.0.1", false, 0},
    };
    for (const auto& C : Cases) {
        std::uint32_t Host = 0;
        EXPECT_EQ(ParseDottedIPv4(C.Text, Host), C.Valid) << C.Text;
        // Host is checked only on success.
        if (C.Valid) {
            EXPECT_EQ(Host, C.Host) << C.Text;
        }
    }
}

TEST(LocalAddresses, SubnetBroadcastIsTheSlash24)
{
    EXPECT_EQ(SubnetBroadcastOf("192.168.1.23"), "192.168.1.255");
    EXPECT_EQ(SubnetBroadcastOf("10.0.0.5"), "10.0.0.255");
    // Text with three parts is not an address and yields an empty string.
    EXPECT_EQ(SubnetBroadcastOf("10.0.0"), "");
}

TEST(LocalAddresses, InterfaceListHasNoLoopback)
{
    // The list comes from the running machine; an empty list makes the loop check nothing.
    for (const std::string& Ip : GetInterfaceIPv4Addresses()) {
        std::uint32_t Host = 0;
        EXPECT_TRUE(ParseDottedIPv4(Ip, Host)) << Ip;
        // Host >> 24 is the first octet, and 127 marks the loopback range.
        EXPECT_NE(Host >> 24, 127u) << Ip;
    }
}

} // namespace
