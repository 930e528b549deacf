#pragma once

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>

#include "ports/WledInfo.h"

// A WLED information source with an answer per host (Default for every other host), called
// from any thread. A host in Silent keeps the request waiting until it is cancelled (10 s at
// most) and answers nothing. Calls counts the requests and is shared, so that a test can
// watch a source it has handed over. Set the answers before the source is used.
class TFakeWledInfoSource final : public IWledInfoSource {
public:
    std::optional<TWledInfo> Fetch(const std::string& Host, std::uint32_t,
                                   const std::atomic<bool>& Cancel) override
    {
        ++*Calls;
        if (Silent.count(Host) != 0) {
            const auto End = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (!Cancel && std::chrono::steady_clock::now() < End)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return std::nullopt;
        }
        const auto it = Answers.find(Host);
        return it != Answers.end() ? std::optional<TWledInfo>(it->second) : Default;
    }

    std::map<std::string, TWledInfo> Answers;
    std::optional<TWledInfo> Default;
    std::set<std::string> Silent;
    std::shared_ptr<std::atomic<int>> Calls = std::make_shared<std::atomic<int>>(0);
};
