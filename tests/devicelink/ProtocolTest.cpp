/*
 * Pins down the device-link wire format by comparing built frames byte for byte with fixed frames,
 * then checks the size limits, the checksum helper, parsing of good and damaged frames, and
 * reading colour payloads back. Every frame here is laid out as 0x55 0xAA, a version byte, the
 * command, a big-endian two-byte payload length, a checksum byte at offset 6, then the payload.
 * The checksum is the low byte of the sum of every frame byte except offset 6: for ping,
 * 0x55+0xAA+0x01+0x04 = 0x104, so 0x04.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "devicelink/CommandPayloads.h"
#include "devicelink/Protocol.h"

namespace {

// One expected frame. Built is produced while the case list is made, so a throw from a builder
// stops the whole test rather than failing one case.
struct TGoldenFrame {
    std::string Name;
    TBytes Built;
    TBytes Expected;
};

TEST(Protocol, BuildsGoldenFrames)
{
    // TColor keeps red in its lowest byte: 0x0000FF goes out as FF 00 00, after the two-byte LED
    // count 00 01.
    const std::vector<TColor> OneRed = {0x0000FF};
    const std::vector<TColor> TwoLeds = {0x00332211, 0x00000000};
    // The expected frame is the same as for OneRed, so the highest byte of a TColor is dropped and
    // never sent.
    const std::vector<TColor> TopByteSet = {0xFF0000FF};
    // Set-config has a two-byte short form holding the value big-endian (60 is 00 3C) and a
    // six-byte long form that adds a flag byte and three colour bytes (300 on FF8000 is 01 2C 01
    // FF 80 00).
    const std::vector<TGoldenFrame> Cases = {
        {"ping", TProtocol::BuildPacket(CMD_PING), {0x55, 0xAA, 0x01, 0x04, 0x00, 0x00, 0x04}},
        {"plain discovery",
         TProtocol::BuildPacket(CMD_DISCOVER),
         {0x55, 0xAA, 0x01, 0x10, 0x00, 0x00, 0x10}},
        {"discovery with ID AB",
         TProtocol::BuildPacket(CMD_DISCOVER, MakeDiscoverPayload("AB")),
         {0x55, 0xAA, 0x01, 0x10, 0x00, 0x02, 0x95, 0x41, 0x42}},
        {"one red LED",
         TProtocol::BuildPacket(CMD_SET_COLOR, MakeColorPayload(OneRed)),
         {0x55, 0xAA, 0x01, 0x01, 0x00, 0x05, 0x06, 0x00, 0x01, 0xFF, 0x00, 0x00}},
        {"top byte never sent",
         TProtocol::BuildPacket(CMD_SET_COLOR, MakeColorPayload(TopByteSet)),
         {0x55, 0xAA, 0x01, 0x01, 0x00, 0x05, 0x06, 0x00, 0x01, 0xFF, 0x00, 0x00}},
        {"two LEDs red green blue order",
         TProtocol::BuildPacket(CMD_SET_COLOR, MakeColorPayload(TwoLeds)),
         {0x55, 0xAA, 0x01, 0x01, 0x00, 0x08, 0x71, 0x00, 0x02, 0x11, 0x22, 0x33, 0x00, 0x00,
          0x00}},
        {"short set-config 60",
         TProtocol::BuildPacket(CMD_SET_CONFIG, MakeSetConfigPayload(60)),
         {0x55, 0xAA, 0x01, 0x02, 0x00, 0x02, 0x40, 0x00, 0x3C}},
        {"long set-config 300 on FF8000",
         TProtocol::BuildPacket(CMD_SET_CONFIG, MakeSetConfigPayload(300, true, 0xFF, 0x80, 0x00)),
         {0x55, 0xAA, 0x01, 0x02, 0x00, 0x06, 0xB5, 0x01, 0x2C, 0x01, 0xFF, 0x80, 0x00}},
    };
    for (const auto& C : Cases)
        EXPECT_EQ(C.Built, C.Expected) << C.Name;
}

TEST(Protocol, LengthFieldLimits)
{
    // 65535 is the most the two-byte length field holds; the frame is that plus the 7 header
    // bytes, 65542, with length bytes FF FF.
    const TBytes Largest(65535, 0xAB);
    const TBytes Frame = TProtocol::BuildPacket(CMD_SET_COLOR, Largest);
    ASSERT_EQ(Frame.size(), 65542u);
    EXPECT_EQ(Frame[4], 0xFF);
    EXPECT_EQ(Frame[5], 0xFF);

    // One byte more no longer fits the length field, so building throws length_error.
    EXPECT_THROW(TProtocol::BuildPacket(CMD_SET_COLOR, TBytes(65536)), std::length_error);
    // A colour payload is 2 bytes plus 3 per LED: 21844 LEDs make 65534 bytes, while 21845 would
    // make 65537 and throws.
    EXPECT_EQ(MakeColorPayload(std::vector<TColor>(21844)).size(), 65534u);
    EXPECT_THROW(MakeColorPayload(std::vector<TColor>(21845)), std::length_error);
}

TEST(Protocol, ChecksumSkipsOffsetSixAndStopsAtLen)
{
    // Index 6, the checksum position, holds 200 and index 9 lies past the requested length, so
    // neither is summed: the other eight add to 278, whose low byte is 22.
    const TBytes Data = {1, 2, 3, 4, 5, 6, 200, 7, 250, 99};
    EXPECT_EQ(TProtocol::CalcChecksumEx(Data, 9), (1 + 2 + 3 + 4 + 5 + 6 + 7 + 250) & 0xFF);
    // A length of 0 sums nothing and gives 0; a length past the data or below zero throws
    // out_of_range.
    EXPECT_EQ(TProtocol::CalcChecksumEx(Data, 0), 0);
    EXPECT_THROW(TProtocol::CalcChecksumEx(Data, 11), std::out_of_range);
    EXPECT_THROW(TProtocol::CalcChecksumEx(Data, -1), std::out_of_range);
}

// One parse input; the expected fields are checked only when Valid is true.
struct TParseCase {
    std::string Name;
    TBytes Buffer;
    bool Valid;
    std::uint8_t Version = 0;
    std::uint8_t CmdID = 0;
    TBytes Payload = {};
};

TEST(Protocol, ParseAcceptsAndRejects)
{
    // Version 2 is accepted as long as the checksum covers it, and bytes beyond the declared
    // length are ignored; a buffer under seven bytes, or shorter than header plus declared length,
    // is refused.
    const std::vector<TParseCase> Cases = {
        {"ping", {0x55, 0xAA, 0x01, 0x04, 0x00, 0x00, 0x04}, true, 1, CMD_PING},
        {"version 2 accepted", {0x55, 0xAA, 0x02, 0x04, 0x00, 0x00, 0x05}, true, 2, CMD_PING},
        {"trailing bytes ignored",
         {0x55, 0xAA, 0x01, 0x04, 0x00, 0x00, 0x04, 0xDE, 0xAD},
         true,
         1,
         CMD_PING},
        {"one red LED",
         {0x55, 0xAA, 0x01, 0x01, 0x00, 0x05, 0x06, 0x00, 0x01, 0xFF, 0x00, 0x00},
         true,
         1,
         CMD_SET_COLOR,
         {0x00, 0x01, 0xFF, 0x00, 0x00}},
        {"reply to set-config",
         {0x55, 0xAA, 0x01, 0x02, 0x00, 0x02, 0x40, 0x00, 0x3C, 0x00},
         true,
         1,
         CMD_SET_CONFIG,
         {0x00, 0x3C}},
        {"empty", {}, false},
        {"six bytes", {0x55, 0xAA, 0x01, 0x04, 0x00, 0x00}, false},
        {"wrong first header byte", {0x54, 0xAA, 0x01, 0x04, 0x00, 0x00, 0x03}, false},
        {"wrong second header byte", {0x55, 0xAB, 0x01, 0x04, 0x00, 0x00, 0x05}, false},
        {"checksum off by one", {0x55, 0xAA, 0x01, 0x04, 0x00, 0x00, 0x05}, false},
        {"shorter than declared length",
         {0x55, 0xAA, 0x01, 0x01, 0x00, 0x05, 0x06, 0x00, 0x01, 0xFF, 0x00},
         false},
        {"payload byte changed",
         {0x55, 0xAA, 0x01, 0x01, 0x00, 0x05, 0x06, 0x00, 0x01, 0xFE, 0x00, 0x00},
         false},
    };
    for (const auto& C : Cases) {
        TProtocolPacket Packet;
        Packet.Payload = {1, 2, 3}; // must be cleared by the parser
        EXPECT_EQ(TProtocol::ParsePacket(C.Buffer, Packet), C.Valid) << C.Name;
        if (!C.Valid)
            continue;
        EXPECT_EQ(Packet.Version, C.Version) << C.Name;
        EXPECT_EQ(Packet.CmdID, C.CmdID) << C.Name;
        EXPECT_EQ(Packet.Length, C.Payload.size()) << C.Name;
        // The parsed checksum must equal byte 6 of the input, where every frame keeps it.
        EXPECT_EQ(Packet.Checksum, C.Buffer[6]) << C.Name;
        EXPECT_EQ(Packet.Payload, C.Payload) << C.Name;
    }
}

TEST(Protocol, FailedParseLeavesPacketCleared)
{
    // A packet full of values must equal a default one after a failed parse, so no field from an
    // earlier frame survives.
    TProtocolPacket Packet{1, 2, 3, 4, {5, 6}};
    EXPECT_FALSE(TProtocol::ParsePacket(TBytes{0x55, 0xAA}, Packet));
    EXPECT_EQ(Packet, TProtocolPacket{});
}

TEST(CommandPayloads, ColorPayloadReadsBackOnlyWhenCountMatches)
{
    // Each LED is three bytes, lowest first: 11 22 33 reads back as 0x332211. The bytes after the
    // two-byte count must match it exactly; a single byte, one byte short, or one byte over gives
    // no value.
    EXPECT_EQ(ReadColorPayload(TBytes{0x00, 0x02, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66}),
              (std::vector<TColor>{0x332211, 0x665544}));
    EXPECT_EQ(ReadColorPayload(TBytes{0x00, 0x00}), std::vector<TColor>{});
    EXPECT_FALSE(ReadColorPayload(TBytes{0x00}));
    EXPECT_FALSE(ReadColorPayload(TBytes{0x00, 0x02, 0x11, 0x22, 0x33}));
    EXPECT_FALSE(ReadColorPayload(TBytes{0x00, 0x01, 0x11, 0x22, 0x33, 0x44}));
}

} // namespace
