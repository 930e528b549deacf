// The streaming protocols' packets against byte arrays written out by hand.
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "output/StreamPackets.h"

namespace {

// LED i gets red i, green i + 1, blue 255 - i (as 0x00BBGGRR).
std::vector<TColor> Ramp(std::size_t Count)
{
    // The uint8_t casts wrap each channel past 255, so ramps longer than 256 LEDs repeat; LED 300,
    // for example, has red 44, green 45 and blue 211. RampBytes casts the same way, so both agree
    // for any length.
    std::vector<TColor> C(Count);
    for (std::size_t i = 0; i < Count; ++i)
        C[i] = RGB(static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i + 1),
                   static_cast<std::uint8_t>(255 - i));
    return C;
}

// The RGB bytes of Colors[First, First + Count).
TBytes RampBytes(std::size_t First, std::size_t Count)
{
    // Writes red, green, blue for each LED, the byte order that every packet builder here is
    // checked against after its header.
    TBytes B;
    for (std::size_t i = First; i < First + Count; ++i)
        B.insert(B.end(), {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i + 1),
                           static_cast<std::uint8_t>(255 - i)});
    return B;
}

TBytes Head(const TBytes& P, std::size_t N)
{
    // Head and Tail expect N and From to be at most P.size(); both copy, leaving the packet
    // unchanged.
    return TBytes(P.begin(), P.begin() + static_cast<std::ptrdiff_t>(N));
}

TBytes Tail(const TBytes& P, std::size_t From)
{
    return TBytes(P.begin() + static_cast<std::ptrdiff_t>(From), P.end());
}

const std::vector<TColor> TwoLeds = {0x0000FF, 0x123456}; // red; R 56 G 34 B 12

TEST(DdpPackets, OneSmallFrameIsOnePushedPacket)
{
    std::uint8_t Seq = 0;
    // Starting from 0 the packet carries sequence 1 and Seq is left at 1; the header's last two
    // bytes, 0x00 0x06, are the 6 data bytes of the two LEDs. An empty frame builds no packet and
    // does not move Seq.
    const auto P = BuildDdpPackets(TwoLeds, Seq);
    ASSERT_EQ(P.size(), 1u);
    EXPECT_EQ(P[0], (TBytes{0x41, 0x01, 0x0B, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x06, 0xFF, 0x00,
                            0x00, 0x56, 0x34, 0x12}));
    EXPECT_TRUE(BuildDdpPackets({}, Seq).empty());
    EXPECT_EQ(Seq, 1);
}

TEST(DdpPackets, SplitsAt480LedsWithPushOnTheLastAndSequenceWrapping)
{
    struct TCase {
        std::size_t Leds;
        std::uint8_t SeqBefore;
        std::vector<TBytes> Headers;
    };
    // Each packet carries at most 480 LEDs, 1440 bytes (0x05A0), and bytes 6-7 hold its data
    // offset: for 1000 LEDs the third packet starts at 0x0B40 = 2880 and holds 0x0078 = 120 bytes,
    // the last 40 LEDs. Only the last packet's first byte is 0x41 instead of 0x40, and each packet
    // takes the next sequence number, going from 15 back to 1 so that 0 is skipped.
    const TCase Cases[] = {
        {480, 3, {{0x41, 0x04, 0x0B, 0x01, 0, 0, 0, 0, 0x05, 0xA0}}},
        {481,
         14,
         {{0x40, 0x0F, 0x0B, 0x01, 0, 0, 0, 0, 0x05, 0xA0},
          {0x41, 0x01, 0x0B, 0x01, 0, 0, 0x05, 0xA0, 0x00, 0x03}}},
        {1000,
         15,
         {{0x40, 0x01, 0x0B, 0x01, 0, 0, 0, 0, 0x05, 0xA0},
          {0x40, 0x02, 0x0B, 0x01, 0, 0, 0x05, 0xA0, 0x05, 0xA0},
          {0x41, 0x03, 0x0B, 0x01, 0, 0, 0x0B, 0x40, 0x00, 0x78}}},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Leds);
        std::uint8_t Seq = C.SeqBefore;
        const auto P = BuildDdpPackets(Ramp(C.Leds), Seq);
        ASSERT_EQ(P.size(), C.Headers.size());
        std::size_t Led = 0;
        for (std::size_t i = 0; i < P.size(); ++i) {
            EXPECT_EQ(Head(P[i], 10), C.Headers[i]);
            // The LED count is taken from each packet's size, so the loop also checks that the
            // payloads follow on without gap or overlap and add up to every LED.
            const std::size_t Count = (P[i].size() - 10) / 3;
            EXPECT_EQ(Tail(P[i], 10), RampBytes(Led, Count));
            Led += Count;
        }
        EXPECT_EQ(Led, C.Leds);
    }
}

TEST(WledPackets, DrgbUpTo490LedsThenDnrgbChunksOf489)
{
    // Up to 490 LEDs make one packet, the two bytes 0x02 0x02 followed by each LED's RGB; no LEDs
    // make no packet.
    EXPECT_EQ(BuildWledPackets(TwoLeds),
              (std::vector<TBytes>{{0x02, 0x02, 0xFF, 0x00, 0x00, 0x56, 0x34, 0x12}}));
    EXPECT_TRUE(BuildWledPackets({}).empty());

    struct TCase {
        std::size_t Leds;
        std::vector<TBytes> Headers; // first two or four bytes
        std::vector<std::size_t> Counts;
    };
    // Above 490 LEDs the frame is cut into chunks of 489, each headed by four bytes whose last two
    // give the chunk's first LED: 0x01E9 = 489 and 0x03D2 = 978. So 491 LEDs give 489 + 2, 978
    // give exactly two full chunks, and 979 spill one LED into a third.
    const TCase Cases[] = {
        {490, {{0x02, 0x02}}, {490}},
        {491, {{0x04, 0x02, 0x00, 0x00}, {0x04, 0x02, 0x01, 0xE9}}, {489, 2}},
        {978, {{0x04, 0x02, 0x00, 0x00}, {0x04, 0x02, 0x01, 0xE9}}, {489, 489}},
        {979,
         {{0x04, 0x02, 0x00, 0x00}, {0x04, 0x02, 0x01, 0xE9}, {0x04, 0x02, 0x03, 0xD2}},
         {489, 489, 1}},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Leds);
        const auto P = BuildWledPackets(Ramp(C.Leds));
        ASSERT_EQ(P.size(), C.Headers.size());
        std::size_t Led = 0;
        for (std::size_t i = 0; i < P.size(); ++i) {
            const std::size_t HeadSize = C.Headers[i].size();
            EXPECT_EQ(Head(P[i], HeadSize), C.Headers[i]);
            EXPECT_EQ(Tail(P[i], HeadSize), RampBytes(Led, C.Counts[i]));
            Led += C.Counts[i];
        }
    }
}

TE131Source TestSource()
{
    TE131Source S;
    // The CID counts up from 0xA0 to 0xAF, so a byte written in the wrong place shows up in the
    // comparison.
    std::iota(S.Cid.begin(), S.Cid.end(), std::uint8_t{0xA0});
    return S;
}

TEST(E131Packets, OneLedPacketHasEveryLayerByteForByte)
{
    std::vector<std::uint8_t> Seqs;
    const auto P = BuildE131Packets(std::vector<TColor>{0x123456}, TestSource(), 7, Seqs);
    ASSERT_EQ(P.size(), 1u);
    // For this 129-byte packet each length field counts from its own layer's start to the end:
    // root 129 - 16 = 113, framing 129 - 38 = 91, DMP 129 - 115 = 14.
    TBytes Expected = {
        0x00, 0x10, 0x00, 0x00, // preamble, postamble
        0x41, 0x53, 0x43, 0x2D, 0x45, 0x31, 0x2E, 0x31, 0x37, 0x00, 0x00, 0x00, // ACN id
        0x70, 0x71,                                                             // root: 113 bytes
        0x00, 0x00, 0x00, 0x04,                                                 // root vector
        0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xAA, 0xAB,
        0xAC, 0xAD, 0xAE, 0xAF, // CID
        0x70, 0x5B,             // framing: 91 bytes
        0x00, 0x00, 0x00, 0x02, // framing vector
        'H',  'a',  'l',  'o',  'v',  'a',  'n',  'e'};
    Expected.resize(Expected.size() + 56, 0); // source name padded to 64 bytes
    const TBytes Rest = {0x64,                // priority 100
                         0x00, 0x00,          // synchronisation address
                         0x00,                // sequence
                         0x00,                // options
                         0x00, 0x07,          // universe 7
                         0x70, 0x0E,          // DMP: 14 bytes
                         0x02, 0xA1, 0x00, 0x00, 0x00, 0x01, 0x00, 0x04, // start code + 3 channels
                         0x00,                                           // start code
                         0x56, 0x34, 0x12};
    Expected.insert(Expected.end(), Rest.begin(), Rest.end());
    EXPECT_EQ(P[0], Expected);
}

TEST(E131Packets, SplitsAt170LedsPerUniverseWithOwnSequences)
{
    std::vector<std::uint8_t> Seqs;
    const TE131Source S = TestSource();
    // 396 LEDs: universes 3, 4, 5 with 170, 170 and 56 LEDs.
    auto P = BuildE131Packets(Ramp(396), S, 3, Seqs);
    ASSERT_EQ(P.size(), 3u);
    const std::size_t Counts[] = {170, 170, 56};
    std::size_t Led = 0;
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const TBytes& U = P[i];
        // Every packet has 126 header bytes before the RGB data, so a full universe of 170 LEDs is
        // 126 + 510 = 636 bytes and the last, with 56 LEDs, is 294. The root length keeps 0x7 in
        // the top nibble of bytes 16-17 and Size - 16 in the low 12 bits: 620 = 0x26C gives 0x72
        // 0x6C.
        const std::size_t Size = 126 + Counts[i] * 3;
        ASSERT_EQ(U.size(), Size);
        EXPECT_EQ((TBytes{U[16], U[17]}),
                  (TBytes{static_cast<std::uint8_t>(0x70 | ((Size - 16) >> 8)),
                          static_cast<std::uint8_t>((Size - 16) & 0xFF)}));
        EXPECT_EQ((TBytes{U[113], U[114]}), (TBytes{0x00, static_cast<std::uint8_t>(3 + i)}));
        // Byte 111 is the sequence, 0 for every universe with a fresh Seqs, and bytes 113-114 the
        // universe, counting up from the first one given, 3.
        EXPECT_EQ(U[111], 0); // every universe counts from 0
        EXPECT_EQ(Tail(U, 126), RampBytes(Led, Counts[i]));
        Led += Counts[i];
    }
    // A full universe: 636 bytes, root 0x726C, framing 0x7256, DMP 0x7209, 511 values.
    EXPECT_EQ((TBytes{P[0][16], P[0][17], P[0][38], P[0][39], P[0][115], P[0][116], P[0][123],
                      P[0][124]}),
              (TBytes{0x72, 0x6C, 0x72, 0x56, 0x72, 0x09, 0x01, 0xFF}));

    // The next frame: each universe's own number goes on, and 255 wraps to 0.
    Seqs[1] = 0xFF;
    // Seqs is indexed from the first universe, so Seqs[1] belongs to universe 4: its 255 advances
    // to 0 while universes 3 and 5 go from the first frame's 0 to 1.
    P = BuildE131Packets(Ramp(396), S, 3, Seqs);
    EXPECT_EQ((TBytes{P[0][111], P[1][111], P[2][111]}), (TBytes{1, 0, 1}));
}

TEST(E131Packets, StopsAtTheLastUniverseAndRejectsUniverseZero)
{
    std::vector<std::uint8_t> Seqs;
    // Starting at 63998, three universes' worth of LEDs builds only 63998 and 63999 and drops the
    // last 56 LEDs; a first universe of 0 builds nothing.
    EXPECT_EQ(BuildE131Packets(Ramp(396), TestSource(), 63998, Seqs).size(), 2u);
    EXPECT_TRUE(BuildE131Packets(Ramp(3), TestSource(), 0, Seqs).empty());
}

TEST(E131Cid, TextRoundTripsAndRejectsAnythingElse)
{
    std::array<std::uint8_t, 16> Cid{};
    // ParseCid takes lower-case hex and CidToText writes upper case, so the round trip changes
    // only letter case; byte 10 comes from "aa".
    ASSERT_TRUE(ParseCid("00112233445566778899aabbccddeeff", Cid));
    EXPECT_EQ(Cid[10], 0xAA);
    EXPECT_EQ(CidToText(Cid), "00112233445566778899AABBCCDDEEFF");
    // Exactly 32 hex digits are needed: empty text, 4 digits, 31 digits, a non-hex G among 32
    // characters and 33 digits are all refused.
    for (const char* Bad :
         {"", "0011", "00112233445566778899AABBCCDDEEF", "00112233445566778899AABBCCDDEEFG",
          "00112233445566778899AABBCCDDEEFF0"})
        EXPECT_FALSE(ParseCid(Bad, Cid)) << Bad;
}

} // namespace
