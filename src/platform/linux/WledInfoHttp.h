#pragma once

#include <optional>
#include <string>

#include "ports/WledInfo.h"

// Reads a WLED information page (JSON): "name", "ver" and "leds"."count". Nothing when the
// text is no JSON object or lacks one of them.
std::optional<TWledInfo> ParseWledInfo(const std::string& Json);

// Fetches http://HOST/json/info with libcurl: plain HTTP only, no redirects, no proxy, at
// most 64 KiB, the connection and the whole request bounded by the time-out.
class TWledInfoHttp final : public IWledInfoSource {
public:
    // Port: where the controller's web server listens (80; tests use others).
    explicit TWledInfoHttp(std::uint16_t Port = 80) : FPort(Port) {}

    std::optional<TWledInfo> Fetch(const std::string& Host, std::uint32_t TimeoutMs,
                                   const std::atomic<bool>& Cancel) override;

private:
    std::uint16_t FPort;
};
