#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

// What a WLED controller says about itself on its information page.
struct TWledInfo {
    std::string Name;
    std::string Version;
    std::int32_t LedCount = 0;

    friend bool operator==(const TWledInfo&, const TWledInfo&) = default;
};

// Asks a WLED controller for its information page. Called on a worker thread, never the UI's.
class IWledInfoSource {
public:
    virtual ~IWledInfoSource() = default;

    // The information of the controller at Host (dotted IPv4), or nothing when it does not
    // answer within TimeoutMs or answers with something else. Returns early once Cancel is set.
    virtual std::optional<TWledInfo> Fetch(const std::string& Host, std::uint32_t TimeoutMs,
                                           const std::atomic<bool>& Cancel) = 0;
};

// A source that never gets an answer.
class TNullWledInfoSource final : public IWledInfoSource {
public:
    std::optional<TWledInfo> Fetch(const std::string&, std::uint32_t,
                                   const std::atomic<bool>&) override
    {
        return std::nullopt;
    }
};
