#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "devicelink/ProtocolPacket.h"
#include "dialogs/DeviceList.h"

class TAmbientConfig;

// What one tick of the search asks the window to do.
struct TSearchTick {
    std::size_t FirstNewButton = 0; // make device buttons for FirstNewButton..ButtonCount-1
    std::size_t ButtonCount = 0;
    bool HideError = false; // the list is not empty: hide the error panel
    bool ShowError = false; // nothing answered for the time-out: show the error panel once
};

// Outcome of a bind request.
enum class TBindOutcome : std::uint8_t {
    boNoDevice = 0,    // the list is empty
    boNoSelection = 1, // several controllers and none picked
    boBound = 2,       // the settings hold the picked controller and are saved
};

// The binding wizard's search without any window: the list of controllers found, the pick,
// the time-out of the error panel and the bind decision. Used on the UI thread only.
class TDeviceSearch {
public:
    // Nothing answered for this long after the search started: the error panel shows.
    static constexpr std::uint32_t SEARCH_TIMEOUT_MS = 5000;
    // Controllers listed at most; answers from further ones are ignored.
    static constexpr std::size_t MAX_DEVICES = 64;

    // Reads a device-information answer from FromIP received at Now (OLE date); nothing for
    // another command or an answer without a device ID. Safe on any thread.
    static std::optional<TFoundDevice> DeviceFromReply(const TProtocolPacket& Packet,
                                                       const std::string& FromIP, double Now);

    // Starts (or restarts) the search at NowTick: no pick, the time-out counted afresh.
    void Start(std::uint32_t NowTick);
    // Adds a new controller or refreshes a known one (type, version, flags, address, time);
    // true when it was new. A new one also ends the time-out state. A new one beyond
    // MAX_DEVICES is ignored; the first such one is reported with one line on stderr.
    bool UpdateDeviceList(const TFoundDevice& Device);
    // One tick of the search timer at NowTick (elapsed time taken modulo 2^32).
    TSearchTick Tick(std::uint32_t NowTick);
    // Records that the error panel was hidden.
    void ErrorHidden() noexcept { FSearchTimeoutShown = false; }

    // Picks list entry Index as the controller to bind; nullptr for an invalid index.
    const TFoundDevice* Pick(std::size_t Index);
    // Binds the picked controller (a lone controller is picked without asking): writes its
    // ID and current address into Config and saves it. Throws what Config.Save throws.
    TBindOutcome Bind(TAmbientConfig& Config);

    // Serial number of the picked controller (trimmed); empty until a pick.
    const std::string& DeviceID() const noexcept { return FDeviceID; }
    // The picked entry, or nullptr.
    const TFoundDevice* Picked() const;
    const TDeviceList& Devices() const noexcept { return FDeviceList; }
    bool SearchTimeoutShown() const noexcept { return FSearchTimeoutShown; }

private:
    TDeviceList FDeviceList;
    std::string FDeviceID;
    std::optional<std::size_t> FPickedIndex;
    std::uint32_t FSearchStartTick = 0;
    bool FSearchTimeoutShown = false;
    std::size_t FButtonCount = 0;
    bool FFullReported = false;
};
