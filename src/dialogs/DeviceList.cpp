/*
 * Keeps found controllers as owned entries in a vector, in first-answer order, with a hash map
 * from device ID to the position of its first entry. AddDevice and RemoveByDeviceID keep the map
 * in step with the vector. GetItem returns references into the entries for in-place updates; each
 * entry is owned through a pointer, so its address does not change when the vector grows.
 */
#include "dialogs/DeviceList.h"

#include <stdexcept>

namespace {

const char* const INDEX_OUT_OF_RANGE = "设备索引超出范围";

} // namespace

std::size_t TDeviceList::AddDevice(const TFoundDevice& Device)
{
    FItems.push_back(std::make_unique<TFoundDevice>(Device));
    const std::size_t Index = FItems.size() - 1;
    FIndex.try_emplace(Device.DeviceID, Index); // a later duplicate is never the first match
    return Index;
}

bool TDeviceList::FindByDeviceID(const std::string& ID, std::ptrdiff_t& Index) const
{
    const auto Found = FIndex.find(ID);
    if (Found == FIndex.end()) {
        Index = -1;
        return false;
    }
    Index = static_cast<std::ptrdiff_t>(Found->second);
    return true;
}

TFoundDevice& TDeviceList::GetItem(std::size_t Index)
{
    if (Index >= FItems.size())
        throw std::out_of_range(INDEX_OUT_OF_RANGE);
    return *FItems[Index];
}

const TFoundDevice& TDeviceList::GetItem(std::size_t Index) const
{
    if (Index >= FItems.size())
        throw std::out_of_range(INDEX_OUT_OF_RANGE);
    return *FItems[Index];
}

bool TDeviceList::RemoveByDeviceID(const std::string& ID)
{
    std::ptrdiff_t Index = -1;
    if (!FindByDeviceID(ID, Index))
        return false;
    // With IDs A, B, A at 0, 1, 2, removing A leaves B, A at 0, 1, and the rebuilt map then finds
    // A at 1.
    FItems.erase(FItems.begin() + Index);
    Reindex(); // the entries behind it moved up
    return true;
}

void TDeviceList::Reindex()
{
    FIndex.clear();
    for (std::size_t i = 0; i < FItems.size(); ++i)
        FIndex.try_emplace(FItems[i]->DeviceID, i);
}

TFoundDevice TDeviceList::GetDevice(std::ptrdiff_t Index) const
{
    // A negative index is rejected before the unsigned comparison.
    if (Index < 0 || static_cast<std::size_t>(Index) >= FItems.size())
        throw std::out_of_range(INDEX_OUT_OF_RANGE);
    return *FItems[static_cast<std::size_t>(Index)];
}
