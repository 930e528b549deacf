/*
 * Turns device-information answers into list entries and runs the wizard's search state without
 * any widgets. DeviceFromReply builds a TFoundDevice from an answer, and UpdateDeviceList merges
 * it into the list. Each Tick reports which buttons to create and whether the error panel shows or
 * hides. Pick remembers an index and a trimmed ID, and Bind writes that choice into the settings.
 * The time-out flag is shared by Tick, UpdateDeviceList, Start and ErrorHidden.
 */
#include "dialogs/DeviceSearch.h"

#include <chrono>
#include <iostream>

#include "devicelink/DeviceInfo.h"
#include "devicelink/Protocol.h"
#include "settings/AmbientConfig.h"

namespace {

// Drops leading and trailing bytes up to the space character, which covers spaces, tabs and line
// ends: "  AB12\t" gives "AB12", and an all-blank ID gives an empty string.
std::string Trimmed(const std::string& Text)
{
    std::size_t First = 0;
    std::size_t Last = Text.size();
    while (First < Last && static_cast<unsigned char>(Text[First]) <= ' ')
        ++First;
    while (Last > First && static_cast<unsigned char>(Text[Last - 1]) <= ' ')
        --Last;
    return Text.substr(First, Last - First);
}

} // namespace

std::optional<TFoundDevice> TDeviceSearch::DeviceFromReply(const TProtocolPacket& Packet,
                                                           const std::string& FromIP, double Now)
{
    if (Packet.CmdID != CMD_DEVICE_INFO)
        return std::nullopt;
    const TDeviceInfo Info = ReadDeviceInfo(Packet.Payload);
    if (Info.ID.empty())
        return std::nullopt;
    TFoundDevice Device;
    Device.DeviceType = Info.Device;
    Device.Version = Info.Version;
    Device.HasWIFI = Info.Wifi;
    Device.HasUART = Info.Uart;
    Device.DeviceID = Info.ID;
    Device.DeviceIP = FromIP;
    Device.LastUpdate = Now;
    return Device;
}

void TDeviceSearch::Start(std::uint32_t NowTick)
{
    // The list, its button count and the full-list report survive a restart; only the pick and the
    // time-out begin afresh.
    FDeviceID.clear();
    FPickedIndex.reset();
    FSearchStartTick = NowTick;
    FSearchTimeoutShown = false;
}

bool TDeviceSearch::UpdateDeviceList(const TFoundDevice& Device)
{
    std::ptrdiff_t Index = -1;
    if (FDeviceList.FindByDeviceID(Device.DeviceID, Index)) {
        TFoundDevice& Known = FDeviceList.GetItem(static_cast<std::size_t>(Index));
        // Everything but the ID and IsBinded is replaced; the entry keeps its place, so its index
        // and its button stay valid.
        Known.DeviceType = Device.DeviceType;
        Known.Version = Device.Version;
        Known.HasWIFI = Device.HasWIFI;
        Known.HasUART = Device.HasUART;
        Known.DeviceIP = Device.DeviceIP;
        Known.LastUpdate = Device.LastUpdate;
        return false;
    }
    if (FDeviceList.GetDeviceCount() >= MAX_DEVICES) {
        if (!FFullReported)
            std::cerr << "binding wizard: more than " << MAX_DEVICES
                      << " controllers answered; the others are ignored\n";
        FFullReported = true;
        return false;
    }
    FDeviceList.AddDevice(Device);
    FSearchTimeoutShown = false;
    return true;
}

TSearchTick TDeviceSearch::Tick(std::uint32_t NowTick)
{
    TSearchTick Result;
    // FirstNewButton is the count at the previous tick, so going from 2 to 5 asks for buttons 2, 3
    // and 4.
    Result.FirstNewButton = FButtonCount;
    FButtonCount = FDeviceList.GetDeviceCount();
    Result.ButtonCount = FButtonCount;
    if (FDeviceList.GetDeviceCount() != 0) {
        Result.HideError = true;
        FSearchTimeoutShown = false;
        return Result;
    }
    // Unsigned subtraction survives a wrap: a start at 4294963200 and now at 904 give 5000, which
    // reaches SEARCH_TIMEOUT_MS.
    const std::uint32_t Elapsed = NowTick - FSearchStartTick; // modulo 2^32
    if (Elapsed >= SEARCH_TIMEOUT_MS && !FSearchTimeoutShown) {
        Result.ShowError = true;
        FSearchTimeoutShown = true;
    }
    return Result;
}

const TFoundDevice* TDeviceSearch::Pick(std::size_t Index)
{
    if (Index >= FDeviceList.GetDeviceCount())
        return nullptr;
    const TFoundDevice& Device = FDeviceList.GetItem(Index);
    FDeviceID = Trimmed(Device.DeviceID);
    FPickedIndex = Index;
    return &Device;
}

const TFoundDevice* TDeviceSearch::Picked() const
{
    if (!FPickedIndex || *FPickedIndex >= FDeviceList.GetDeviceCount())
        return nullptr;
    return &FDeviceList.GetItem(*FPickedIndex);
}

TBindOutcome TDeviceSearch::Bind(TAmbientConfig& Config)
{
    if (FDeviceList.GetDeviceCount() == 0)
        return TBindOutcome::boNoDevice;
    if (FDeviceList.GetDeviceCount() == 1)
        Pick(0);
    // An ID that trims to nothing also counts as no selection.
    if (FDeviceID.empty())
        return TBindOutcome::boNoSelection;
    Config.DeviceID = FDeviceID;
    // The picked entry's latest address; entries are never removed while the wizard runs,
    // and the entry is found even when its ID had spaces that the pick trimmed away.
    if (const TFoundDevice* Device = Picked())
        Config.ESP32IP = Device->DeviceIP;
    Config.OutputProtocol = "native"; // a controller found here speaks the native protocol
    // Save runs after the fields are set, so if it throws, Config still holds the new values in
    // memory.
    Config.Save();
    return TBindOutcome::boBound;
}
