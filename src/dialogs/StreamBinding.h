#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "output/LedOutputFactory.h"
#include "ports/ControllerFinder.h"

class TAmbientConfig;

// A controller driven by a streaming protocol, as the user adds it in the binding wizard.
struct TStreamBinding {
    TOutputProtocol Protocol = TOutputProtocol::opWled;
    std::string Host;                     // dotted IPv4
    std::array<std::int32_t, 4> Counts{}; // left, top, right, bottom
};

// Four side counts for a strip of Leds LEDs round a 16:9 screen: the short sides get 9 parts,
// the long ones 16, the rest goes to the top and then the bottom. Every side stays within
// 0..99 (left, top and right at least 1); nothing when Leds is below 3.
std::optional<std::array<std::int32_t, 4>> ProposeSideCounts(std::int32_t Leds);

// Trimmed text that is a strict dotted IPv4 address ("192.168.1.50"); nothing otherwise.
std::optional<std::string> ReadDottedAddress(const std::string& Text);

// The controllers to offer from what a finder reports: those with a dotted IPv4 address, one
// per name (the first reported wins: a controller seen on two interfaces is one controller;
// names compare without regard to ASCII case, as mDNS does), sorted by name.
std::vector<TFoundController> ListFoundControllers(const std::vector<TFoundController>& Found);

// Writes the binding into the settings ([Output] protocol and host, the LED counts, and the
// bound address, which a streaming controller has no device ID for) and saves them; throws
// what Save throws.
void ApplyStreamBinding(TAmbientConfig& Config, const TStreamBinding& Binding);
