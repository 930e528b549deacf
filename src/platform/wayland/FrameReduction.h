#pragma once

#include <cstddef>
#include <cstdint>

#include "ports/ScreenGrabber.h"
#include "settings/AmbientConfig.h"

// Byte order of a 32-bit frame pixel in memory; the fourth byte (padding or alpha) is ignored.
enum class TPixelOrder : std::uint8_t {
    poBgrx = 0, // blue, green, red, x (also BGRA)
    poRgbx = 1, // red, green, blue, x (also RGBA)
};

// A read-only view of a frame of 32-bit pixels as a compositor hands it over.
struct TFrameView {
    const std::uint8_t* Data = nullptr;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::size_t Stride = 0; // bytes from the start of one row to the next
    TPixelOrder Order = TPixelOrder::poBgrx;
};

// Reduces Frame onto the whole of Image (sized already, any size). Target pixel x covers the
// source columns [x*W/w, (x+1)*W/w) (at least one), rows likewise. cqFast takes the rounded mean
// of the 2x2 pixels at the middle of that block, so a quarter-size image reads only two of every
// four rows; cqExact takes the mean of the whole block. False, Image untouched, when either is
// empty, a row is shorter than the frame's width or Image's pixel vector does not match its size.
// Only the pixels of the bands Need names are written (each as the whole reduction gives it).
bool ReduceFrame(const TFrameView& Frame, TReducedImage& Image, TCaptureQuality Quality,
                 const TImageBands& Need = {});
