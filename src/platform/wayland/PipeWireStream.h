#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/wayland/FrameReduction.h"
#include "ports/ScreenGrabber.h"
#include "settings/AmbientConfig.h"

// Where a video stream comes from.
struct TPipeWireSource {
    int Fd = -1;              // a connection handed out by the portal (owned from here on), or
    std::string Socket;       // when Fd < 0: the name of a PipeWire socket (empty: the default)
    std::uint32_t NodeId = 0; // the node to consume
    // Most frames a second asked of the producer (Num/Den); 0: leave it to the producer.
    std::uint32_t MaxRateNum = 0;
    std::uint32_t MaxRateDen = 1;
};

// A PipeWire video consumer on a loop of its own that the caller runs: EventHandle becomes
// readable when work waits and Dispatch does it without blocking. Offers BGRx, BGRA, RGBx and
// RGBA of any size, in memory-fd or plain memory buffers mapped once each. Keeps the latest
// frame (the buffer stays ours until a newer one arrives) and reduces it only when asked.
// Not copyable; one thread only.
class TPipeWireStream {
public:
    // Connects and starts consuming; nullptr with Error set when PipeWire refuses.
    static std::unique_ptr<TPipeWireStream> Open(TPipeWireSource Source, std::string& Error);
    TPipeWireStream(const TPipeWireStream&) = delete;
    TPipeWireStream& operator=(const TPipeWireStream&) = delete;
    // Gives the held buffer back and disconnects.
    ~TPipeWireStream();

    // The descriptor that becomes readable when events wait.
    int EventHandle() const;
    // Runs the waiting events without blocking (new frames, format changes, errors).
    void Dispatch();

    // True once the stream errored, was disconnected or lost its node; it never recovers.
    bool Ended() const;
    // Why it ended, in English, for diagnostics.
    const std::string& EndReason() const;
    // Counts the frames received so far; 0 until the first.
    std::uint64_t FrameSerial() const;
    // The size of the latest frame (0 x 0 before the first).
    std::int32_t FrameWidth() const;
    std::int32_t FrameHeight() const;

    // Reduces the bands Need names of the latest frame onto Image (sized already); a frame
    // reduced before for bands at least as deep is not read again. False, Image untouched, when
    // there is no frame yet or the sizes do not fit.
    bool ReduceLatest(TReducedImage& Image, TCaptureQuality Quality, const TImageBands& Need = {});

private:
    struct TImpl;
    explicit TPipeWireStream(std::unique_ptr<TImpl> Impl) noexcept;
    std::unique_ptr<TImpl> FImpl;
};
