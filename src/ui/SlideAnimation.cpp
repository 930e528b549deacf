/*
 * Plans and steps the body's slide as plain arithmetic on Left values and millisecond timestamps.
 * Start stores the target, direction and step, and each Tick moves one step until the target is
 * reached or time runs out.
 */
#include "ui/SlideAnimation.h"

#include <cstdlib>

bool TSlideAnimation::Start(int CurrentLeft, int TargetLeft, int MinStep, std::uint32_t Now)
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
    // The step is a tenth of the distance, at least MinStep. From 0 to 800 it is 80, so ten ticks
    // reach 800 and the eleventh finds no move and finishes. From 0 to 5 the step is MinStep.
    MoveStep = std::abs(TargetLeft - CurrentLeft) / 10;
    if (MoveStep < MinStep)
        MoveStep = MinStep;
    MoveStartTime = Now;
    return true;
}

int TSlideAnimation::Tick(int CurrentLeft, std::uint32_t Now, bool& Finished) const
{
    Finished = false;
    int Left = CurrentLeft;
    bool Moved = false;
    if (MoveDirection == TMoveDirection::mdRight && Left < MoveTargetLeft) {
        Left += MoveStep;
        Moved = true;
    } else if (MoveDirection == TMoveDirection::mdLeft && Left > MoveTargetLeft) {
        Left -= MoveStep;
        Moved = true;
    }
    // Unsigned subtraction keeps the elapsed time correct across a clock wrap. A moved Left is
    // returned only while under MAX_SLIDE_MS.
    if (Moved && Now - MoveStartTime < MAX_SLIDE_MS)
        return Left;
    // Reached or passed at the start of the tick, or out of time after a move.
    Finished = true;
    return MoveTargetLeft;
}
