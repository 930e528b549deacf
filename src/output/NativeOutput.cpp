/*
 * Sends each frame unchanged as one native colour command through Comm, to the address Host yields
 * at every send.
 */
#include "output/NativeOutput.h"

#include <utility>

#include "devicelink/CommUDP.h"

TNativeOutput::TNativeOutput(TCommUDP* Comm, THostSource Host, std::uint16_t Port)
    : FComm(Comm), FHost(std::move(Host)), FPort(Port)
{
}

void TNativeOutput::SendFrame(std::span<const std::uint32_t> Colors, bool, std::uint32_t)
{
    if (FComm)
        FComm->SendColors(FHost(), FPort, Colors);
}
