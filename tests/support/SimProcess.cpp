/*
 * Starts the virtual controller program as a child with its standard output piped, learns its UDP
 * port (and, if reported, its HTTP port) from the first line it prints, and buffers the rest of
 * its output. Stop sends SIGTERM, reads on until the summary line arrives, waits for the exit, and
 * returns what was buffered.
 */
#include "support/SimProcess.h"

#include <csignal>
#include <stdexcept>

namespace {

TChildProcess StartSim(const std::vector<std::string>& Args)
{
    // The caller's Args come after these fixed options; port 0 leaves the choice of port to the
    // program, which is why the constructor reads it back from the output.
    std::vector<std::string> Argv = {HALOVANE_SIM_PATH, "--address", "127.0.0.1", "--port", "0",
                                     "--duration",      "60"};
    Argv.insert(Argv.end(), Args.begin(), Args.end());
    TChildProcessOptions Options;
    Options.Stdout = TChildStream::csPipe;
    Options.Stderr = TChildStream::csInherit;
    return TChildProcess(Argv, Options);
}

bool HasLine(const std::string& Text)
{
    return Text.find('\n') != std::string::npos;
}

} // namespace

TSimProcess::TSimProcess(const std::vector<std::string>& Args) : FChild(StartSim(Args))
{
    // Up is false when no newline arrives within 10 s.
    const bool Up = FChild.ReadOutput(FBuffered, std::chrono::seconds(10), HasLine);
    const std::size_t At = FBuffered.find("listening on ");
    // When "listening on " is missing, At is npos and this find also gives npos, so the one check
    // below covers both.
    const std::size_t Colon = FBuffered.find(':', At);
    if (!Up || At == std::string::npos || Colon == std::string::npos) {
        // Stop gathers whatever else the program printed before it ended, so the error message
        // carries it.
        Stop();
        throw std::runtime_error("the virtual controller did not start: " + FBuffered);
    }
    FPort = static_cast<std::uint16_t>(std::stoul(FBuffered.substr(Colon + 1)));
    const std::size_t Http = FBuffered.find("http on port ");
    // Only a match inside the first line counts; 13 is the length of "http on port ".
    if (Http != std::string::npos && Http < FBuffered.find('\n'))
        FHttpPort = static_cast<std::uint16_t>(std::stoul(FBuffered.substr(Http + 13)));
    // Dropping the first line leaves only later output for Stop to return.
    FBuffered.erase(0, FBuffered.find('\n') + 1);
}

std::string TSimProcess::Stop()
{
    if (FChild.Pid() > 0) {
        FChild.Signal(SIGTERM);
        // Its summary line comes last, before it ends.
        FChild.ReadOutput(FBuffered, std::chrono::seconds(5), [](const std::string& T) {
            return T.find("halovane-sim: ") != std::string::npos;
        });
        FChild.Wait(std::chrono::seconds(5));
    }
    FChild.Stop();
    return FBuffered;
}
