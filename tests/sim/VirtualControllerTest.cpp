/*
 * Tests the device simulator and its helpers. TVirtualController takes datagrams with a time point
 * and returns an optional reply and an Accepted flag. It counts bad input, answers discovery,
 * applies configuration and darkens the strip after its auto-off delay. FrameRecordLine turns a
 * packet into one JSON line, RenderStripPreview draws the strip with terminal colour codes, and
 * ParseSimOptions reads the command line. TStreamReceiver assembles DDP and WLED streams into
 * frames, and those datagrams are written out by hand instead of with TProtocol::BuildPacket.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

#include "devicelink/CommandPayloads.h"
#include "devicelink/Protocol.h"
#include "sim/FrameRecord.h"
#include "sim/SimOptions.h"
#include "sim/StripPreview.h"
#include "sim/VirtualController.h"

namespace {

using namespace std::chrono_literals;
using TClock = TVirtualController::TClock;
// A fixed zero time point from which every test time is counted.
const TClock::time_point T0{};

TBytes Text(const std::string& S)
{
    return TBytes(S.begin(), S.end());
}

TBytes Frame(std::uint8_t Cmd, const TBytes& Payload = {})
{
    return TProtocol::BuildPacket(Cmd, Payload);
}

TEST(VirtualController, CountsBadInputAndKeepsAnswering)
{
    TBytes BadSum = Frame(CMD_PING);
    // Flipping one bit in byte 6, which in the replies below follows the two-byte length, makes
    // the checksum fail.
    BadSum[6] ^= 0x01;
    // Expected counts: valid frames, bad frames, bad payloads, ignored.
    using TCounts = std::vector<std::uint64_t>;
    struct TCase {
        std::string Name;
        TBytes Datagram;
        TCounts Expected;
    };
    // Broken framing counts only as a bad frame. A well-formed frame whose payload does not fit
    // counts as a frame and as a bad payload. A colour payload whose LED count asks for more or
    // fewer RGB triplets than it carries is refused, as is a config payload of 3 bytes. A
    // discovery for another ID and an unknown command are counted as ignored.
    const std::vector<TCase> Cases = {
        {"empty", {}, {0, 1, 0, 0}},
        {"short", {0x55, 0xAA, 0x01}, {0, 1, 0, 0}},
        {"wrong header", {0xAA, 0x55, 0x01, 0x04, 0x00, 0x00, 0x04}, {0, 1, 0, 0}},
        {"bad checksum", BadSum, {0, 1, 0, 0}},
        {"LED count above payload", Frame(CMD_SET_COLOR, {0x00, 0x02, 1, 2, 3}), {1, 0, 1, 0}},
        {"LED count below payload", Frame(CMD_SET_COLOR, {0x00, 0x01, 1, 2, 3, 4}), {1, 0, 1, 0}},
        {"no LED count", Frame(CMD_SET_COLOR, {0x00}), {1, 0, 1, 0}},
        {"set-config of 3 bytes", Frame(CMD_SET_CONFIG, {0, 1, 2}), {1, 0, 1, 0}},
        {"discovery of another ID", Frame(CMD_DISCOVER, Text("OTHER")), {1, 0, 0, 1}},
        {"unknown command", Frame(0x7F, {1, 2}), {1, 0, 0, 1}},
    };
    for (const auto& C : Cases) {
        // A new controller per case makes every count start from zero.
        TVirtualController Sim(TSimDevice{});
        const auto Out = Sim.Handle(C.Datagram, T0);
        EXPECT_FALSE(Out.Reply) << C.Name;
        EXPECT_FALSE(Out.Accepted) << C.Name;
        const TSimCounters& N = Sim.Counters();
        EXPECT_EQ((TCounts{N.Frames, N.BadFrames, N.BadPayloads, N.Ignored}), C.Expected) << C.Name;
        EXPECT_EQ(N.ColorFrames, 0u) << C.Name;
        // After bad input the device still answers discovery and shows nothing.
        EXPECT_TRUE(Sim.Handle(Frame(CMD_DISCOVER), T0).Reply) << C.Name;
        EXPECT_FALSE(Sim.IsLit(T0)) << C.Name;
    }
}

TEST(VirtualController, AnswersDiscoveryWithItsIdentity)
{
    TSimDevice Device;
    Device.ID = "S1";
    Device.DeviceType = 3;
    Device.Firmware = "2.0";
    Device.Layout = TSimLayout{20, 33, 20, 0};
    Device.Indicator = TSimIndicator{true, RGB(0xFF, 0x80, 0x00)};
    TVirtualController Sim(Device);
    // IND is an on flag followed by the colour as RRGGBB, here "01" and "FF8000". LL, LT, LR and
    // LB give the layout.
    const std::string Expected = "ID=S1;DEVICE=3;V=2.0;WIFI=1;UART=0;IND=01FF8000;LL=20;LT=33;"
                                 "LR=20;LB=0";
    EXPECT_EQ(Sim.Handle(Frame(CMD_DISCOVER), T0).Reply, Frame(CMD_DEVICE_INFO, Text(Expected)));
    // A discovery that carries this device's own ID is also answered.
    EXPECT_EQ(Sim.Handle(Frame(CMD_DISCOVER, Text("S1")), T0).Reply,
              Frame(CMD_DEVICE_INFO, Text(Expected)));

    Device.Layout.reset();
    Device.Indicator.reset();
    // Without a layout or an indicator, their fields are left out of the text.
    EXPECT_EQ(TVirtualController(Device).DeviceInfoText(), "ID=S1;DEVICE=3;V=2.0;WIFI=1;UART=0");
}

TEST(VirtualController, SetConfigRepliesAndAppliesIndicator)
{
    TSimDevice Device;
    Device.Indicator = TSimIndicator{false, 0};
    TVirtualController Sim(Device);
    // The two-byte form is the delay in big-endian seconds, 0x003C = 60. The reply echoes those
    // two bytes, and the indicator stays off.
    EXPECT_EQ(Sim.Handle(Frame(CMD_SET_CONFIG, {0x00, 0x3C}), T0).Reply,
              (TBytes{0x55, 0xAA, 0x01, 0x02, 0x00, 0x02, 0x40, 0x00, 0x3C}));
    EXPECT_EQ(Sim.Device().OffSec, 60);
    EXPECT_FALSE(Sim.Device().Indicator->On);

    // The six-byte form carries a delay of 0x012C = 300, then an on flag and the RGB colour.
    const auto Out = Sim.Handle(Frame(CMD_SET_CONFIG, {0x01, 0x2C, 0x01, 0xFF, 0x80, 0x00}), T0);
    EXPECT_EQ(Out.Reply, (TBytes{0x55, 0xAA, 0x01, 0x02, 0x00, 0x02, 0x31, 0x01, 0x2C}));
    EXPECT_TRUE(Sim.Device().Indicator->On);
    EXPECT_EQ(Sim.Device().Indicator->Color, RGB(0xFF, 0x80, 0x00));

    // Without an indicator the long form only sets the delay.
    TVirtualController Plain(TSimDevice{});
    Plain.Handle(Frame(CMD_SET_CONFIG, {0x00, 0x0A, 0x01, 0xFF, 0x00, 0x00}), T0);
    EXPECT_EQ(Plain.Device().OffSec, 10);
    EXPECT_FALSE(Plain.Device().Indicator);
}

TEST(VirtualController, StripGoesDarkAfterAutoOffDelay)
{
    TVirtualController Sim(TSimDevice{});
    const std::vector<TColor> Shown = {RGB(1, 2, 3), RGB(4, 5, 6)};
    // The delay of 0x000A = 10 seconds is counted from the last colour frame, which comes at 1 s,
    // so the strip goes dark at exactly 11 s.
    Sim.Handle(Frame(CMD_SET_CONFIG, {0x00, 0x0A}), T0);
    // Before any frame the strip has no LEDs, not dark ones.
    EXPECT_EQ(Sim.StripColors(T0), std::vector<TColor>{}); // nothing shown yet
    EXPECT_TRUE(Sim.Handle(Frame(CMD_SET_COLOR, MakeColorPayload(Shown)), T0 + 1s).Accepted);

    EXPECT_EQ(Sim.StripColors(T0 + 10999ms), Shown);
    // Once dark, the strip keeps its LED count and each LED reads 0.
    EXPECT_EQ(Sim.StripColors(T0 + 11s), (std::vector<TColor>{0, 0}));
    EXPECT_FALSE(Sim.IsLit(T0 + 11s));

    Sim.Handle(Frame(CMD_SET_COLOR, MakeColorPayload(Shown)), T0 + 20s); // a new frame relights
    EXPECT_TRUE(Sim.IsLit(T0 + 29s));
    Sim.Handle(Frame(CMD_SET_CONFIG, {0xFF, 0xFF}), T0 + 21s); // 65535: never off
    EXPECT_EQ(Sim.StripColors(T0 + 100h), Shown);
}

TEST(FrameRecord, WritesOneJsonObjectPerFrame)
{
    TProtocolPacket Colour{
        1, CMD_SET_COLOR, 8, 0, {0x00, 0x02, 0xFF, 0x00, 0x00, 0x01, 0x02, 0x03}};
    EXPECT_EQ(FrameRecordLine(1.5, Colour, true),
              R"({"t":1.500000,"cmd":1,"name":"SET_COLOR","accepted":true,"leds":2,)"
              R"("colors":["#FF0000","#010203"]})");
    TProtocolPacket Config{1, CMD_SET_CONFIG, 6, 0, {0x01, 0x2C, 0x01, 0xFF, 0x80, 0x00}};
    // The config fields are decoded: 0x012C gives off_sec 300, and the indicator is on with
    // #FF8000.
    EXPECT_EQ(FrameRecordLine(0, Config, true),
              R"({"t":0.000000,"cmd":2,"name":"SET_CONFIG","accepted":true,"off_sec":300,)"
              R"("indicator":{"on":true,"color":"#FF8000"}})");
    TProtocolPacket Discover{1, CMD_DISCOVER, 4, 0, {'a', '"', '\\', 0x01}};
    EXPECT_EQ(FrameRecordLine(0, Discover, false),
              R"({"t":0.000000,"cmd":16,"name":"DISCOVER","accepted":false,"id":"a\"\\\u0001"})");
    TProtocolPacket Bad{1, CMD_SET_COLOR, 1, 0, {0x07}};
    // A payload that cannot be decoded is written as hex under "payload".
    EXPECT_EQ(FrameRecordLine(0, Bad, false),
              R"({"t":0.000000,"cmd":1,"name":"SET_COLOR","accepted":false,"payload":"07"})");
}

// Row and column (in cells) of the first cell drawn in colour C, or {-1, -1}.
std::pair<int, int> FindCell(const std::string& Screen, TColor C, int CellWidth)
{
    // The 24-bit background colour code that the preview emits for C.
    const std::string Code = "\x1b[48;2;" + std::to_string(GetRValue(C)) + ";" +
                             std::to_string(GetGValue(C)) + ";" + std::to_string(GetBValue(C)) +
                             "m";
    int Row = 0;
    std::size_t LineStart = 0;
    // Lines are scanned up to each newline; text after the last newline is not searched.
    for (std::size_t End; (End = Screen.find('\n', LineStart)) != std::string::npos; ++Row) {
        const std::string Line = Screen.substr(LineStart, End - LineStart);
        const std::size_t At = Line.find(Code);
        if (At != std::string::npos) {
            int Col = 0; // count visible cells before it
            // Escape codes are skipped up to their closing 'm'. Bytes of the form 10xxxxxx are not
            // counted, so a multi-byte UTF-8 character adds one column.
            for (std::size_t i = 0; i < At;) {
                if (Line[i] == '\x1b') {
                    i = Line.find('m', i) + 1;
                } else {
                    Col += ((static_cast<unsigned char>(Line[i]) & 0xC0) != 0x80);
                    ++i;
                }
            }
            // Columns are divided by CellWidth, since each cell is drawn CellWidth columns wide.
            return {Row, Col / CellWidth};
        }
        LineStart = End + 1;
    }
    return {-1, -1};
}

TEST(StripPreview, DrawsClockwiseFromLowerLeft)
{
    // 2 left, 3 top, 2 right, 3 bottom: a 5 x 4 cell frame.
    std::vector<TColor> Colors;
    // Each LED gets its own red value from 1 to 10, so FindCell can tell them apart.
    for (int i = 1; i <= 10; ++i)
        Colors.push_back(RGB(static_cast<std::uint8_t>(i), 0, 0));
    // Two left LEDs plus the top and bottom rows make 4 rows, and three top LEDs plus the two side
    // columns make 5 columns. LED 0 is drawn at row 2, column 0.
    const std::string Screen = RenderStripPreview(Colors, TSimLayout{2, 3, 2, 3});
    const std::vector<std::pair<int, int>> Expected = {
        {2, 0}, {1, 0},         // left, upwards
        {0, 1}, {0, 2}, {0, 3}, // top, rightwards
        {1, 4}, {2, 4},         // right, downwards
        {3, 3}, {3, 2}, {3, 1}, // bottom, leftwards
    };
    for (std::size_t i = 0; i < Colors.size(); ++i)
        EXPECT_EQ(FindCell(Screen, Colors[i], 2), Expected[i]) << "LED " << i;
}

TEST(StripPreview, CopesWithAnyCount)
{
    // With the default layout, every LED must be drawn exactly once, from none up to 1000.
    for (int n : {0, 1, 5, 396, 1000}) {
        const std::vector<TColor> Colors(static_cast<std::size_t>(n), RGB(9, 9, 9));
        const std::string Screen = RenderStripPreview(Colors, TSimLayout{});
        std::size_t Drawn = 0;
        for (std::size_t p = Screen.find("48;2;9;9;9m"); p != std::string::npos;
             p = Screen.find("48;2;9;9;9m", p + 1))
            ++Drawn;
        EXPECT_EQ(Drawn, static_cast<std::size_t>(n)) << n;
    }
}

TEST(SimOptions, ReadsEveryOption)
{
    const TSimOptions O =
        ParseSimOptions({"--address", "127.0.0.2",     "--port",      "0",          "--id",
                         "X1",        "--device-type", "4",           "--firmware", "3.1",
                         "--layout",  "1,2,3,0",       "--indicator", "off:0080FF", "--off-sec",
                         "65535",     "--preview",     "--record",    "r.jsonl",    "--duration",
                         "5",         "--protocol",    "e131",        "--universe", "7"});
    EXPECT_EQ(O.Address, "127.0.0.2");
    EXPECT_EQ(O.Port, 0);
    EXPECT_EQ(O.Device.ID, "X1");
    EXPECT_EQ(O.Device.DeviceType, 4);
    EXPECT_EQ(O.Device.Firmware, "3.1");
    ASSERT_TRUE(O.Device.Layout);
    EXPECT_EQ(O.Device.Layout->Right, 3);
    ASSERT_TRUE(O.Device.Indicator);
    EXPECT_FALSE(O.Device.Indicator->On);
    EXPECT_EQ(O.Device.Indicator->Color, RGB(0x00, 0x80, 0xFF));
    EXPECT_EQ(O.Device.OffSec, 65535);
    EXPECT_TRUE(O.Preview);
    EXPECT_EQ(O.RecordFile, "r.jsonl");
    EXPECT_EQ(O.Duration, 5);
    EXPECT_EQ(O.Protocol, TSimProtocol::spE131);
    EXPECT_EQ(O.Universe, 7);
    // The value "none" removes the layout.
    EXPECT_FALSE(ParseSimOptions({"--layout", "none"}).Device.Layout);
}

TEST(SimOptions, RefusesBadValues)
{
    // Each line must throw invalid_argument. The cases are a missing value, a port outside 0 to
    // 65535 or not numeric, a layout that is not four numbers, an indicator that is not on or off
    // plus six hex digits, an ID with ';' (the discovery text uses ';' as its separator), an
    // unknown option, an unknown protocol and universe 0.
    const std::vector<std::vector<std::string>> Bad = {
        {"--port"},
        {"--port", "65536"},
        {"--port", "-1"},
        {"--port", "12x"},
        {"--layout", "1,2,3"},
        {"--layout", "1,2,3,4,5"},
        {"--layout", "a,b,c,d"},
        {"--indicator", "on"},
        {"--indicator", "on:GGGGGG"},
        {"--indicator", "dim:FF0000"},
        {"--id", "a;b"},
        {"--bogus"},
        {"--protocol", "artnet"},
        {"--universe", "0"},
    };
    for (const auto& Args : Bad)
        EXPECT_THROW(ParseSimOptions(Args), std::invalid_argument) << Args[0];
}

// Datagrams written out by hand, independent of the program's own packet builders.
TBytes Ddp(std::uint8_t Flags, std::uint32_t Offset, const TBytes& Rgb)
{
    // The header is built from the flags, fixed bytes, data type 0x0B, a big-endian 32-bit byte
    // offset and a big-endian 16-bit data length, followed by the data.
    TBytes P = {Flags,
                1,
                0x0B,
                1,
                static_cast<std::uint8_t>(Offset >> 24),
                static_cast<std::uint8_t>(Offset >> 16),
                static_cast<std::uint8_t>(Offset >> 8),
                static_cast<std::uint8_t>(Offset),
                static_cast<std::uint8_t>(Rgb.size() >> 8),
                static_cast<std::uint8_t>(Rgb.size())};
    P.insert(P.end(), Rgb.begin(), Rgb.end());
    return P;
}

TBytes Rgb(std::size_t Leds, std::uint8_t Value)
{
    // Leds RGB triplets with every byte set to Value.
    return TBytes(Leds * 3, Value);
}

TEST(StreamReceiver, PutsFramesTogetherAsAControllerWould)
{
    struct TCase {
        const char* Name;
        TSimProtocol Protocol;
        std::size_t StripLeds;
        std::vector<TBytes> Datagrams;
        std::vector<bool> Valid;
        std::vector<std::size_t> FrameAfter; // LED count of the frame each one completes (0: none)
    };
    // Dnrgb0 starts at LED 0 (bytes 0, 0) and carries 489 LEDs. Dnrgb1 starts at 0x01E9 = 489 and
    // adds one LED, which reaches the strip's 490 and completes the frame.
    TBytes Dnrgb0 = {4, 2, 0, 0};
    const TBytes Chunk489 = Rgb(489, 9);
    Dnrgb0.insert(Dnrgb0.end(), Chunk489.begin(), Chunk489.end());
    TBytes Dnrgb1 = {4, 2, 0x01, 0xE9, 1, 2, 3};
    // The DDP case sends 480 LEDs without a frame, then 2 more at byte offset 1440 = 480 * 3 with
    // flags 0x41, which completes a frame of 482. The drgb datagram's three bytes make a frame of
    // one LED.
    const std::vector<TCase> Cases = {
        {"ddp: push ends the frame",
         TSimProtocol::spDdp,
         0,
         {Ddp(0x40, 0, Rgb(480, 5)), Ddp(0x41, 1440, Rgb(2, 6))},
         {true, true},
         {0, 482}},
        {"ddp: wrong data type",
         TSimProtocol::spDdp,
         0,
         {[] {
             TBytes P = Ddp(0x41, 0, Rgb(1, 1));
             // Changes the data type byte so the datagram is refused.
             P[2] = 0x01;
             return P;
         }()},
         {false},
         {0}},
        {"wled: drgb is a whole frame", TSimProtocol::spWled, 90, {{2, 2, 1, 2, 3}}, {true}, {1}},
        {"wled: dnrgb chunks up to the strip's end",
         TSimProtocol::spWled,
         490,
         {Dnrgb0, Dnrgb1},
         {true, true},
         {0, 490}},
        {"wled: unknown mode", TSimProtocol::spWled, 90, {{3, 2, 1, 2, 3}}, {false}, {0}},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TStreamReceiver Rx(C.Protocol, C.StripLeds);
        for (std::size_t i = 0; i < C.Datagrams.size(); ++i) {
            const auto Out = Rx.Handle(C.Datagrams[i]);
            EXPECT_EQ(Out.Valid, C.Valid[i]) << i;
            // A datagram that completes no frame is compared as 0.
            EXPECT_EQ(Out.Frame ? Out.Frame->size() : 0u, C.FrameAfter[i]) << i;
        }
    }
}

} // namespace
