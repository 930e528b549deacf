/*
 * Builds the two-namespace test network with the ip tool. The constructor adds both namespaces, a
 * veth pair between them, their addresses and their links, and undoes everything through Cleanup
 * if a later step fails. EnterProgramNamespace moves the calling thread in and keeps a handle to
 * the host namespace so Cleanup can return to it. StartController runs the simulator inside the
 * controller namespace through ip netns exec, replacing any running one. Cleanup runs from the
 * destructor and from a failed constructor: it stops the simulator, switches back to the host,
 * closes the saved handle and deletes the namespaces.
 */
#include "NetnsLab.h"

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

namespace {

// Runs a command and throws with the whole command line when its exit status is non-zero.
void Must(const std::vector<std::string>& Args)
{
    if (TChildProcess::Run(Args) != 0) {
        std::string Line;
        for (const std::string& A : Args)
            Line += A + " ";
        throw std::runtime_error("failed: " + Line);
    }
}

} // namespace

TNetnsLab::TNetnsLab()
{
    // The process id in the names keeps namespaces of concurrently running test processes apart.
    const std::string Suffix = std::to_string(::getpid());
    FProgramNs = "hvdlg-p-" + Suffix;
    FControllerNs = "hvdlg-c-" + Suffix;
    if (TChildProcess::Run({"ip", "netns", "add", FProgramNs}) != 0) {
        FProgramNs.clear();
        FControllerNs.clear();
        throw TNetnsUnavailable("`ip netns add` failed");
    }
    try {
        Must({"ip", "netns", "add", FControllerNs});
        // The pair is made inside the program namespace, never on the host.
        Must({"ip", "-n", FProgramNs, "link", "add", "hv0", "type", "veth", "peer", "name", "hv1",
              "netns", FControllerNs});
        Must(
            {"ip", "-n", FProgramNs, "addr", "add", std::string(PROGRAM_IP) + "/24", "dev", "hv0"});
        Must({"ip", "-n", FControllerNs, "addr", "add", std::string(CONTROLLER_IP) + "/24", "dev",
              "hv1"});
        for (const std::string& Ns : {FProgramNs, FControllerNs})
            Must({"ip", "-n", Ns, "link", "set", "lo", "up"});
        Must({"ip", "-n", FProgramNs, "link", "set", "hv0", "up"});
        Must({"ip", "-n", FControllerNs, "link", "set", "hv1", "up"});
    } catch (...) {
        Cleanup();
        throw;
    }
}

TNetnsLab::~TNetnsLab()
{
    Cleanup();
}

void TNetnsLab::EnterProgramNamespace()
{
    // The host handle is opened only before the first switch, so repeated calls still remember the
    // original host namespace.
    if (FHostNs < 0)
        FHostNs = ::open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
    const int Target = ::open(("/run/netns/" + FProgramNs).c_str(), O_RDONLY | O_CLOEXEC);
    if (FHostNs < 0 || Target < 0 || ::setns(Target, CLONE_NEWNET) != 0) {
        if (Target >= 0)
            ::close(Target);
        throw std::runtime_error("cannot enter the program namespace");
    }
    ::close(Target);
    // Cleanup switches the thread back only when this flag shows that a setns succeeded.
    FEntered = true;
}

void TNetnsLab::StartController(const std::string& SimPath, const std::string& DeviceID)
{
    StopController();
    // Listening on every address of its namespace, so subnet broadcasts reach it.
    FSim.emplace(std::vector<std::string>{"ip", "netns", "exec", FControllerNs, SimPath,
                                          "--address", "0.0.0.0", "--port", "10080", "--id",
                                          DeviceID});
}

void TNetnsLab::StopController()
{
    FSim.reset();
}

void TNetnsLab::Cleanup() noexcept
{
    try {
        StopController();
    } catch (...) {
    }
    if (FEntered && FHostNs >= 0)
        ::setns(FHostNs, CLONE_NEWNET);
    FEntered = false;
    if (FHostNs >= 0)
        ::close(FHostNs);
    FHostNs = -1;
    // Deleting a namespace also deletes its end of the pair.
    for (const std::string& Ns : {FProgramNs, FControllerNs})
        if (!Ns.empty())
            (void)TChildProcess::Run({"ip", "netns", "del", Ns});
}
