#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <spa/buffer/buffer.h>
#include <spa/param/video/raw.h>

#include "platform/wayland/PipeWireStream.h"
#include "platform/wayland/TestProducer.h"
#include "platform/wayland/TestRig.h"

namespace {

using TRgb = std::array<std::uint8_t, 3>;

// Quadrants of one colour each: top-left, top-right, bottom-left, bottom-right.
TTestPicture Quadrants(int W, int H, TRgb TL, TRgb TR, TRgb BL, TRgb BR)
{
    return TTestPicture::Make(W, H, [=](int x, int y) {
        return y < H / 2 ? (x < W / 2 ? TL : TR) : (x < W / 2 ? BL : BR);
    });
}

TReducedImage Sized(int W, int H)
{
    TReducedImage image;
    image.Width = W;
    image.Height = H;
    image.Pixels.assign(static_cast<std::size_t>(W) * H * 3, 0);
    return image;
}

// The reduced pixel at (x, y) as red, green, blue.
TRgb At(const TReducedImage& Image, int X, int Y)
{
    const std::uint8_t* p = Image.Row(Y) + X * 3;
    return {p[2], p[1], p[0]};
}

class PipeWireStreamTest : public ::testing::Test {
protected:
    TRigFolder Folder;
    TPrivateBus Bus{Folder.Path()};
    TPrivatePipeWire PipeWire{Folder.Path(), Bus.Address()};

    std::unique_ptr<TPipeWireStream> Consume(std::uint32_t Node, std::uint32_t CapNum = 0,
                                             std::uint32_t CapDen = 1)
    {
        TPipeWireSource source;
        source.NodeId = Node;
        source.MaxRateNum = CapNum;
        source.MaxRateDen = CapDen;
        std::string error;
        auto stream = TPipeWireStream::Open(source, error);
        EXPECT_TRUE(stream) << error;
        return stream;
    }

    // Runs Stream until it has seen more than Serial frames. A frame sent while the link was
    // still coming up is lost, so a screen that has sent nothing new for a while repaints.
    static bool FrameAfter(TPipeWireStream& Stream, TTestProducer& Screen, std::uint64_t Serial,
                           int TimeoutMs = 5000)
    {
        auto repaint = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
        return WaitFor(
            [&] {
                Stream.Dispatch();
                if (std::chrono::steady_clock::now() > repaint) {
                    Screen.Repaint();
                    repaint += std::chrono::milliseconds(500);
                }
                return Stream.FrameSerial() > Serial;
            },
            TimeoutMs);
    }
};

} // namespace

// Every offered pixel order lands blue, green, red in the reduced image, in either kind of buffer
// memory.
TEST_F(PipeWireStreamTest, ReducesEveryPixelOrder)
{
    static_assert(SPA_DATA_MemFd == 2, "the producer's default");
    const TRgb red{220, 10, 20}, green{15, 200, 30}, blue{5, 25, 190}, white{240, 240, 240};
    const struct {
        std::uint32_t Format;
        std::uint32_t DataType;
    } cases[] = {{SPA_VIDEO_FORMAT_BGRx, SPA_DATA_MemFd},
                 {SPA_VIDEO_FORMAT_BGRA, SPA_DATA_MemFd},
                 {SPA_VIDEO_FORMAT_RGBx, SPA_DATA_MemFd},
                 {SPA_VIDEO_FORMAT_RGBA, SPA_DATA_MemFd},
                 {SPA_VIDEO_FORMAT_BGRx, SPA_DATA_MemPtr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.Format) + " in data type " + std::to_string(c.DataType));
        TTestProducer screen(64, 40, c.Format, c.DataType);
        screen.Show(Quadrants(64, 40, red, green, blue, white));
        auto stream = Consume(screen.NodeId());
        ASSERT_TRUE(stream);
        ASSERT_TRUE(FrameAfter(*stream, screen, 0)) << stream->EndReason();
        EXPECT_EQ(stream->FrameWidth(), 64);
        EXPECT_EQ(stream->FrameHeight(), 40);
        TReducedImage image = Sized(16, 10);
        ASSERT_TRUE(stream->ReduceLatest(image, TCaptureQuality::cqFast));
        EXPECT_EQ(At(image, 0, 0), red);
        EXPECT_EQ(At(image, 15, 0), green);
        EXPECT_EQ(At(image, 0, 9), blue);
        EXPECT_EQ(At(image, 15, 9), white);
    }
}

// A screen sends frames only when it changes: the latest stays readable at every later tick,
// and a picture changed several times before a tick shows only the last change.
TEST_F(PipeWireStreamTest, KeepsTheLatestFrameWhileTheScreenIsStill)
{
    TTestProducer screen(32, 32, SPA_VIDEO_FORMAT_BGRx);
    screen.Show(Quadrants(32, 32, {10, 10, 10}, {10, 10, 10}, {10, 10, 10}, {10, 10, 10}));
    auto stream = Consume(screen.NodeId());
    ASSERT_TRUE(stream);
    ASSERT_TRUE(FrameAfter(*stream, screen, 0));

    for (std::uint8_t level : {60, 120, 180}) {
        const std::uint64_t before = stream->FrameSerial();
        screen.Show(
            Quadrants(32, 32, {level, 0, 0}, {0, level, 0}, {0, 0, level}, {level, level, 0}));
        ASSERT_TRUE(FrameAfter(*stream, screen, before));
    }
    // The edges reduced first do not stand in for the whole picture of the same frame.
    TReducedImage edges = Sized(8, 8);
    ASSERT_TRUE(stream->ReduceLatest(edges, TCaptureQuality::cqExact, TImageBands{1, 1, 1}));
    EXPECT_EQ(At(edges, 3, 3), (TRgb{0, 0, 0}));
    TReducedImage image = Sized(8, 8);
    ASSERT_TRUE(stream->ReduceLatest(image, TCaptureQuality::cqExact));
    EXPECT_EQ(At(image, 7, 0), (TRgb{0, 180, 0}));
    EXPECT_EQ(At(image, 3, 3), (TRgb{180, 0, 0}));

    // No frame for a while: later ticks still read the last picture.
    const std::uint64_t serial = stream->FrameSerial();
    const int sent = screen.FramesSent();
    WaitFor(
        [&] {
            stream->Dispatch();
            return false;
        },
        300);
    EXPECT_EQ(screen.FramesSent(), sent);
    EXPECT_EQ(stream->FrameSerial(), serial);
    TReducedImage again = Sized(8, 8);
    ASSERT_TRUE(stream->ReduceLatest(again, TCaptureQuality::cqExact));
    EXPECT_EQ(again.Pixels, image.Pixels);
}

// The compositor is asked for no more frames than the program can use.
TEST_F(PipeWireStreamTest, AsksForAtMostTheTickRate)
{
    TTestProducer screen(16, 16, SPA_VIDEO_FORMAT_BGRx);
    screen.Show(Quadrants(16, 16, {1, 2, 3}, {1, 2, 3}, {1, 2, 3}, {1, 2, 3}));
    auto stream = Consume(screen.NodeId(), 1000, 150);
    ASSERT_TRUE(stream);
    ASSERT_TRUE(FrameAfter(*stream, screen, 0));
    const auto [num, den] = screen.MaxFramerate();
    ASSERT_GT(den, 0u);
    EXPECT_LE(static_cast<double>(num) / den, 1000.0 / 150 + 1e-9);
    EXPECT_GT(num, 0u);
}

// A monitor unplugged: its node goes, and the stream says it ended.
TEST_F(PipeWireStreamTest, EndsWhenTheScreenGoes)
{
    TTestProducer screen(16, 16, SPA_VIDEO_FORMAT_BGRx);
    screen.Show(Quadrants(16, 16, {1, 2, 3}, {1, 2, 3}, {1, 2, 3}, {1, 2, 3}));
    auto stream = Consume(screen.NodeId());
    ASSERT_TRUE(stream);
    ASSERT_TRUE(FrameAfter(*stream, screen, 0));
    EXPECT_FALSE(stream->Ended());
    screen.Stop();
    EXPECT_TRUE(WaitFor(
        [&] {
            stream->Dispatch();
            return stream->Ended();
        },
        5000));
    EXPECT_FALSE(stream->EndReason().empty());
    // Its buffers went with it: nothing is read from memory that is no longer mapped.
    TReducedImage image = Sized(4, 4);
    EXPECT_FALSE(stream->ReduceLatest(image, TCaptureQuality::cqFast));
}
