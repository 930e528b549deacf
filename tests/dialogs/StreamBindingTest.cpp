// Adding a controller of a streaming protocol: the proposed layout, the address check and
// what goes into the settings.
#include <gtest/gtest.h>

#include <numeric>

#include "dialogs/StreamBinding.h"
#include "settings/AmbientConfig.h"
#include "support/TempFolder.h"

namespace {

// Each case gives a total and the expected left, top, right, bottom split. Totals below 3 give no
// layout, and totals above 396 (4 times 99) stay at 99 per side.
TEST(StreamBinding, ProposesFourSidesThatAddUpWithinTheirLimits)
{
    using TCounts = std::array<std::int32_t, 4>;
    struct TCase {
        std::int32_t Leds;
        std::optional<TCounts> Want;
    };
    const TCase Cases[] = {
        {110, TCounts{20, 35, 20, 35}},
        {60, TCounts{11, 19, 11, 19}},
        {3, TCounts{1, 1, 1, 0}},
        {396, TCounts{99, 99, 99, 99}},
        {1000, TCounts{99, 99, 99, 99}}, // more than a strip can have: the largest layout
        {2, std::nullopt},
        {0, std::nullopt},
        {-5, std::nullopt},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Leds);
        const auto Got = ProposeSideCounts(C.Leds);
        EXPECT_EQ(Got, C.Want);
    }
    // Sweeps every total from 3 to 396: the sides must add up to the total, the first three sides
    // must hold 1 to 99 each, and the bottom must hold 0 to 99.
    for (std::int32_t N = 3; N <= 396; ++N) {
        const auto Got = ProposeSideCounts(N);
        ASSERT_TRUE(Got) << N;
        EXPECT_EQ(std::accumulate(Got->begin(), Got->end(), 0), N);
        for (std::size_t i = 0; i < 4; ++i)
            EXPECT_TRUE((*Got)[i] >= (i == 3 ? 0 : 1) && (*Got)[i] <= 99) << N << " side " << i;
    }
}

TEST(StreamBinding, AcceptsOnlyStrictDottedAddresses)
{
    // Surrounding whitespace is trimmed. Anything other than four decimal parts each within 0..255
    // is refused, including host names, IPv6 text, a port suffix and trailing characters.
    EXPECT_EQ(ReadDottedAddress(" 192.168.1.50\t"), "192.168.1.50");
    for (const char* Bad : {"", "  ", "192.168.1", "192.168.1.256", "192.168.001.5x", "localhost",
                            "::1", "10.0.0.1:80", "1.2.3.4 5"})
        EXPECT_FALSE(ReadDottedAddress(Bad)) << Bad;
}

TEST(StreamBinding, WritesProtocolAddressAndLayoutAndSaves)
{
    // TTempAppData points APPDATA at a fresh folder, so Saved.Load can only see what
    // ApplyStreamBinding saved.
    TTempAppData AppData;
    TAmbientConfig Config;
    Config.DeviceID = "OLD";
    Config.HasLedLayoutFromDevice = true;
    ApplyStreamBinding(Config, {TOutputProtocol::opE131, "10.1.2.3", {10, 20, 10, 0}});
    TAmbientConfig Saved;
    Saved.Load();
    // Both the object in memory and a freshly loaded copy must show the protocol, the host in both
    // address fields, a cleared device id and the new layout.
    for (const TAmbientConfig* C : {&Config, &Saved}) {
        EXPECT_EQ(C->OutputProtocol, "e131");
        EXPECT_EQ(C->OutputHost, "10.1.2.3");
        EXPECT_EQ(C->ESP32IP, "10.1.2.3");
        EXPECT_EQ(C->DeviceID, "");
        EXPECT_EQ(C->LEDCountTop, 20);
        EXPECT_EQ(C->LEDCountBottom, 0);
    }
    // Only the in-memory object is checked for the dropped device-layout flag.
    EXPECT_FALSE(Config.HasLedLayoutFromDevice);
}

TEST(StreamBinding, ListsFoundControllersOncePerNameSortedWithUsableAddressesOnly)
{
    const std::vector<TFoundController> Found = {
        {"Shelf", "fe80::1", 80},       // no IPv4 address: nothing to type
        {"Desk strip", "10.0.0.5", 80}, // seen on the wired interface
        {"Desk strip", "10.0.1.5", 80}, // ... and on Wi-Fi: one controller
        {"DESK STRIP", "10.0.2.5", 80}, // the same name to mDNS
        {"Shelf", "10.0.0.6", 80},      {"attic", "10.0.0.7", 8080},
    };
    EXPECT_EQ(ListFoundControllers(Found), (std::vector<TFoundController>{
                                               {"attic", "10.0.0.7", 8080},
                                               {"Desk strip", "10.0.0.5", 80},
                                               {"Shelf", "10.0.0.6", 80},
                                           }));
    // The null finder's result must yield an empty list.
    EXPECT_TRUE(ListFoundControllers(TNullControllerFinder().Found()).empty());
}

} // namespace
