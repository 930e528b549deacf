/*
 * Tests the device search chain: turning a device-info reply into a found device, the indexed
 * device list, the search state that merges repeated answers, caps the list, times the no-answer
 * panel and binds, and the inbox that hands answers over in batches. Times are passed in as
 * millisecond tick counts, so no test waits. The bind tests save to a temporary application-data
 * folder and read the settings back through a fresh load.
 */
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "devicelink/Protocol.h"
#include "dialogs/DeviceList.h"
#include "dialogs/DeviceReplyInbox.h"
#include "dialogs/DeviceSearch.h"
#include "settings/AmbientConfig.h"
#include "support/TempFolder.h"

namespace {

// Builds an already parsed packet with Length matching the payload, so DeviceFromReply is tested
// without framing.
TProtocolPacket Reply(const std::string& Payload, std::uint8_t Cmd = CMD_DEVICE_INFO)
{
    TProtocolPacket P;
    P.Version = 1;
    P.CmdID = Cmd;
    P.Payload.assign(Payload.begin(), Payload.end());
    P.Length = static_cast<std::uint16_t>(P.Payload.size());
    return P;
}

TFoundDevice Device(const std::string& ID, const std::string& IP)
{
    TFoundDevice D;
    D.DeviceID = ID;
    D.DeviceIP = IP;
    return D;
}

} // namespace

TEST(DeviceFromReply, ReadsEveryFieldAndTakesTheSenderAsAddress)
{
    // The payload is NAME=value pairs split by semicolons; the address comes from the sender
    // argument and the last argument becomes LastUpdate.
    const auto D = TDeviceSearch::DeviceFromReply(Reply("ID=A1B2;V=1.0;WIFI=1;UART=0;DEVICE=3"),
                                                  "192.168.1.20", 45000.5);
    ASSERT_TRUE(D);
    EXPECT_EQ(D->DeviceID, "A1B2");
    EXPECT_EQ(D->Version, "1.0");
    EXPECT_EQ(D->DeviceType, 3);
    EXPECT_TRUE(D->HasWIFI);
    EXPECT_FALSE(D->HasUART);
    EXPECT_FALSE(D->IsBinded);
    EXPECT_EQ(D->DeviceIP, "192.168.1.20");
    EXPECT_DOUBLE_EQ(D->LastUpdate, 45000.5);
}

TEST(DeviceFromReply, KeepsOnlyAnswersThatNameADevice)
{
    struct TCase {
        const char* Payload;
        std::uint8_t Cmd;
        bool Kept;
    };
    // An answer is kept only for CMD_DEVICE_INFO with a non-empty ID value; in the last case the
    // upper-case ID is present, so a device is kept.
    const TCase Cases[] = {
        {"V=1.0;WIFI=1", CMD_DEVICE_INFO, false}, // no ID
        {"ID=;V=1.0", CMD_DEVICE_INFO, false},    // empty ID
        {"ID=A1", CMD_PING, false},               // not a device answer
        {"ID=A1", CMD_DEVICE_INFO, true},
        {"id=A1;ID=B2", CMD_DEVICE_INFO, true}, // names are case-sensitive
    };
    for (const TCase& C : Cases)
        EXPECT_EQ(
            TDeviceSearch::DeviceFromReply(Reply(C.Payload, C.Cmd), "10.0.0.1", 0).has_value(),
            C.Kept)
            << C.Payload;
    // Values that are not exactly as expected fall back: WIFI=true leaves HasWIFI false, and a
    // non-numeric DEVICE gives type 0.
    const auto D = TDeviceSearch::DeviceFromReply(Reply("ID=A1;WIFI=true;DEVICE=x"), "1.2.3.4", 0);
    ASSERT_TRUE(D);
    EXPECT_FALSE(D->HasWIFI) << "only the value 1 counts";
    EXPECT_EQ(D->DeviceType, 0);
}

TEST(DeviceList, FindsRemovesAndRefusesBadIndices)
{
    TDeviceList L;
    EXPECT_EQ(L.AddDevice(Device("A", "1.1.1.1")), 0u);
    EXPECT_EQ(L.AddDevice(Device("B", "1.1.1.2")), 1u);
    // Index starts at 7 to show that a miss overwrites it with -1.
    std::ptrdiff_t Index = 7;
    EXPECT_TRUE(L.FindByDeviceID("B", Index));
    EXPECT_EQ(Index, 1);
    EXPECT_FALSE(L.FindByDeviceID("b", Index)) << "identity is exact";
    EXPECT_EQ(Index, -1);
    EXPECT_FALSE(L.FindByDeviceID(" B", Index));

    // GetDevice checks the index against the count in both directions and throws out_of_range with
    // its own message.
    try {
        (void)L.GetDevice(2);
        FAIL() << "index 2 of 2 must be refused";
    } catch (const std::out_of_range& E) {
        EXPECT_STREQ(E.what(), "设备索引超出范围");
    }
    EXPECT_THROW((void)L.GetDevice(-1), std::out_of_range);

    // A second remove of the same ID finds nothing and returns false.
    EXPECT_TRUE(L.RemoveByDeviceID("A"));
    EXPECT_FALSE(L.RemoveByDeviceID("A"));
    ASSERT_EQ(L.GetDeviceCount(), 1u);
    EXPECT_EQ(L.GetDevice(0).DeviceID, "B");
    EXPECT_TRUE(L.FindByDeviceID("B", Index));
    EXPECT_EQ(Index, 0) << "the entries behind a removed one move up";
    L.Clear();
    EXPECT_EQ(L.GetDeviceCount(), 0u);
    EXPECT_FALSE(L.FindByDeviceID("B", Index));
}

TEST(DeviceSearch, RepeatedAnswersKeepOneEntryAndOneButtonButFollowTheAddress)
{
    TDeviceSearch S;
    // UpdateDeviceList returns true only for an ID not yet listed; Tick reports the buttons to
    // create as the range from FirstNewButton up to ButtonCount.
    S.Start(0);
    EXPECT_TRUE(S.UpdateDeviceList(Device("A1", "10.0.0.5")));
    TSearchTick T = S.Tick(500);
    EXPECT_EQ(T.FirstNewButton, 0u);
    EXPECT_EQ(T.ButtonCount, 1u);

    TFoundDevice Moved = Device("A1", "10.0.0.9");
    Moved.Version = "2.0";
    Moved.IsBinded = true;
    // A known ID updates address and version in place, but IsBinded keeps the listed value.
    EXPECT_FALSE(S.UpdateDeviceList(Moved));
    T = S.Tick(1000);
    EXPECT_EQ(T.FirstNewButton, T.ButtonCount) << "no second button";
    ASSERT_EQ(S.Devices().GetDeviceCount(), 1u);
    EXPECT_EQ(S.Devices().GetDevice(0).DeviceIP, "10.0.0.9");
    EXPECT_EQ(S.Devices().GetDevice(0).Version, "2.0");
    EXPECT_FALSE(S.Devices().GetDevice(0).IsBinded) << "IsBinded is never taken over";

    EXPECT_TRUE(S.UpdateDeviceList(Device("B2", "10.0.0.6")));
    T = S.Tick(1500);
    EXPECT_EQ(T.FirstNewButton, 1u);
    EXPECT_EQ(T.ButtonCount, 2u);
}

TEST(DeviceSearch, ListStopsAtItsCapacityWithOneDiagnosticLine)
{
    TDeviceSearch S;
    S.Start(0);
    testing::internal::CaptureStderr();
    // Each new ID is accepted until MAX_DEVICES are listed and every later new ID is refused, yet
    // all the refusals together print one stderr line.
    for (std::size_t i = 0; i < TDeviceSearch::MAX_DEVICES + 10; ++i)
        EXPECT_EQ(S.UpdateDeviceList(Device("D" + std::to_string(i), "10.0.0.1")),
                  i < TDeviceSearch::MAX_DEVICES)
            << i;
    // A listed controller still follows its address.
    EXPECT_FALSE(S.UpdateDeviceList(Device("D3", "10.0.0.3")));
    const std::string Diagnostics = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(Diagnostics.begin(), Diagnostics.end(), '\n'), 1) << Diagnostics;
    ASSERT_EQ(S.Devices().GetDeviceCount(), TDeviceSearch::MAX_DEVICES);
    EXPECT_EQ(S.Devices().GetDevice(3).DeviceIP, "10.0.0.3");
    EXPECT_EQ(S.Tick(500).ButtonCount, TDeviceSearch::MAX_DEVICES);
}

TEST(DeviceReplyInbox, OneHandOverPerBatchLatestAnswerPerControllerBounded)
{
    TDeviceReplyInbox Inbox;
    // Push returns true only when the inbox was empty, so one wake-up is signalled per batch; a
    // newer answer from a waiting ID replaces the old one in its place.
    EXPECT_TRUE(Inbox.Push(Device("A", "10.0.0.1")));  // wakes the reader
    EXPECT_FALSE(Inbox.Push(Device("B", "10.0.0.2"))); // already on its way
    EXPECT_FALSE(Inbox.Push(Device("A", "10.0.0.9"))); // replaces A's waiting answer
    std::vector<TFoundDevice> Taken = Inbox.Take();
    ASSERT_EQ(Taken.size(), 2u);
    EXPECT_EQ(Taken[0], Device("A", "10.0.0.9"));
    EXPECT_EQ(Taken[1], Device("B", "10.0.0.2"));

    EXPECT_TRUE(Inbox.Push(Device("A", "10.0.0.1"))) << "an empty inbox wakes again";
    // Beyond CAPACITY distinct IDs further pushes are dropped, and the first waiting answer, A, is
    // kept.
    for (std::size_t i = 0; i < TDeviceReplyInbox::CAPACITY + 10; ++i)
        Inbox.Push(Device("F" + std::to_string(i), "10.0.0.3"));
    Taken = Inbox.Take();
    ASSERT_EQ(Taken.size(), TDeviceReplyInbox::CAPACITY);
    EXPECT_EQ(Taken.front().DeviceID, "A");
    EXPECT_TRUE(Inbox.Take().empty());
}

TEST(DeviceSearch, ErrorPanelShowsOnceAfterFiveSecondsAndAnAnswerEndsIt)
{
    TDeviceSearch S;
    // Start records the tick; ShowError comes on the first tick at least 5000 ms later, here 6000,
    // and only once.
    S.Start(1000);
    EXPECT_FALSE(S.Tick(1500).ShowError);
    EXPECT_FALSE(S.Tick(5999).ShowError);
    EXPECT_TRUE(S.Tick(6000).ShowError);
    EXPECT_TRUE(S.SearchTimeoutShown());
    EXPECT_FALSE(S.Tick(6500).ShowError) << "shown once only";

    // An answer clears the shown flag, and the next tick asks to hide the panel.
    EXPECT_TRUE(S.UpdateDeviceList(Device("A1", "10.0.0.5")));
    EXPECT_FALSE(S.SearchTimeoutShown());
    const TSearchTick T = S.Tick(7000);
    EXPECT_TRUE(T.HideError);
    EXPECT_FALSE(T.ShowError);
    // The answers stop: the list is not empty, so the panel never comes back.
    for (std::uint32_t Now = 7500; Now < 30000; Now += 500)
        EXPECT_FALSE(S.Tick(Now).ShowError);
}

TEST(DeviceSearch, TimeOutIsCountedAcrossAWrapOfTheTickCount)
{
    TDeviceSearch S;
    // From 0xFFFFF000 to the wrap is 4096 ms, so 0x387 (903) is 4999 ms on and 0x388 is 5000:
    // elapsed time is taken with unsigned wrap-around.
    S.Start(0xFFFFF000u);
    EXPECT_FALSE(S.Tick(0x00000387u).ShowError); // 4999 ms later
    EXPECT_TRUE(S.Tick(0x00000388u).ShowError);  // 5000 ms later
}

TEST(DeviceSearch, RestartingForgetsThePickAndTheTimeOut)
{
    TDeviceSearch S;
    S.Start(0);
    EXPECT_TRUE(S.Tick(5000).ShowError);
    S.UpdateDeviceList(Device("A1", "10.0.0.5"));
    ASSERT_NE(S.Pick(0), nullptr);
    // A new Start drops the chosen device, so Bind would again need a pick.
    S.Start(9000);
    EXPECT_TRUE(S.DeviceID().empty());
    EXPECT_EQ(S.Picked(), nullptr);
    EXPECT_EQ(S.Pick(1), nullptr) << "an index past the list picks nothing";
}

// Binding saves settings, and the tests look for the saved file under AppData's path.
class DeviceSearchBind : public ::testing::Test {
protected:
    TTempAppData AppData;
    TAmbientConfig Config;
    TDeviceSearch S;

    // The settings as a fresh process would read them.
    TAmbientConfig Saved() const
    {
        TAmbientConfig C;
        C.Load();
        return C;
    }
};

TEST_F(DeviceSearchBind, EmptyListOrNoPickBindsNothing)
{
    Config.DeviceID = "OLD";
    // Bind refuses an empty list, and two devices without a pick, leaving the config's DeviceID
    // and the settings file untouched.
    EXPECT_EQ(S.Bind(Config), TBindOutcome::boNoDevice);
    S.UpdateDeviceList(Device("A1", "10.0.0.5"));
    S.UpdateDeviceList(Device("B2", "10.0.0.6"));
    EXPECT_EQ(S.Bind(Config), TBindOutcome::boNoSelection);
    EXPECT_EQ(Config.DeviceID, "OLD");
    EXPECT_FALSE(std::filesystem::exists(AppData.Path() / "Prismatek" / "config.ini"));
}

TEST_F(DeviceSearchBind, LoneControllerIsBoundWithoutAPick)
{
    // With exactly one device listed, Bind takes it without a pick and saves its ID and address.
    S.UpdateDeviceList(Device("A1", "10.0.0.5"));
    ASSERT_EQ(S.Bind(Config), TBindOutcome::boBound);
    EXPECT_EQ(S.DeviceID(), "A1");
    EXPECT_EQ(Saved().DeviceID, "A1");
    EXPECT_EQ(Saved().ESP32IP, "10.0.0.5");
}

TEST_F(DeviceSearchBind, PickedControllerIsBoundAtItsLatestAddress)
{
    S.UpdateDeviceList(Device("A1", "10.0.0.5"));
    // The pick trims spaces from the ID, and a later answer moving the device changes the address
    // that Bind saves.
    S.UpdateDeviceList(Device(" B2 ", "10.0.0.6"));
    ASSERT_NE(S.Pick(1), nullptr);
    EXPECT_EQ(S.DeviceID(), "B2") << "the pick is trimmed";
    S.UpdateDeviceList(Device(" B2 ", "10.0.0.7"));
    ASSERT_EQ(S.Bind(Config), TBindOutcome::boBound);
    EXPECT_EQ(Saved().DeviceID, "B2");
    EXPECT_EQ(Saved().ESP32IP, "10.0.0.7");
}
