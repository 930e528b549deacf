#pragma once

#include <cstdint>

// Which way the wizard's page panel moves.
enum class TMoveDirection : std::uint8_t { mdLeft = 0, mdRight = 1, mdNone = 2 };

// The slide of the wizard's page panel to a new left edge: a tenth of the distance per tick,
// snapped to the target once it is reached or 500 ms have passed.
class TPanelSlide {
public:
    // Longest a slide may take before it snaps to its target.
    static constexpr std::uint32_t MAX_SLIDE_MS = 500;
    // Interval of the animation timer.
    static constexpr int TICK_MS = 50;

    // Starts a slide from CurrentLeft to TargetLeft (already scaled); MinStep is the smallest
    // step in pixels. False (direction mdNone) when the panel is there already.
    bool Start(int CurrentLeft, int TargetLeft, int MinStep, std::uint32_t NowTick);
    // One tick: the panel's new left edge; Finished says the slide ended (timer to stop).
    int Tick(int CurrentLeft, std::uint32_t NowTick, bool& Finished) const;

    int MoveTargetLeft = 0;
    int MoveStep = 0;
    TMoveDirection MoveDirection = TMoveDirection::mdNone;
    std::uint32_t MoveStartTime = 0;
};
