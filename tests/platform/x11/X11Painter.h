#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "settings/Color.h"

// Paints solid rectangles straight onto the root window of an X display (no window manager,
// no compositor: what is drawn stays on screen). For tests and benchmarks.
class TX11Painter {
public:
    // Connects to Display; throws std::runtime_error when it does not answer.
    explicit TX11Painter(const std::string& Display);
    ~TX11Painter();
    TX11Painter(TX11Painter&&) noexcept;
    TX11Painter& operator=(TX11Painter&&) noexcept;

    // Fills the rectangle with Color (0x00BBGGRR) and waits until the server has drawn it.
    void Fill(std::int32_t X, std::int32_t Y, std::int32_t W, std::int32_t H, TColor Color);
    // Puts a W x H picture at (X, Y): Bgrx holds W * H pixels of four bytes (blue, green, red,
    // unused), rows from the top. Waits until the server has drawn it.
    void Put(std::int32_t X, std::int32_t Y, std::int32_t W, std::int32_t H,
             const std::vector<std::uint8_t>& Bgrx);

private:
    struct TImpl;
    std::unique_ptr<TImpl> FImpl;
};
