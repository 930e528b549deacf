#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

// One controller found by the binding wizard, as its latest answer described it.
struct TFoundDevice {
    std::int32_t DeviceType = 0; // "DEVICE" as a decimal number; 0 when absent or not a number
    std::string Version;         // "V": firmware version text
    bool HasWIFI = false;        // "WIFI" is exactly "1"
    bool HasUART = false;        // "UART" is exactly "1"
    std::string DeviceID;        // "ID": serial number and identity in the list
    std::string DeviceIP;        // dotted IPv4 address the answer came from
    bool IsBinded = false;       // never set by this program
    double LastUpdate = 0;       // local time of the latest answer, OLE Automation date

    friend bool operator==(const TFoundDevice&, const TFoundDevice&) = default;
};

// The controllers found so far, in the order in which they first answered. Identity is
// DeviceID compared exactly; lookups by ID take constant time. Used on one thread only (the
// wizard's UI thread).
class TDeviceList {
public:
    // Appends a copy; returns its index.
    std::size_t AddDevice(const TFoundDevice& Device);
    // The first entry with this ID; false and Index -1 when there is none.
    bool FindByDeviceID(const std::string& ID, std::ptrdiff_t& Index) const;
    // The entry itself, for updating in place; throws std::out_of_range for a bad index.
    TFoundDevice& GetItem(std::size_t Index);
    // The entry itself, read only; throws std::out_of_range for a bad index.
    const TFoundDevice& GetItem(std::size_t Index) const;
    // Removes the first entry with this ID; false when there is none.
    bool RemoveByDeviceID(const std::string& ID);
    // Number of entries.
    std::size_t GetDeviceCount() const noexcept { return FItems.size(); }
    // A copy of an entry; throws std::out_of_range("设备索引超出范围") for a bad index.
    TFoundDevice GetDevice(std::ptrdiff_t Index) const;
    // Removes every entry.
    void Clear() noexcept
    {
        FItems.clear();
        FIndex.clear();
    }

private:
    void Reindex();

    std::vector<std::unique_ptr<TFoundDevice>> FItems;
    std::unordered_map<std::string, std::size_t> FIndex; // ID -> index of its first entry
};
