// The status area of a controller driven by a streaming protocol.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "session/StreamStatus.h"
#include "settings/AmbientConfig.h"

// An opWled controller is judged by its info page: an answer shows name and version plus address
// and LED count, and silence shows offline with the state button. DDP and E1.31 have no answer to
// wait for, so they show only a sending label with no status. Off wins over an answering page.
// None of the texts uses the stored DeviceID "SN1".
TEST(StreamStatusView, WledByItsInfoPageOthersOnlyStreaming)
{
    TAmbientConfig Config("status-test.ini");
    Config.DeviceID = "SN1";
    const TWledInfo Info{"Desk", "0.14.0", 120};
    struct TCase {
        const char* Name;
        TOutputProtocol Protocol;
        std::optional<TWledInfo> Info;
        bool Off;
        TDeviceStatus Status;
        std::string Sn, Ip;
        bool Button;
        std::string Caption;
        bool OfflinePicture;
    };
    const TCase Cases[] = {
        {"wled answers", TOutputProtocol::opWled, Info, false, TDeviceStatus::dsOnline,
         "Desk 0.14.0", "10.0.0.9 · 120 LED", false, "", false},
        {"wled silent", TOutputProtocol::opWled, std::nullopt, false, TDeviceStatus::dsOffline,
         "WLED", "10.0.0.9", true, "WLED 无应答", true},
        {"ddp", TOutputProtocol::opDdp, std::nullopt, false, TDeviceStatus::dsNone,
         "DDP · 正在发送", "10.0.0.9", false, "", false},
        {"e131", TOutputProtocol::opE131, std::nullopt, false, TDeviceStatus::dsNone,
         "E1.31 · 正在发送", "10.0.0.9", false, "", false},
        {"switched off", TOutputProtocol::opWled, Info, true, TDeviceStatus::dsOffline, "WLED",
         "10.0.0.9", true, "设备关闭，点击打开", true},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        const TDeviceStatusView V =
            MakeStreamStatusView(C.Protocol, "10.0.0.9", C.Info, C.Off, Config);
        // Every case asks for the status area to be redrawn.
        EXPECT_TRUE(V.UpdateArea);
        EXPECT_EQ(V.Status, C.Status);
        EXPECT_EQ(V.SnText, C.Sn);
        EXPECT_EQ(V.IPText, C.Ip);
        EXPECT_EQ(V.ShowStateButton, C.Button);
        EXPECT_EQ(V.StateButtonCaption, C.Caption);
        EXPECT_EQ(V.ShowOffline, C.OfflinePicture);
    }
}
