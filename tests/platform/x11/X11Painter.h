#pragma once

#include <cstdint>
#include <memory>
#include <string>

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

private:
    struct TImpl;
    std::unique_ptr<TImpl> FImpl;
};
