/*
 * Feeds text records of NAME=value items separated by ';' to ReadDeviceInfo. Each result is
 * compared with a default TDeviceInfo edited by the case. The tables show several rules. Names are
 * case sensitive, and the first '=' splits name from value. A later valid item replaces an earlier
 * one. An invalid DEVICE value leaves Device at its default even after a valid one, while an
 * invalid IND item is skipped and keeps an earlier valid one.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "devicelink/DeviceInfo.h"

namespace {

TDeviceInfo Read(const std::string& Text)
{
    // Views the string's bytes as a span without copying; Text outlives the call.
    return ReadDeviceInfo(
        std::span(reinterpret_cast<const std::uint8_t*>(Text.data()), Text.size()));
}

struct TInfoCase {
    std::string Text;
    // Expect edits a default-constructed record into the expected result, so each case lists only
    // the fields it changes.
    std::function<void(TDeviceInfo&)> Expect; // changes from a default-constructed record
};

TEST(DeviceInfo, ReadsItems)
{
    const std::vector<TInfoCase> Cases = {
        {"ID=HV123;DEVICE=7;V=1.2.3;WIFI=1;UART=1;IND=01FF8000;LL=15;LT=30;LR=15;LB=30",
         [](TDeviceInfo& I) {
             I.HasID = true;
             I.ID = "HV123";
             I.Device = 7;
             I.Version = "1.2.3";
             I.Wifi = I.Uart = true;
             I.HasIndicator = I.IndicatorOn = true;
             I.IndicatorColor = RGB(0xFF, 0x80, 0x00);
             I.LedLeft = I.LedRight = 15;
             I.LedTop = I.LedBottom = 30;
             I.LayoutAccepted = true;
         }},
        {"", [](TDeviceInfo&) {}},
        // Names are exact; spaces and commas belong to values; a value may hold "=".
        {"id=x;ID=A B;V=1,2=3;WIFI=true;UART=0;junk;=5",
         [](TDeviceInfo& I) {
             I.HasID = true;
             I.ID = "A B";
             I.Version = "1,2=3";
         }},
        {"ID=", [](TDeviceInfo& I) { I.HasID = true; }},
        {"DEVICE=abc", [](TDeviceInfo&) {}},
        {"DEVICE=9;DEVICE=x", [](TDeviceInfo&) {}},
        {"DEVICE=-4", [](TDeviceInfo& I) { I.Device = -4; }},
        {"DEVICE=+-4", [](TDeviceInfo&) {}},
        {"V=1;V=2;ID=a;ID=b",
         [](TDeviceInfo& I) {
             I.HasID = true;
             I.ID = "b";
             I.Version = "2";
         }},
    };
    for (const auto& C : Cases) {
        TDeviceInfo Expected;
        C.Expect(Expected);
        // Comparing whole records catches any field set by mistake.
        EXPECT_EQ(Read(C.Text), Expected) << C.Text;
    }
}

TEST(DeviceInfo, ReadsIndicator)
{
    struct TCase {
        std::string Text;
        bool Has, On;
        TColor Color;
    };
    // The IND value must be exactly eight hex digits in either case: a flag byte, then RR, GG and
    // BB. Only flag 01 means on, so "02ff0010" gives off with colour FF,00,10.
    const std::vector<TCase> Cases = {
        {"IND=0100FF00", true, true, RGB(0, 0xFF, 0)},
        {"IND=0000FF00", true, false, RGB(0, 0xFF, 0)},
        {"IND=02ff0010", true, false, RGB(0xFF, 0, 0x10)},
        {"IND=01FF00", false, false, 0},
        {"IND=01FF000000", false, false, 0},
        {"IND=01GG0000", false, false, 0},
        {"IND=0100FF00;IND=01FF00", true, true, RGB(0, 0xFF, 0)}, // the ignored one loses nothing
        {"IND=0100FF00;IND=00000080", true, false, RGB(0, 0, 0x80)},
    };
    for (const auto& C : Cases) {
        const TDeviceInfo I = Read(C.Text);
        EXPECT_EQ(I.HasIndicator, C.Has) << C.Text;
        EXPECT_EQ(I.IndicatorOn, C.On) << C.Text;
        EXPECT_EQ(I.IndicatorColor, C.Color) << C.Text;
    }
}

TEST(DeviceInfo, AcceptsLayoutOnlyWithinLimits)
{
    struct TCase {
        std::string Text;
        bool Accepted;
        int L, T, R, B;
    };
    // The layout is accepted only when all four items are present and within range. Left, right
    // and top here accept 1 to 99, and bottom accepts 0 to 99. Values that parse are kept even
    // when the layout is refused, and items that do not parse stay at -1.
    const std::vector<TCase> Cases = {
        {"LL=20;LT=33;LR=20;LB=0", true, 20, 33, 20, 0},
        {"LL=1;LT=1;LR=1;LB=99", true, 1, 1, 1, 99},
        {"LB=99;LR=99;LT=99;LL=99", true, 99, 99, 99, 99},
        {"LL=20;LT=33;LR=20", false, 20, 33, 20, -1},
        {"LL=100;LT=33;LR=20;LB=37", false, 100, 33, 20, 37},
        {"LL=0;LT=33;LR=20;LB=37", false, 0, 33, 20, 37},
        {"LL=20;LT=33;LR=20;LB=-1", false, 20, 33, 20, -1},
        {"LL=20;LT=x;LR=20;LB=3", false, 20, -1, 20, 3},
        {"LL=20;LT=99999999999;LR=20;LB=3", false, 20, -1, 20, 3},
        {"LL=5;LL=20;LT=33;LR=20;LB=0", true, 20, 33, 20, 0},
        {"ll=20;lt=33;lr=20;lb=0", false, -1, -1, -1, -1},
        {"ID=x", false, -1, -1, -1, -1},
    };
    for (const auto& C : Cases) {
        const TDeviceInfo I = Read(C.Text);
        EXPECT_EQ(I.LayoutAccepted, C.Accepted) << C.Text;
        EXPECT_EQ((std::vector<int>{I.LedLeft, I.LedTop, I.LedRight, I.LedBottom}),
                  (std::vector<int>{C.L, C.T, C.R, C.B}))
            << C.Text;
    }
}

} // namespace
