#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "ports/ControllerFinder.h"

// A controller finder that reports what a shared state says, so a test can change the
// answers of a finder that a dialog owns and see how many finders are alive. One thread.
class TFakeControllerFinder final : public IControllerFinder {
public:
    struct TState {
        std::vector<TFoundController> Found;
        bool Searching = true;
        int Alive = 0;
    };

    explicit TFakeControllerFinder(std::shared_ptr<TState> State) : FState(std::move(State))
    {
        ++FState->Alive;
    }
    ~TFakeControllerFinder() override { --FState->Alive; }
    TFakeControllerFinder(const TFakeControllerFinder&) = delete;
    TFakeControllerFinder& operator=(const TFakeControllerFinder&) = delete;

    std::vector<TFoundController> Found() const override { return FState->Found; }
    bool Searching() const override { return FState->Searching; }

private:
    std::shared_ptr<TState> FState;
};
