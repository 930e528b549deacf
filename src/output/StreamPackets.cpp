/*
 * Builds the datagrams of three streaming LED protocols from one frame of colours, each as a list
 * of byte vectors sent in order, and converts the E1.31 source id to and from text. The DDP and
 * E1.31 builders take their sequence state by reference, so the counters carry on across frames.
 * The helpers write big-endian 16-bit fields and append red, green, blue bytes per LED.
 */
#include "output/StreamPackets.h"

#include <algorithm>

namespace {

void PutU16(TBytes& Out, std::size_t At, std::size_t Value)
{
    // Big-endian: 0x1234 at At gives 0x12, then 0x34. At + 1 must already exist in Out.
    Out[At] = static_cast<std::uint8_t>((Value >> 8) & 0xFF);
    Out[At + 1] = static_cast<std::uint8_t>(Value & 0xFF);
}

void PutRgb(TBytes& Out, std::span<const TColor> Colors)
{
    for (const TColor C : Colors) {
        Out.push_back(GetRValue(C));
        Out.push_back(GetGValue(C));
        Out.push_back(GetBValue(C));
    }
}

// E1.31 flags-and-length: the top nibble 0x7, the length of the layer from this field on.
void PutFlagsLength(TBytes& Out, std::size_t At)
{
    // Out.size() - At is the layer's length only once every byte after At is in, so this runs
    // after the colours are added.
    PutU16(Out, At, 0x7000 | (Out.size() - At));
}

} // namespace

std::vector<TBytes> BuildDdpPackets(std::span<const TColor> Colors, std::uint8_t& Sequence)
{
    std::vector<TBytes> Packets;
    constexpr std::size_t LedsPerPacket = DDP_MAX_DATA / 3;
    for (std::size_t First = 0; First < Colors.size(); First += LedsPerPacket) {
        const std::size_t Count = std::min(LedsPerPacket, Colors.size() - First);
        const bool Last = First + Count == Colors.size();
        // Steps 0 to 1, 14 to 15 and 15 to 1, so zero is never produced.
        Sequence = static_cast<std::uint8_t>(Sequence % 15 + 1);
        // Offset counts bytes, not LEDs, and bytes 4 to 7 carry it as one 32-bit big-endian number
        // in two halves. For 1000 LEDs the packets hold 480, 480 and 40 LEDs at offsets 0, 1440
        // and 2880, and only the third has the push flag.
        const std::size_t Offset = First * 3;
        TBytes P(DDP_HEADER_SIZE, 0);
        P.reserve(DDP_HEADER_SIZE + Count * 3);
        P[0] = static_cast<std::uint8_t>(DDP_FLAGS_V1 | (Last ? DDP_FLAG_PUSH : 0));
        P[1] = Sequence;
        P[2] = DDP_TYPE_RGB8;
        P[3] = DDP_DEST_DISPLAY;
        PutU16(P, 4, Offset >> 16);
        PutU16(P, 6, Offset & 0xFFFF);
        PutU16(P, 8, Count * 3);
        PutRgb(P, Colors.subspan(First, Count));
        Packets.push_back(std::move(P));
    }
    return Packets;
}

std::vector<TBytes> BuildWledPackets(std::span<const TColor> Colors)
{
    std::vector<TBytes> Packets;
    if (Colors.empty())
        return Packets;
    // Up to 490 LEDs fit the two-byte DRGB header. More switch to DNRGB with a two-byte start
    // index: 1000 LEDs go as 489, 489 and 22 LEDs starting at 0, 489 and 978.
    if (Colors.size() <= WLED_DRGB_MAX_LEDS) {
        TBytes P{WLED_DRGB, WLED_TIMEOUT_SECONDS};
        P.reserve(2 + Colors.size() * 3);
        PutRgb(P, Colors);
        Packets.push_back(std::move(P));
        return Packets;
    }
    // The start index is 16 bits wide: LEDs from 65536 on cannot be addressed.
    const std::size_t Total = std::min<std::size_t>(Colors.size(), 65536);
    for (std::size_t First = 0; First < Total; First += WLED_DNRGB_MAX_LEDS) {
        const std::size_t Count = std::min(WLED_DNRGB_MAX_LEDS, Total - First);
        TBytes P{WLED_DNRGB, WLED_TIMEOUT_SECONDS, 0, 0};
        P.reserve(4 + Count * 3);
        PutU16(P, 2, First);
        PutRgb(P, Colors.subspan(First, Count));
        Packets.push_back(std::move(P));
    }
    return Packets;
}

std::vector<TBytes> BuildE131Packets(std::span<const TColor> Colors, const TE131Source& Source,
                                     std::uint16_t FirstUniverse,
                                     std::vector<std::uint8_t>& Sequences)
{
    static constexpr std::uint8_t AcnId[12] = {0x41, 0x53, 0x43, 0x2D, 0x45, 0x31,
                                               0x2E, 0x31, 0x37, 0x00, 0x00, 0x00};
    std::vector<TBytes> Packets;
    // Universe 0 and numbers above the maximum give no packets at all.
    if (FirstUniverse == 0 || FirstUniverse > E131_MAX_UNIVERSE)
        return Packets;
    std::size_t Index = 0;
    for (std::size_t First = 0; First < Colors.size(); First += E131_LEDS_PER_UNIVERSE, ++Index) {
        const std::size_t Universe = FirstUniverse + Index;
        // From FirstUniverse 63998 with 400 LEDs, universes 63998 and 63999 carry 170 LEDs each
        // and the last 60 LEDs are dropped.
        if (Universe > E131_MAX_UNIVERSE)
            break;
        const std::size_t Count = std::min(E131_LEDS_PER_UNIVERSE, Colors.size() - First);
        if (Sequences.size() <= Index)
            Sequences.resize(Index + 1, 0xFF); // the first packet carries 0
        // Wraps from 255 to 0, and each universe offset keeps its own counter.
        const std::uint8_t Sequence = static_cast<std::uint8_t>(Sequences[Index] + 1);
        Sequences[Index] = Sequence;

        // The layout by offset: root preamble and identifier 0 to 15, root flags-length 16, root
        // vector 18, CID 22, framing flags-length 38, vector 40, source name 44, priority 108,
        // sync 109, sequence 111, options 112, universe 113, DMP flags-length 115, DMP fields 117
        // to 124, start code 125, channels from 126.
        TBytes P;
        P.reserve(E131_HEADER_SIZE + Count * 3);
        // Root layer.
        P.insert(P.end(), {0x00, 0x10, 0x00, 0x00});
        P.insert(P.end(), std::begin(AcnId), std::end(AcnId));
        P.insert(P.end(), {0, 0});                   // 16: flags and length
        P.insert(P.end(), {0x00, 0x00, 0x00, 0x04}); // VECTOR_ROOT_E131_DATA
        P.insert(P.end(), Source.Cid.begin(), Source.Cid.end());
        // Framing layer.
        P.insert(P.end(), {0, 0});                   // 38: flags and length
        P.insert(P.end(), {0x00, 0x00, 0x00, 0x02}); // VECTOR_E131_DATA_PACKET
        std::uint8_t Name[64] = {};
        // At most 63 bytes are copied, so the 64-byte field always ends in a zero byte.
        std::copy_n(Source.Name.begin(), std::min<std::size_t>(Source.Name.size(), 63), Name);
        P.insert(P.end(), std::begin(Name), std::end(Name));
        P.push_back(E131_PRIORITY);
        P.insert(P.end(), {0x00, 0x00}); // synchronisation address: none
        P.push_back(Sequence);
        P.push_back(0x00); // options
        P.insert(P.end(), {static_cast<std::uint8_t>(Universe >> 8),
                           static_cast<std::uint8_t>(Universe & 0xFF)});
        // DMP layer.
        P.insert(P.end(), {0, 0});                   // 115: flags and length
        P.push_back(0x02);                           // VECTOR_DMP_SET_PROPERTY
        P.push_back(0xA1);                           // address and data type
        P.insert(P.end(), {0x00, 0x00, 0x00, 0x01}); // first address 0, increment 1
        P.insert(P.end(), {0, 0});                   // 123: property value count
        P.push_back(0x00);                           // DMX start code
        PutRgb(P, Colors.subspan(First, Count));
        // The lengths can only be filled in once the colours are appended. For 170 LEDs the packet
        // is 636 bytes: property count 511, DMP length 521, framing 598 and root 620, each with
        // 0x7 in the top nibble.
        PutU16(P, 123, 1 + Count * 3);
        PutFlagsLength(P, 115);
        PutFlagsLength(P, 38);
        PutFlagsLength(P, 16);
        Packets.push_back(std::move(P));
    }
    return Packets;
}

bool ParseCid(const std::string& Text, std::array<std::uint8_t, 16>& Cid)
{
    // Only exactly 32 characters are accepted, and upper- and lower-case digits both count.
    if (Text.size() != 32)
        return false;
    auto Nibble = [](char C) -> int {
        if (C >= '0' && C <= '9')
            return C - '0';
        if (C >= 'a' && C <= 'f')
            return C - 'a' + 10;
        if (C >= 'A' && C <= 'F')
            return C - 'A' + 10;
        return -1;
    };
    // Built in a copy so that Cid stays untouched when any digit is bad.
    std::array<std::uint8_t, 16> Out{};
    for (std::size_t i = 0; i < 16; ++i) {
        const int Hi = Nibble(Text[2 * i]);
        const int Lo = Nibble(Text[2 * i + 1]);
        if (Hi < 0 || Lo < 0)
            return false;
        Out[i] = static_cast<std::uint8_t>(Hi * 16 + Lo);
    }
    Cid = Out;
    return true;
}

std::string CidToText(const std::array<std::uint8_t, 16>& Cid)
{
    // Always 32 upper-case characters, so ParseCid reads the text back to the same bytes.
    static constexpr char Digits[] = "0123456789ABCDEF";
    std::string Text;
    for (const std::uint8_t B : Cid) {
        Text += Digits[B >> 4];
        Text += Digits[B & 0xF];
    }
    return Text;
}
