// The mDNS finder against real parts: a private D-Bus system bus, avahi-daemon inside a
// network namespace made here (a veth pair, so nothing reaches the host's network) and
// avahi-publish announcing a controller.
#include "platform/linux/AvahiControllerFinder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

#include <unistd.h>

#include "support/ChildProcess.h"
#include "support/TempFolder.h"

namespace {

using namespace std::chrono_literals;
using TClock = std::chrono::steady_clock;

// The full path of a program on PATH or in the administrator's folders; empty when missing.
std::string FindProgram(const std::string& Name)
{
    // Appends the usual administrator folders so tools installed under sbin are found even when
    // PATH leaves them out.
    std::string Path = std::getenv("PATH") ? std::getenv("PATH") : "";
    Path += ":/usr/sbin:/sbin:/usr/bin:/bin";
    // Start may equal the size so the last segment is tried, and a find returning npos is clamped
    // to the size. An empty segment yields the bare Name, which is then checked against the
    // current folder.
    for (std::size_t Start = 0; Start <= Path.size();) {
        const std::size_t End = std::min(Path.find(':', Start), Path.size());
        const std::filesystem::path Candidate =
            std::filesystem::path(Path.substr(Start, End - Start)) / Name;
        // X_OK asks whether the caller may execute the candidate, which also rules out a missing
        // file.
        if (::access(Candidate.c_str(), X_OK) == 0)
            return Candidate.string();
        Start = End + 1;
    }
    return {};
}

// Waits up to Limit for Done; true when it came.
bool WaitFor(const std::function<bool()>& Done, std::chrono::milliseconds Limit)
{
    const auto Deadline = TClock::now() + Limit;
    // Polls every 20 ms, so the time spent can pass Limit by one sleep plus one Done call.
    while (!Done()) {
        if (TClock::now() > Deadline)
            return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

// Runs a program to its end (bounded); true when it exited with 0.
bool RunOk(const std::string& Program, const std::vector<std::string>& Args, const std::string& Log)
{
    TChildProcess Child(Program, Args, {}, Log);
    // A program still running after 5 s counts as failing, and so does any non-zero exit code.
    if (!WaitFor([&] { return !Child.Running(); }, 5s))
        return false;
    return Child.ExitCode() == 0;
}

// One bus address for the whole program: libdbus reads it only once per process.
class AvahiControllerFinderTest : public ::testing::Test {
protected:
    // Created once for the whole suite, so every test's bus socket lives at the same path.
    static void SetUpTestSuite() { Shared = std::make_unique<TTempFolder>(); }
    static void TearDownTestSuite() { Shared.reset(); }

    void SetUp() override
    {
        // Deletes the socket a previous test's bus left behind; otherwise StartBus would find the
        // file at once and not wait for the new bus.
        std::filesystem::remove(BusSocket());
        // Every test points the variable at the same socket path, the one libdbus keeps using.
        Env = std::make_unique<TEnvGuard>("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + BusSocket());
    }

    static std::string BusSocket() { return *Shared / "system_bus_socket"; }

    // Starts a system bus at BusSocket() that lets anyone own any name.
    std::unique_ptr<TChildProcess> StartBus()
    {
        // The policy lets any user own, send to and receive from any name, so the mDNS daemon can
        // take its bus name on this private bus.
        WriteText(Dir.Path() / "bus.conf",
                  "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-BUS Bus Configuration "
                  "1.0//EN\" \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                  "<busconfig><type>system</type><listen>unix:path=" +
                      BusSocket() +
                      "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                      "<allow user=\"*\"/><allow own=\"*\"/><allow send_destination=\"*\"/>"
                      "<allow receive_sender=\"*\"/></policy></busconfig>\n");
        // --nofork keeps dbus-daemon as the child process, so the returned object controls it; its
        // output goes to bus.log.
        auto Bus = std::make_unique<TChildProcess>(
            FindProgram("dbus-daemon"),
            std::vector<std::string>{"--nofork", "--config-file=" + Dir / "bus.conf"},
            std::map<std::string, std::string>{}, Dir / "bus.log");
        // The socket file appearing is the sign that the bus listens. ADD_FAILURE is used because
        // ASSERT macros need a void function, and the bus is returned either way.
        if (!WaitFor([] { return std::filesystem::exists(BusSocket()); }, 5s))
            ADD_FAILURE() << "the bus did not start: " << ReadText(Dir.Path() / "bus.log");
        return Bus;
    }

    static inline std::unique_ptr<TTempFolder> Shared;
    TTempFolder Dir;
    std::unique_ptr<TEnvGuard> Env;
};

TEST_F(AvahiControllerFinderTest, WithoutDaemonFindsNothingAndSaysSoOnceQuickly)
{
    if (FindProgram("dbus-daemon").empty())
        GTEST_SKIP() << "dbus-daemon is not installed";
    // Covers both cases: no bus at the socket path at all, and a running bus with no mDNS daemon
    // on it.
    for (const bool WithBus : {false, true}) {
        SCOPED_TRACE(WithBus ? "a bus without the mDNS daemon" : "no system bus at all");
        std::unique_ptr<TChildProcess> Bus;
        if (WithBus)
            Bus = StartBus();
        ::testing::internal::CaptureStderr();
        const auto Start = TClock::now();
        {
            TAvahiControllerFinder Finder;
            // The constructor must return within 100 ms, so the search has to run without blocking
            // it.
            EXPECT_LT(TClock::now() - Start, 100ms) << "the constructor waited for the daemon";
            EXPECT_TRUE(WaitFor([&] { return !Finder.Searching(); }, 2s));
            EXPECT_TRUE(Finder.Found().empty());
        }
        const auto Took = TClock::now() - Start;
        const std::string Err = ::testing::internal::GetCapturedStderr();
        EXPECT_LT(Took, 2500ms);
        EXPECT_NE(Err.find("mDNS discovery unavailable"), std::string::npos) << Err;
        // Exactly one newline, so the unavailability is reported once and not repeated.
        EXPECT_EQ(std::count(Err.begin(), Err.end(), '\n'), 1) << Err;
    }
}

// Made by the test; deleted (with everything inside) on destruction.
class TNamespace {
public:
    // Without ip, or when the namespace cannot be added, the name is cleared so the destructor
    // deletes nothing and Ready stays false.
    explicit TNamespace(std::string Name) : FName(std::move(Name))
    {
        FIp = FindProgram("ip");
        if (FIp.empty() || !RunOk(FIp, {"netns", "add", FName}, "/dev/null")) {
            FName.clear();
            return;
        }
        const std::vector<std::vector<std::string>> Steps = {
            {"link", "add", "v0", "type", "veth", "peer", "name", "v1"},
            {"addr", "add", "10.98.0.1/24", "dev", "v0"},
            {"addr", "add", "10.98.0.2/24", "dev", "v1"},
            {"link", "set", "lo", "up"},
            {"link", "set", "v0", "up"},
            {"link", "set", "v1", "up"}};
        for (const auto& Step : Steps) {
            std::vector<std::string> Args{"-n", FName};
            Args.insert(Args.end(), Step.begin(), Step.end());
            // The first failing step returns with FReady false; the namespace itself still exists
            // and the destructor deletes it.
            FReady = RunOk(FIp, Args, "/dev/null");
            if (!FReady)
                return;
        }
    }
    ~TNamespace()
    {
        if (!FName.empty())
            RunOk(FIp, {"netns", "delete", FName}, "/dev/null");
    }
    // Copying would let two objects delete the same namespace.
    TNamespace(const TNamespace&) = delete;
    TNamespace& operator=(const TNamespace&) = delete;

    bool Ready() const { return FReady; }
    const std::string& Name() const { return FName; }
    const std::string& Ip() const { return FIp; }

private:
    std::string FName;
    std::string FIp;
    bool FReady = false;
};

TEST_F(AvahiControllerFinderTest, FindsAnnouncedControllerAndDropsItWhenItLeaves)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "making a network namespace needs root";
    // A missing tool fails the test rather than skipping it, so an incomplete setup is not
    // mistaken for a pass.
    for (const char* Tool : {"dbus-daemon", "dbus-send", "avahi-daemon", "avahi-publish"})
        if (FindProgram(Tool).empty())
            GTEST_FAIL() << Tool << " is not installed (scripts/install-deps.sh)";
    // Children are declared after the namespace, so they end before it is deleted.
    TNamespace Ns("hvmdns-" + std::to_string(::getpid()));
    if (!Ns.Ready())
        GTEST_SKIP() << "the network namespace could not be made";
    // Declared after Ns, so the bus ends before the namespace goes.
    const auto Bus = StartBus();

    // The daemon's runtime folder (pid file, socket) is fixed at /run/avahi-daemon: a private
    // /run in the namespace's own mount table keeps it off the host's.
    std::filesystem::create_directory(Dir.Path() / "run");
    // IPv4 only and on v0 alone, with D-Bus on and wide-area lookups and host records off, so the
    // only thing announced is the published service.
    WriteText(Dir.Path() / "avahi.conf",
              "[server]\nuse-ipv4=yes\nuse-ipv6=no\nallow-interfaces=v0\nenable-dbus=yes\n"
              "[wide-area]\nenable-wide-area=no\n"
              "[publish]\ndisable-publishing=no\npublish-hinfo=no\npublish-workstation=no\n");
    // ip runs a shell inside the namespace. The shell's $0, $1 and $2 are the three arguments
    // after the script, and exec replaces the shell with the daemon, which keeps root, skips
    // chroot and limit changes, and reads avahi.conf.
    TChildProcess Daemon(Ns.Ip(),
                         {"netns", "exec", Ns.Name(), "/bin/sh", "-c",
                          "mount --bind \"$0\" /run && exec \"$1\" --no-drop-root --no-chroot "
                          "--no-rlimits -f \"$2\"",
                          Dir / "run", FindProgram("avahi-daemon"), Dir / "avahi.conf"},
                         {}, Dir / "avahi.log");
    // The daemon counts as ready once it answers GetVersionString on the bus; each probe is itself
    // bounded by RunOk's 5 s.
    ASSERT_TRUE(WaitFor(
        [&] {
            return RunOk(FindProgram("dbus-send"),
                         {"--system", "--print-reply", "--dest=org.freedesktop.Avahi", "/",
                          "org.freedesktop.Avahi.Server.GetVersionString"},
                         "/dev/null");
        },
        10s))
        << ReadText(Dir.Path() / "avahi.log");

    // Runs outside the namespace and reaches the daemon over the private bus that the environment
    // names; it announces a _wled._tcp service on port 80.
    TChildProcess Publisher(FindProgram("avahi-publish"), {"-s", "Desk strip", "_wled._tcp", "80"},
                            {}, Dir / "publish.log");
    const auto Start = TClock::now();
    // Held by pointer so that its destruction can be timed at the end.
    auto Finder = std::make_unique<TAvahiControllerFinder>();
    const TFoundController Expected{"Desk strip", "10.98.0.1", 80};
    ASSERT_TRUE(WaitFor(
        [&] {
            const auto Found = Finder->Found();
            return std::find(Found.begin(), Found.end(), Expected) != Found.end();
        },
        10s))
        << ReadText(Dir.Path() / "avahi.log") << ReadText(Dir.Path() / "publish.log");
    std::printf("found after %lld ms\n", static_cast<long long>((TClock::now() - Start) / 1ms));
    // While a daemon is reachable, the finder keeps searching.
    EXPECT_TRUE(Finder->Searching());

    Publisher.Stop(); // withdraws the announcement
    // The controller must leave the list once its announcement is gone.
    EXPECT_TRUE(WaitFor([&] { return Finder->Found().empty(); }, 10s));

    const auto StopStart = TClock::now();
    Finder.reset();
    EXPECT_LT(TClock::now() - StopStart, 700ms) << "stopping waited for the poll time-out";
}

} // namespace
