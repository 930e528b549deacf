/*
 * Hot key backend that refuses every key and offers no event handle and no events.
 */
#include "platform/null/NullHotKey.h"

THotKeyResult TNullHotKey::Register(std::uint16_t /*Code*/)
{
    return THotKeyResult::hkrUnsupported;
}

void TNullHotKey::Unregister() {}

int TNullHotKey::EventHandle() const
{
    return -1;
}

int TNullHotKey::DispatchEvents()
{
    return 0;
}
