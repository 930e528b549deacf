/*
 * Rebuilds LED frames from UDP datagrams of one streaming protocol and gives the WLED information
 * page and the default ports. Handle sends each datagram to the parser for the chosen protocol.
 * The parser checks the header, writes the RGB bytes into FBuffer at the right LED index through
 * Put, and, when the protocol's end-of-frame rule is met, hands the whole buffer out through Take.
 * FBuffer persists between datagrams, so the chunks of one frame are put together across calls. In
 * native mode Handle returns an invalid outcome with no frame.
 */
#include "sim/StreamReceiver.h"

#include <algorithm>
#include <cstring>

namespace {

std::size_t U16(std::span<const std::uint8_t> D, std::size_t At)
{
    // Big-endian: bytes 0x01 0x2C give 300. U32 joins two of these.
    return (static_cast<std::size_t>(D[At]) << 8) | D[At + 1];
}

std::size_t U32(std::span<const std::uint8_t> D, std::size_t At)
{
    return (U16(D, At) << 16) | U16(D, At + 2);
}

// An E1.31 flags-and-length field: flags 0x7 and the length from this field to the end.
bool FlagsLengthOk(std::span<const std::uint8_t> D, std::size_t At)
{
    const std::size_t V = U16(D, At);
    return (V >> 12) == 0x7 && (V & 0x0FFF) == D.size() - At;
}

} // namespace

std::string WledInfoJson(const std::string& Name, const std::string& Version, std::size_t Leds)
{
    // Escapes quote and backslash and drops control characters below 0x20 entirely.
    auto Quoted = [](const std::string& Text) {
        std::string Out = "\"";
        for (const char C : Text) {
            if (C == '"' || C == '\\')
                Out += '\\';
            if (static_cast<unsigned char>(C) >= 0x20)
                Out += C;
        }
        return Out + "\"";
    };
    return "{\"ver\":" + Quoted(Version) + ",\"name\":" + Quoted(Name) +
           ",\"leds\":{\"count\":" + std::to_string(Leds) + ",\"rgbw\":false}}";
}

std::optional<TSimProtocol> SimProtocolByName(const std::string& Name)
{
    if (Name == "native")
        return TSimProtocol::spNative;
    if (Name == "ddp")
        return TSimProtocol::spDdp;
    if (Name == "wled")
        return TSimProtocol::spWled;
    if (Name == "e131")
        return TSimProtocol::spE131;
    return std::nullopt;
}

std::uint16_t SimProtocolPort(TSimProtocol Protocol)
{
    switch (Protocol) {
    case TSimProtocol::spDdp:
        return 4048;
    case TSimProtocol::spWled:
        return 21324;
    case TSimProtocol::spE131:
        return 5568;
    case TSimProtocol::spNative:
        break;
    }
    return 10080;
}

TStreamReceiver::TStreamReceiver(TSimProtocol Protocol, std::size_t StripLeds,
                                 std::uint16_t FirstUniverse)
    : FProtocol(Protocol), FStripLeds(StripLeds), FFirstUniverse(FirstUniverse)
{
}

TStreamReceiver::TOutcome TStreamReceiver::Handle(std::span<const std::uint8_t> Datagram)
{
    switch (FProtocol) {
    case TSimProtocol::spDdp:
        return HandleDdp(Datagram);
    case TSimProtocol::spWled:
        return HandleWled(Datagram);
    case TSimProtocol::spE131:
        return HandleE131(Datagram);
    case TSimProtocol::spNative:
        break;
    }
    return {};
}

void TStreamReceiver::Put(std::size_t FirstLed, std::span<const std::uint8_t> Rgb)
{
    const std::size_t Count = Rgb.size() / 3;
    // The buffer grows to fit and the gap is filled with 0, so LEDs no chunk has written stay
    // black. Red ends up in the low byte, blue in bits 16 to 23.
    if (FBuffer.size() < FirstLed + Count)
        FBuffer.resize(FirstLed + Count, 0);
    for (std::size_t i = 0; i < Count; ++i)
        FBuffer[FirstLed + i] = static_cast<TColor>(Rgb[3 * i]) |
                                (static_cast<TColor>(Rgb[3 * i + 1]) << 8) |
                                (static_cast<TColor>(Rgb[3 * i + 2]) << 16);
}

std::vector<TColor> TStreamReceiver::Take()
{
    std::vector<TColor> Frame;
    // Swapping leaves FBuffer empty, so the next frame starts from nothing.
    Frame.swap(FBuffer);
    return Frame;
}

TStreamReceiver::TOutcome TStreamReceiver::HandleDdp(std::span<const std::uint8_t> D)
{
    TOutcome Out;
    if (D.size() < 10 || (D[0] & 0xC0) != 0x40 || D[2] != 0x0B || D[3] != 1)
        return Out;
    const std::size_t Offset = U32(D, 4);
    const std::size_t Length = U16(D, 8);
    // The length field must match the datagram exactly, both offset and length must be whole LEDs,
    // and a datagram carries at most 1440 bytes (480 LEDs). A byte offset of 30 becomes LED 10.
    if (Length != D.size() - 10 || Length % 3 != 0 || Offset % 3 != 0 || Length > 1440)
        return Out;
    Out.Valid = true;
    Put(Offset / 3, D.subspan(10));
    // Chunks without the push bit only fill the buffer; the chunk with it ends the frame.
    if (D[0] & 0x01)
        Out.Frame = Take();
    return Out;
}

TStreamReceiver::TOutcome TStreamReceiver::HandleWled(std::span<const std::uint8_t> D)
{
    TOutcome Out;
    // A type-2 datagram is a whole frame of up to 490 LEDs, starting at LED 0.
    if (D.size() >= 2 && D[0] == 2 && (D.size() - 2) % 3 == 0 && (D.size() - 2) / 3 <= 490) {
        Out.Valid = true;
        FBuffer.clear();
        Put(0, D.subspan(2));
        Out.Frame = Take();
    } else if (D.size() >= 4 && D[0] == 4 && (D.size() - 4) % 3 == 0 && (D.size() - 4) / 3 <= 489) {
        Out.Valid = true;
        const std::size_t Start = U16(D, 2);
        const std::size_t Count = (D.size() - 4) / 3;
        if (Start == 0)
            FBuffer.clear();
        Put(Start, D.subspan(4));
        // A chunk that starts at 0 begins a new frame. A frame ends with a chunk shorter than 489
        // LEDs or one that reaches the strip's end. For a 1000-LED strip, chunks at 0 and 489 only
        // fill the buffer, and the chunk at 978 ends the frame. With a strip length of 0, every
        // chunk ends a frame.
        if (Count < 489 || Start + Count >= FStripLeds)
            Out.Frame = Take();
    }
    return Out;
}

TStreamReceiver::TOutcome TStreamReceiver::HandleE131(std::span<const std::uint8_t> D)
{
    static constexpr std::uint8_t AcnId[12] = {0x41, 0x53, 0x43, 0x2D, 0x45, 0x31,
                                               0x2E, 0x31, 0x37, 0x00, 0x00, 0x00};
    TOutcome Out;
    if (D.size() < 126 || U16(D, 0) != 0x0010 || U16(D, 2) != 0 ||
        std::memcmp(D.data() + 4, AcnId, 12) != 0 || !FlagsLengthOk(D, 16) || U32(D, 18) != 4 ||
        !FlagsLengthOk(D, 38) || U32(D, 40) != 2 || !FlagsLengthOk(D, 115) || D[117] != 0x02 ||
        D[118] != 0xA1 || U16(D, 119) != 0 || U16(D, 121) != 1 || U16(D, 123) != D.size() - 125 ||
        D[125] != 0)
        return Out;
    const std::size_t Universe = U16(D, 113);
    const std::size_t Channels = D.size() - 126;
    // Universes below the first one and data above 512 channels are rejected.
    if (Universe < FFirstUniverse || Channels > 512)
        return Out;
    Out.Valid = true;
    const std::size_t Index = Universe - FFirstUniverse;
    if (FSequences.size() <= Index)
        FSequences.resize(Index + 1, -1);
    // The sequence number is stored per universe index, and missing entries are filled with -1.
    FSequences[Index] = D[111];
    if (Index == 0)
        FBuffer.clear();
    // Each universe holds 170 LEDs (510 of its 512 channels); a trailing partial LED is left out.
    // For a 300-LED strip, universe 1 with 510 channels fills LEDs 0 to 169, and universe 2 with
    // 390 channels fills LEDs 170 to 299 and ends the frame.
    const std::size_t First = Index * 170;
    Put(First, D.subspan(126, Channels - Channels % 3));
    if (Channels < 510 || First + Channels / 3 >= FStripLeds)
        Out.Frame = Take();
    return Out;
}
