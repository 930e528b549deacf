#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "ports/LedOutput.h"

class TAmbientConfig;
class TCommUDP;

// The protocols an output speaks; stored in config.ini by name ([Output] Protocol).
enum class TOutputProtocol : std::uint8_t { opNative = 0, opDdp = 1, opWled = 2, opE131 = 3 };

// The protocol called Name ("native", "ddp", "wled", "e131", in any case); nothing otherwise.
std::optional<TOutputProtocol> OutputProtocolByName(std::string_view Name);
// The stored name of Protocol.
const char* OutputProtocolName(TOutputProtocol Protocol);

// The [Output] settings, checked.
struct TOutputChoice {
    TOutputProtocol Protocol = TOutputProtocol::opNative;
    std::uint16_t Port = 0;     // where the controller listens
    std::uint16_t Universe = 1; // E1.31: the first universe
};

// Reads the [Output] settings. An unknown protocol means native, a port outside 0..65535 the
// protocol's own port, a universe outside 1..63999 universe 1; each writes one line on Diag.
// The native protocol always uses NativePort (its heartbeat goes there too).
TOutputChoice ReadOutputChoice(const TAmbientConfig& Config, std::uint16_t NativePort,
                               std::ostream& Diag);

// The streaming outputs' address: [Output] Host, or the bound controller's address when empty.
std::string OutputHostOf(const TAmbientConfig& Config);

// Makes the E1.31 source id (16 random bytes) unless a valid one is stored; true when it was
// made and the settings should be saved.
bool EnsureOutputCid(TAmbientConfig& Config);

// The output the settings choose. The native one sends through Comm (may be null) to the
// stored address on NativePort. Config must outlive the output (addresses are read at send
// time). A streaming output whose socket cannot be opened falls back to sending nothing,
// with a line on Diag.
std::unique_ptr<ILedOutput> MakeLedOutput(TAmbientConfig& Config, TCommUDP* Comm,
                                          std::uint16_t NativePort, std::ostream& Diag);
