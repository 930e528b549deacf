/*
 * Draws the LED strip as terminal text. The colours are placed round the border of a grid, one
 * side at a time in buffer order. Each side's LEDs are spread evenly over that side's length with
 * Spread. The grid is then turned into rows of 24-bit background-colour escapes. When the given
 * layout does not match the colour count, LayoutForCount makes up side lengths.
 */
#include "sim/StripPreview.h"

#include <algorithm>
#include <vector>

namespace {

struct TCell {
    // Marks a grid cell that holds an LED; cells without one, such as the corners and the inside,
    // are drawn blank.
    bool Used = false;
    TColor Color = 0;
};

// Position of LED i of n on a side of Len cells.
int Spread(int i, int n, int Len)
{
    // Integer scaling with a 64-bit product, so large values cannot overflow: LED 2 of 4 on a side
    // of 10 cells lands at 5.
    return n <= 0 ? 0 : static_cast<int>((1LL * i * Len) / n);
}

} // namespace

TSimLayout LayoutForCount(int Count)
{
    TSimLayout L;
    // A sixth of the LEDs go on each short side and the rest is split between top and bottom, with
    // top taking the odd one: 100 gives 16, 34, 16, 34, and 7 gives 1, 3, 1, 2.
    L.Left = L.Right = Count / 6;
    L.Top = (Count - 2 * L.Left + 1) / 2;
    L.Bottom = Count - 2 * L.Left - L.Top;
    return L;
}

std::string RenderStripPreview(std::span<const TColor> Colors,
                               const std::optional<TSimLayout>& Layout)
{
    const int n = static_cast<int>(Colors.size());
    const TSimLayout L = (Layout && Layout->Total() == n) ? *Layout : LayoutForCount(n);
    // Each side is at least one cell, so an empty strip still gives a 3 by 3 grid.
    const int InnerW = std::max({L.Top, L.Bottom, 1});
    const int InnerH = std::max({L.Left, L.Right, 1});
    const int W = InnerW + 2;
    const int H = InnerH + 2;
    std::vector<TCell> Grid(static_cast<std::size_t>(W * H));
    // Indices past the colour list are skipped.
    auto Put = [&](int Col, int Row, std::size_t Index) {
        if (Index < Colors.size())
            Grid[static_cast<std::size_t>(Row * W + Col)] = {true, Colors[Index]};
    };
    std::size_t k = 0;
    for (int i = 0; i < L.Left; ++i, ++k)
        Put(0, InnerH - Spread(i, L.Left, InnerH), k);
    for (int i = 0; i < L.Top; ++i, ++k)
        Put(1 + Spread(i, L.Top, InnerW), 0, k);
    for (int i = 0; i < L.Right; ++i, ++k)
        Put(W - 1, 1 + Spread(i, L.Right, InnerH), k);
    for (int i = 0; i < L.Bottom; ++i, ++k)
        Put(InnerW - Spread(i, L.Bottom, InnerW), H - 1, k);

    // Wide strips get one character per LED, others two (terminal cells are tall).
    const bool Narrow = W > 80;
    const std::string Blank = Narrow ? " " : "  ";
    const std::string Dark = Narrow ? "\u00B7" : "\u00B7\u00B7";
    std::string Out;
    // Reserves about 24 bytes per cell for the escape codes.
    Out.reserve(static_cast<std::size_t>(W * H * 24));
    for (int Row = 0; Row < H; ++Row) {
        for (int Col = 0; Col < W; ++Col) {
            const TCell& C = Grid[static_cast<std::size_t>(Row * W + Col)];
            if (!C.Used)
                Out += Blank;
            else if (C.Color == 0) // an unlit LED: a grey dot keeps the strip visible
                Out += "\x1b[38;2;90;90;90m" + Dark + "\x1b[0m";
            else
                Out += "\x1b[48;2;" + std::to_string(GetRValue(C.Color)) + ";" +
                       std::to_string(GetGValue(C.Color)) + ";" +
                       std::to_string(GetBValue(C.Color)) + "m" + Blank + "\x1b[0m";
        }
        Out += "\x1b[K\n";
    }
    return Out;
}
