#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// A picture: red, green, blue per pixel, rows from the top.
struct TTestPicture {
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::vector<std::array<std::uint8_t, 3>> Rgb;

    // A picture whose pixel (x, y) is Paint(x, y).
    static TTestPicture Make(std::int32_t W, std::int32_t H,
                             const std::function<std::array<std::uint8_t, 3>(int, int)>& Paint);
};

// A fake screen: a PipeWire video source of our own (a driver, on a thread loop of its own)
// that sends a frame only when its picture changes, as a compositor does. The pixel format is a
// SPA video format number (BGRx, BGRA, RGBx or RGBA). Uses the PipeWire of
// PIPEWIRE_RUNTIME_DIR.
class TTestProducer {
public:
    // DataType is the SPA data type its buffers offer (memory fd by default).
    TTestProducer(std::int32_t Width, std::int32_t Height, std::uint32_t SpaFormat,
                  std::uint32_t DataType = 2 /* SPA_DATA_MemFd */);
    ~TTestProducer();
    TTestProducer(const TTestProducer&) = delete;
    TTestProducer& operator=(const TTestProducer&) = delete;

    // The node id once the stream is connected (waits up to 5 s); 0 when it never came.
    std::uint32_t NodeId();
    // Shows Picture (sized as the stream) from the next frame on.
    void Show(const TTestPicture& Picture);
    // Sends the picture again unchanged, as a compositor repaints (a frame sent while the
    // consumer's link was still coming up is lost).
    void Repaint();
    // How many frames went out.
    int FramesSent() const;
    // The highest frame rate the consumer asked for, as negotiated (0/0 before a format).
    std::pair<std::uint32_t, std::uint32_t> MaxFramerate() const;
    // Removes the node, as an unplugged monitor does.
    void Stop();

    struct TImpl;

private:
    std::unique_ptr<TImpl> FImpl;
};
