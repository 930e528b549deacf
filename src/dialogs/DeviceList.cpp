#include "dialogs/DeviceList.h"

#include <stdexcept>

namespace {

const char* const INDEX_OUT_OF_RANGE = "设备索引超出范围";

} // namespace

std::size_t TDeviceList::AddDevice(const TFoundDevice& Device)
{
    FItems.push_back(std::make_unique<TFoundDevice>(Device));
    return FItems.size() - 1;
}

bool TDeviceList::FindByDeviceID(const std::string& ID, std::ptrdiff_t& Index) const
{
    for (std::size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i]->DeviceID == ID) {
            Index = static_cast<std::ptrdiff_t>(i);
            return true;
        }
    Index = -1;
    return false;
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
    FItems.erase(FItems.begin() + Index);
    return true;
}

TFoundDevice TDeviceList::GetDevice(std::ptrdiff_t Index) const
{
    if (Index < 0 || static_cast<std::size_t>(Index) >= FItems.size())
        throw std::out_of_range(INDEX_OUT_OF_RANGE);
    return *FItems[static_cast<std::size_t>(Index)];
}
