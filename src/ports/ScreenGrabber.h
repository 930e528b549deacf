#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

// A monitor's bounds in desktop coordinates, in the order the main window lists them.
struct TMonitorRect {
    std::int32_t Left = 0;
    std::int32_t Top = 0;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
};

// A 24-bit image: three bytes per pixel in the order blue, green, red; rows from the
// top, each Width * 3 bytes with no padding.
struct TReducedImage {
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::vector<std::uint8_t> Pixels;

    std::uint8_t* Row(std::int32_t y)
    {
        return Pixels.data() + static_cast<std::size_t>(y) * Width * 3;
    }
    const std::uint8_t* Row(std::int32_t y) const
    {
        return Pixels.data() + static_cast<std::size_t>(y) * Width * 3;
    }
};

// The parts of a reduced image a grab must bring up to date: the first Top and the last Bottom
// rows, and the first and last Sides columns of the rows between. The rest may keep older
// pixels, and a backend may always fill more. The default is the whole image.
struct TImageBands {
    static constexpr std::int32_t All = std::numeric_limits<std::int32_t>::max();
    std::int32_t Top = All;
    std::int32_t Bottom = All;
    std::int32_t Sides = All;

    // True when the bands cover every pixel of a Width x Height image.
    bool CoverAll(std::int32_t Width, std::int32_t Height) const
    {
        return std::int64_t(Top) + Bottom >= Height || 2 * std::int64_t(Sides) >= Width;
    }

    friend bool operator==(const TImageBands&, const TImageBands&) = default;
};

// The most rectangles BandParts writes.
inline constexpr std::size_t MaxBandParts = 4;

// The rectangles of a W x H image that Need names: the top and bottom bands and the side strips
// between them, or the whole image when they cover it. Returns how many it wrote (empty ones are
// left out).
inline std::size_t BandParts(const TImageBands& Need, std::int32_t W, std::int32_t H,
                             std::array<TMonitorRect, MaxBandParts>& Out)
{
    if (Need.CoverAll(W, H)) {
        Out[0] = TMonitorRect{0, 0, W, H};
        return 1;
    }
    const std::int32_t top = std::max(Need.Top, 0);
    const std::int32_t bottom = std::max(Need.Bottom, 0);
    const std::int32_t sides = std::max(Need.Sides, 0);
    const std::int32_t middle = H - top - bottom;
    const TMonitorRect all[] = {{0, 0, W, top},
                                {0, H - bottom, W, bottom},
                                {0, top, sides, middle},
                                {W - sides, top, sides, middle}};
    std::size_t count = 0;
    for (const TMonitorRect& r : all)
        if (r.Width > 0 && r.Height > 0)
            Out[count++] = r;
    return count;
}

// Where a grabber stands, for the window to say what is happening. Backends that grab on
// demand are always gsReady (or gsUnavailable); those that must ask the desktop pass through
// the others.
enum class TGrabState : std::uint8_t {
    gsReady = 0,       // frames can be grabbed
    gsUnavailable = 1, // this session offers no screen capture
    gsIdle = 2,        // nothing asked yet: the first Grab asks the desktop
    gsAsking = 3,      // the desktop's picker is open: the user chooses what to share
    gsStarting = 4,    // granted or reopening: waiting for the first picture
    gsCancelled = 5,   // the user closed the picker; Retry asks again
    gsFailed = 6,      // the desktop refused; Retry asks again
};

// Port to the platform's screen grab. The engine sizes the image once (a quarter of the
// first monitor's width and height); the backend fills it with the monitor's picture
// reduced to exactly that size.
class IScreenGrabber {
public:
    virtual ~IScreenGrabber() = default;
    // Grabs Monitor and reduces it into Image (size already set), at least the parts Need names.
    // False when nothing was grabbed.
    virtual bool Grab(const TMonitorRect& Monitor, TReducedImage& Image,
                      const TImageBands& Need) = 0;
    // True when this backend can grab at all (false for the do-nothing backend).
    virtual bool Available() const = 0;
    // Where the backend stands: gsReady or gsUnavailable for backends that grab on demand.
    virtual TGrabState State() const = 0;
    // The monitors this backend grabs, in list order; empty when the toolkit's list applies.
    virtual std::vector<TMonitorRect> Monitors() const = 0;
    // Asks the desktop again after the user cancelled or the desktop refused (the screen
    // section was entered anew); nothing for backends that never ask.
    virtual void Retry() = 0;
};

// Screen grab for sessions without a reachable display: never grabs anything, so the program
// tells the user that screen capture is unavailable.
class TNullScreenGrabber final : public IScreenGrabber {
public:
    bool Grab(const TMonitorRect&, TReducedImage&, const TImageBands&) override { return false; }
    bool Available() const override { return false; }
    TGrabState State() const override { return TGrabState::gsUnavailable; }
    std::vector<TMonitorRect> Monitors() const override { return {}; }
    void Retry() override {}
};
