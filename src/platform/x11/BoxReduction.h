#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "ports/ScreenGrabber.h"

// A read-only view of 32-bit pixels whose bytes are blue, green, red, unused in memory order
// (the X server's 24-bit colour as it lands in a ZPixmap image).
struct TBgrxView {
    const std::uint8_t* Data = nullptr;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::size_t Stride = 0; // bytes from the start of one row to the next
};

// Writes the rounded mean of each 4x4 block of Source into Image; Image must be exactly
// (Width div 4) x (Height div 4) of Source, the columns and rows past those blocks are not read.
// Throws std::invalid_argument on other sizes. Uses SIMD where the CPU has it.
void ReduceBox4(const TBgrxView& Source, TReducedImage& Image);

// The same as ReduceBox4 in plain C++ (64-bit lanes), the version for CPUs without SIMD.
void ReduceBox4Portable(const TBgrxView& Source, TReducedImage& Image);

// ReduceBox4 for a rectangle of the picture: the (Width div 4) x (Height div 4) blocks of Source
// land in Image with their top-left corner at (Left, Top). Lets a grab arriving in stripes be
// reduced while it is still in the cache. Throws std::invalid_argument when they do not fit.
void ReduceBox4At(const TBgrxView& Source, TReducedImage& Image, std::int32_t Left,
                  std::int32_t Top);

// Stretches Source onto the whole of Image by averaging, for any pair of sizes: target pixel x
// covers source columns [x*W/w, (x+1)*W/w) (at least one), rows likewise. For monitors whose
// size differs from the one that sized Image.
void StretchBox(const TBgrxView& Source, TReducedImage& Image);

// StretchBox for the pixels of Part (in Image coordinates) alone; the rest of Image is untouched.
// Throws std::invalid_argument when Part is outside Image.
void StretchBoxPart(const TBgrxView& Source, TReducedImage& Image, const TMonitorRect& Part);

// ReduceBox4 when Image is a quarter of Source, StretchBox otherwise.
void ReduceToImage(const TBgrxView& Source, TReducedImage& Image);

// ReduceToImage for the pixels of Part (in Image coordinates) alone, each the same as the whole
// reduction gives; the rest of Image is untouched. Throws std::invalid_argument when Part is
// outside Image.
void ReduceToImagePart(const TBgrxView& Source, TReducedImage& Image, const TMonitorRect& Part);

// Copies Source pixel for pixel into Image (same size) dropping the unused byte. Throws
// std::invalid_argument when the sizes differ.
void CopyBgrx(const TBgrxView& Source, TReducedImage& Image);

// Copies Source pixel for pixel into Image with its top-left corner at (Left, Top). Throws
// std::invalid_argument when Source does not fit there.
void CopyBgrxAt(const TBgrxView& Source, TReducedImage& Image, std::int32_t Left, std::int32_t Top);
