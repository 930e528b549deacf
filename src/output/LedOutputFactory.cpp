/*
 * Reads the [Output] settings into a protocol, port and universe, then builds the matching
 * ILedOutput. The native protocol gets the native output; the others get a stream output fed by a
 * per-protocol packet encoder. Bad settings are reported on Diag and replaced by defaults instead
 * of stopping. Both output kinds receive host lambdas that capture Config by reference, so Config
 * must outlive the returned output.
 */
#include "output/LedOutputFactory.h"

#include <array>
#include <ostream>
#include <random>
#include <stdexcept>
#include <vector>

#include "base/AsciiCase.h"
#include "devicelink/LocalAddresses.h"
#include "output/NativeOutput.h"
#include "output/StreamOutput.h"
#include "output/StreamPackets.h"
#include "settings/AmbientConfig.h"

namespace {

// Each stream protocol has its fixed default port; only the native protocol uses the caller's
// port.
std::uint16_t OwnPort(TOutputProtocol Protocol, std::uint16_t NativePort)
{
    switch (Protocol) {
    case TOutputProtocol::opDdp:
        return DDP_PORT;
    case TOutputProtocol::opWled:
        return WLED_PORT;
    case TOutputProtocol::opE131:
        return E131_PORT;
    case TOutputProtocol::opNative:
        break;
    }
    return NativePort;
}

} // namespace

std::optional<TOutputProtocol> OutputProtocolByName(std::string_view Name)
{
    // Matching is done against OutputProtocolName after lower-casing, so "DDP" finds opDdp, and
    // the two functions stay in step.
    const std::string L = ToLowerAscii(Name);
    for (const TOutputProtocol P : {TOutputProtocol::opNative, TOutputProtocol::opDdp,
                                    TOutputProtocol::opWled, TOutputProtocol::opE131})
        if (L == OutputProtocolName(P))
            return P;
    return std::nullopt;
}

const char* OutputProtocolName(TOutputProtocol Protocol)
{
    switch (Protocol) {
    case TOutputProtocol::opDdp:
        return "ddp";
    case TOutputProtocol::opWled:
        return "wled";
    case TOutputProtocol::opE131:
        return "e131";
    case TOutputProtocol::opNative:
        break;
    }
    return "native";
}

TOutputChoice ReadOutputChoice(const TAmbientConfig& Config, std::uint16_t NativePort,
                               std::ostream& Diag)
{
    TOutputChoice Choice;
    // An unknown name keeps Choice's default protocol and is reported.
    if (const auto P = OutputProtocolByName(Config.OutputProtocol))
        Choice.Protocol = *P;
    else
        Diag << "halovane: unknown [Output] Protocol \"" << Config.OutputProtocol
             << "\", using native\n";
    Choice.Port = OwnPort(Choice.Protocol, NativePort);
    // OutputPort is ignored for native output; 0 means the protocol's own port. For example, 70000
    // with ddp is reported, and DDP_PORT is kept.
    if (Choice.Protocol != TOutputProtocol::opNative && Config.OutputPort != 0) {
        if (Config.OutputPort > 0 && Config.OutputPort <= 65535)
            Choice.Port = static_cast<std::uint16_t>(Config.OutputPort);
        else
            Diag << "halovane: [Output] Port " << Config.OutputPort << " is no UDP port, using "
                 << Choice.Port << "\n";
    }
    // A universe outside 1..E131_MAX_UNIVERSE keeps Choice's default, but it is reported only when
    // E1.31 will use it.
    if (Config.OutputUniverse >= 1 && Config.OutputUniverse <= E131_MAX_UNIVERSE)
        Choice.Universe = static_cast<std::uint16_t>(Config.OutputUniverse);
    else if (Choice.Protocol == TOutputProtocol::opE131)
        Diag << "halovane: [Output] Universe " << Config.OutputUniverse
             << " is outside 1..63999, using 1\n";
    return Choice;
}

std::string OutputHostOf(const TAmbientConfig& Config)
{
    // An empty OutputHost falls back to ESP32IP.
    return Config.OutputHost.empty() ? Config.ESP32IP : Config.OutputHost;
}

bool EnsureOutputCid(TAmbientConfig& Config)
{
    std::array<std::uint8_t, 16> Cid{};
    // A stored CID that parses is kept, and the function returns false. Otherwise 16 fresh random
    // bytes replace it, and true tells the caller there is something to save.
    if (ParseCid(Config.OutputCid, Cid))
        return false;
    std::random_device Random;
    std::uniform_int_distribution<int> Byte(0, 255);
    for (std::uint8_t& B : Cid)
        B = static_cast<std::uint8_t>(Byte(Random));
    Config.OutputCid = CidToText(Cid);
    return true;
}

std::unique_ptr<ILedOutput> MakeLedOutput(TAmbientConfig& Config, TCommUDP* Comm,
                                          std::uint16_t NativePort, std::ostream& Diag)
{
    const TOutputChoice Choice = ReadOutputChoice(Config, NativePort, Diag);
    // Native output always targets ESP32IP and never reads OutputHost.
    if (Choice.Protocol == TOutputProtocol::opNative)
        return std::make_unique<TNativeOutput>(
            Comm, [&Config] { return Config.ESP32IP; }, Choice.Port);

    // Only whether the host parses matters here; the fallback from an empty host to ESP32IP is not
    // checked.
    std::uint32_t Unused = 0;
    if (!Config.OutputHost.empty() && !ParseDottedIPv4(Config.OutputHost, Unused))
        Diag << "halovane: [Output] Host \"" << Config.OutputHost
             << "\" is no dotted IPv4 address, nothing will be sent\n";

    TFrameEncoder Encoder;
    switch (Choice.Protocol) {
    case TOutputProtocol::opDdp:
        // The sequence counter lives in the mutable closure, starts at 0 and carries over from
        // frame to frame of this encoder.
        Encoder = [Sequence = std::uint8_t{0}](std::span<const std::uint32_t> Colors) mutable {
            return BuildDdpPackets(Colors, Sequence);
        };
        break;
    case TOutputProtocol::opWled:
        Encoder = [](std::span<const std::uint32_t> Colors) { return BuildWledPackets(Colors); };
        break;
    default: {
        TE131Source Source;
        // With no valid stored CID, a random one is made in a scratch config, so Config itself is
        // left unchanged.
        if (!ParseCid(Config.OutputCid, Source.Cid)) {
            // Not stored (the caller saves one made by EnsureOutputCid): one for this run.
            TAmbientConfig Scratch;
            EnsureOutputCid(Scratch);
            ParseCid(Scratch.OutputCid, Source.Cid);
        }
        // The universe list starts empty, and the closure carries it between calls.
        Encoder = [Source, First = Choice.Universe, Sequences = std::vector<std::uint8_t>{}](
                      std::span<const std::uint32_t> Colors) mutable {
            return BuildE131Packets(Colors, Source, First, Sequences);
        };
        break;
    }
    }
    // A runtime_error from building the stream output is reported and replaced by a
    // TNullLedOutput, so this path still returns a non-null output.
    try {
        return std::make_unique<TStreamOutput>(
            std::move(Encoder), [&Config] { return OutputHostOf(Config); }, Choice.Port);
    } catch (const std::runtime_error& E) {
        Diag << "halovane: " << E.what() << ", no LED output\n";
        return std::make_unique<TNullLedOutput>();
    }
}
