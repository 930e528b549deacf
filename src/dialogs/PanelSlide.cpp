/*
 * Slides a panel's left edge toward a target. Start records the target, direction and step, and
 * Tick is then called repeatedly with the current position to get the next one. Tick snaps to the
 * target once a step would reach or pass it, or once MAX_SLIDE_MS has elapsed since Start.
 */
#include "dialogs/PanelSlide.h"

#include <algorithm>
#include <cstdlib>

bool TPanelSlide::Start(int CurrentLeft, int TargetLeft, int MinStep, std::uint32_t NowTick)
{
    MoveTargetLeft = TargetLeft;
    if (CurrentLeft < TargetLeft)
        MoveDirection = TMoveDirection::mdRight;
    else if (CurrentLeft > TargetLeft)
        MoveDirection = TMoveDirection::mdLeft;
    else {
        MoveDirection = TMoveDirection::mdNone;
        return false;
    }
    // The step is a tenth of the distance but never below MinStep or 1. A distance of 250 with
    // MinStep 8 gives 25; a distance of 40 gives 8.
    MoveStep = std::max(std::abs(TargetLeft - CurrentLeft) / 10, std::max(MinStep, 1));
    MoveStartTime = NowTick;
    return true;
}

int TPanelSlide::Tick(int CurrentLeft, std::uint32_t NowTick, bool& Finished) const
{
    Finished = true;
    int Left = CurrentLeft;
    const bool Before = (MoveDirection == TMoveDirection::mdRight && Left < MoveTargetLeft) ||
                        (MoveDirection == TMoveDirection::mdLeft && Left > MoveTargetLeft);
    if (Before) {
        Left += MoveDirection == TMoveDirection::mdRight ? MoveStep : -MoveStep;
        const bool StillBefore =
            (MoveDirection == TMoveDirection::mdRight && Left < MoveTargetLeft) ||
            (MoveDirection == TMoveDirection::mdLeft && Left > MoveTargetLeft);
        // Unsigned subtraction keeps the elapsed time correct across a wrap of the tick counter.
        if (StillBefore && NowTick - MoveStartTime < MAX_SLIDE_MS) {
            Finished = false;
            return Left;
        }
    }
    // This is also returned for mdNone, so a Tick after a Start that returned false yields the
    // target at once.
    return MoveTargetLeft;
}
