// What the status area shows for each status of the bound controller.
#include <gtest/gtest.h>

#include <string>

#include "session/DeviceStatus.h"
#include "settings/AmbientConfig.h"

TEST(DeviceStatusArea, ShowsEachStatusAndTheSwitchedOffLight)
{
    // Only DeviceID and ESP32IP are set; the bound rows show them as serial number and address.
    TAmbientConfig Config("unused.ini");
    Config.DeviceID = "HV0042";
    Config.ESP32IP = "127.0.0.9";
    struct TCase {
        TDeviceStatus Status;
        bool Shutdown;
        bool UpdateArea;
        std::string Sn, Ip;
        TColor LabelColor;
        bool ShowButton;
        std::string Caption;
        int FontSize;
        bool ShowOffline;
        bool Binds; // a click opens the binding wizard
    };
    // An unbound controller shows this placeholder as serial number, address and button caption.
    const std::string Unbound = "(未绑定设备)";
    // Shutdown overrides the status: both shutdown rows show the same caption at font 11 with the
    // stored serial number and address, even when unbound, while dsNone leaves the area unchanged.
    const TCase Cases[] = {
        {TDeviceStatus::dsUnbound, false, true, Unbound, Unbound, STATUS_GREY, true, Unbound, 14,
         true, true},
        {TDeviceStatus::dsOnline, false, true, "HV0042", "127.0.0.9", STATUS_LIGHT_GREY, false, "",
         14, false, false},
        {TDeviceStatus::dsOffline, false, true, "HV0042", "127.0.0.9", STATUS_GREY, true,
         "设备离线", 14, true, false},
        {TDeviceStatus::dsNone, false, false, "", "", STATUS_GREY, false, "", 14, false, false},
        {TDeviceStatus::dsOnline, true, true, "HV0042", "127.0.0.9", STATUS_GREY, true,
         "设备关闭，点击打开", 11, true, false},
        {TDeviceStatus::dsUnbound, true, true, "HV0042", "127.0.0.9", STATUS_GREY, true,
         "设备关闭，点击打开", 11, true, false},
    };
    for (const TCase& C : Cases) {
        // The trace number is the status's integer value plus 10 for shutdown rows, so a failing
        // row can be picked out.
        SCOPED_TRACE(static_cast<int>(C.Status) + (C.Shutdown ? 10 : 0));
        const TDeviceStatusView V = MakeDeviceStatusView(C.Status, C.Shutdown, Config);
        EXPECT_EQ(V.UpdateArea, C.UpdateArea);
        EXPECT_EQ(V.SnText, C.Sn);
        EXPECT_EQ(V.IPText, C.Ip);
        EXPECT_EQ(V.LabelColor, C.LabelColor);
        EXPECT_EQ(V.ShowStateButton, C.ShowButton);
        EXPECT_EQ(V.StateButtonCaption, C.Caption);
        EXPECT_EQ(V.StateButtonFontSize, C.FontSize);
        EXPECT_EQ(V.ShowOffline, C.ShowOffline);
        EXPECT_EQ(V.StateButtonBinds, C.Binds);
    }
}
