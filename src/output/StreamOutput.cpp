/*
 * Keeps a streaming output's last frame and sends it through the encoder and socket. Refresh
 * repeats it so the controller does not time out.
 */
#include "output/StreamOutput.h"

#include <utility>

TStreamOutput::TStreamOutput(TFrameEncoder Encoder, THostSource Host, std::uint16_t Port)
    : FEncoder(std::move(Encoder)), FHost(std::move(Host)), FPort(Port)
{
}

void TStreamOutput::SendFrame(std::span<const std::uint32_t> Colors, bool LightOff,
                              std::uint32_t Now)
{
    // Two off frames in a row send nothing the second time. The first one still goes out, so the
    // controller shows black.
    if (LightOff && FOff)
        return; // black went out once already
    FOff = LightOff;
    FLast.assign(Colors.begin(), Colors.end());
    Transmit(Now);
}

void TStreamOutput::Refresh(std::uint32_t Now)
{
    // Unsigned subtraction keeps the gap right when the millisecond counter wraps. While off,
    // nothing is resent.
    if (!FOff && !FLast.empty() && Now - FLastSend >= RESEND_MS)
        Transmit(Now);
}

void TStreamOutput::Transmit(std::uint32_t Now)
{
    FLastSend = Now;
    const std::string Host = FHost ? FHost() : std::string();
    for (const TBytes& Packet : FEncoder(FLast))
        FSender.Send(Packet, Host, FPort);
}
