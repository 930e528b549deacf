#pragma once

#include <cstdint>

// Which way the body panel moves during a slide.
enum class TMoveDirection : std::uint8_t {
    mdLeft = 0,  // Left decreases
    mdRight = 1, // Left increases
    mdNone = 2,  // no slide
};

// The body panel's slide between sections, without the widgets: linear steps of a tenth of
// the distance every tick, over after at most about half a second, always ending exactly on
// the target.
class TSlideAnimation {
public:
    // Longest slide in milliseconds; a tick after that lands on the target.
    static constexpr std::uint32_t MAX_SLIDE_MS = 500;
    // Interval of the slide timer in milliseconds.
    static constexpr int TIMER_INTERVAL_MS = 50;

    // Plans a slide from CurrentLeft to TargetLeft (already scaled). Returns false (direction
    // mdNone) when the panel is already there; MinStep is the smallest step (one scaled pixel).
    bool Start(int CurrentLeft, int TargetLeft, int MinStep, std::uint32_t Now);

    // One timer tick: the panel's new Left. Finished becomes true when the slide is over (the
    // returned Left is then exactly the target).
    int Tick(int CurrentLeft, std::uint32_t Now, bool& Finished) const;

    int MoveTargetLeft = 0;
    int MoveStep = 0;
    TMoveDirection MoveDirection = TMoveDirection::mdNone;
    std::uint32_t MoveStartTime = 0;
};
