// The E1.31 output against a real E1.31 receiver (OLA's olad) in a network namespace made by
// the test: a 396-LED frame must arrive as three universes holding exactly the frame.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <sched.h>
#include <sstream>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "devicelink/SocketHandle.h"
#include "output/LedOutputFactory.h"
#include "settings/AmbientConfig.h"
#include "support/ChildProcess.h"
#include "support/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using TSteady = std::chrono::steady_clock;

// This address sits on v0 inside the namespace. olad's E1.31 plugin is set to listen on it, and
// the output sends to it.
constexpr const char* RECEIVER_IP = "10.99.0.1";

// Runs the shell's "command -v" on the name; exit status 0 means the name was found.
bool OnPath(const std::string& Name)
{
    return TChildProcess::Run({"sh", "-c", "command -v " + Name}) == 0;
}

// A namespace with a veth pair, 10.99.0.1/24 on v0; the calling thread lives in it until the
// end. Deleted at destruction.
class TReceiverNamespace {
public:
    // The process id in the name keeps runs happening at the same time apart. If the namespace
    // cannot be added, FName is cleared so the destructor deletes nothing. If a later step fails,
    // FName stays set, so the half-built namespace is still deleted, and Ready stays false.
    TReceiverNamespace() : FName("hvout-e131-" + std::to_string(::getpid()))
    {
        if (TChildProcess::Run({"ip", "netns", "add", FName}) != 0) {
            FName.clear();
            return;
        }
        for (const std::vector<std::string>& Step :
             {std::vector<std::string>{"link", "add", "v0", "type", "veth", "peer", "name", "v1"},
              {"addr", "add", std::string(RECEIVER_IP) + "/24", "dev", "v0"},
              {"link", "set", "v0", "up"},
              {"link", "set", "v1", "up"},
              {"link", "set", "lo", "up"}}) {
            // "ip -n" applies each step inside the new namespace, not the host's.
            std::vector<std::string> Args{"ip", "-n", FName};
            Args.insert(Args.end(), Step.begin(), Step.end());
            if (TChildProcess::Run(Args) != 0)
                return;
        }
        // The handle to the current namespace must be opened before setns. After the switch,
        // /proc/self/ns/net would name the new namespace instead.
        FHost = ::open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
        const int Ns = ::open(("/run/netns/" + FName).c_str(), O_RDONLY | O_CLOEXEC);
        // setns moves only the calling thread. Sockets this thread makes afterwards, such as those
        // of HttpGet and of the output, live in the namespace.
        FEntered = FHost >= 0 && Ns >= 0 && ::setns(Ns, CLONE_NEWNET) == 0;
        if (Ns >= 0)
            ::close(Ns);
    }
    // The thread goes back to the host namespace before the namespace is deleted.
    ~TReceiverNamespace()
    {
        if (FEntered)
            (void)::setns(FHost, CLONE_NEWNET);
        if (FHost >= 0)
            ::close(FHost);
        if (!FName.empty())
            TChildProcess::Run({"ip", "netns", "del", FName});
    }
    // A copy would share FHost and delete the same namespace a second time.
    TReceiverNamespace(const TReceiverNamespace&) = delete;
    TReceiverNamespace& operator=(const TReceiverNamespace&) = delete;

    bool Ready() const { return FEntered; }
    const std::string& Name() const { return FName; }

private:
    std::string FName;
    int FHost = -1;
    bool FEntered = false;
};

// GET Path from 127.0.0.1:9090 (in the current namespace); the body, empty on any failure.
std::string HttpGet(const std::string& Path)
{
    // One-second send and receive timeouts mean a silent olad costs about a second per call
    // instead of blocking. Asking for HTTP/1.0 makes the server close after its reply, which ends
    // the read loop.
    TSocketHandle S(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    timeval Limit{1, 0};
    ::setsockopt(S.Get(), SOL_SOCKET, SO_RCVTIMEO, &Limit, sizeof Limit);
    ::setsockopt(S.Get(), SOL_SOCKET, SO_SNDTIMEO, &Limit, sizeof Limit);
    sockaddr_in A{};
    A.sin_family = AF_INET;
    A.sin_port = htons(9090);
    A.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(S.Get(), reinterpret_cast<sockaddr*>(&A), sizeof A) != 0)
        return {};
    const std::string Request = "GET " + Path + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
    if (::send(S.Get(), Request.data(), Request.size(), MSG_NOSIGNAL) < 0)
        return {};
    std::string Reply;
    char Buf[4096];
    // The loop reads until the peer closes (0) or until an error or timeout (-1).
    for (ssize_t N; (N = ::recv(S.Get(), Buf, sizeof Buf, 0)) > 0;)
        Reply.append(Buf, static_cast<std::size_t>(N));
    const std::size_t Body = Reply.find("\r\n\r\n");
    // The body starts after the first blank line. A reply that has only headers, or none at all,
    // gives an empty string.
    return Body == std::string::npos ? std::string() : Reply.substr(Body + 4);
}

// The channel values of one universe as olad shows them.
std::vector<int> ReadUniverse(int Universe)
{
    // With an empty body, find("\"dmx\"") gives npos, and find('[', npos) is npos too, so the
    // function returns no values. Items between the brackets that hold no digit are skipped.
    const std::string Body = HttpGet("/get_dmx?u=" + std::to_string(Universe));
    std::vector<int> Values;
    const std::size_t Open = Body.find('[', Body.find("\"dmx\""));
    const std::size_t Close = Body.find(']', Open);
    if (Open == std::string::npos || Close == std::string::npos)
        return Values;
    std::istringstream In(Body.substr(Open + 1, Close - Open - 1));
    for (std::string Item; std::getline(In, Item, ',');)
        if (Item.find_first_of("0123456789") != std::string::npos)
            Values.push_back(std::stoi(Item));
    return Values;
}

// olad as nobody inside the namespace.
class TOlad {
public:
    // "ip netns exec" runs olad in the namespace. setpriv drops it to user and group 65534 with no
    // extra groups.
    TOlad(const std::string& Ns, const std::string& ConfigDir)
        : FOlad(std::vector<std::string>{"ip", "netns", "exec", Ns, "setpriv", "--reuid=65534",
                                         "--regid=65534", "--clear-groups", "olad", "--config-dir",
                                         ConfigDir, "--no-register-with-dns-sd", "--no-http-quit"})
    {
    }
    ~TOlad() { Stop(); }
    TOlad(const TOlad&) = delete;
    TOlad& operator=(const TOlad&) = delete;
    // True once its web server answers (at most 15 s).
    bool AwaitUp() const
    {
        // The loop polls every 100 ms. Any non-empty get_dmx body for universe 1 counts as up.
        const auto End = TSteady::now() + 15s;
        while (TSteady::now() < End) {
            if (!HttpGet("/get_dmx?u=1").empty())
                return true;
            std::this_thread::sleep_for(100ms);
        }
        return false;
    }
    void Stop() { FOlad.Stop(5s); }

private:
    TChildProcess FOlad;
};

// Only the E1.31 plugin, listening on the namespace's address.
void EnableOnlyE131(const fs::path& Dir)
{
    // Rewrites each ola-*.conf file. Every "enabled =" line becomes true in ola-e131.conf and
    // false in all the others, and E1.31's "ip =" line becomes RECEIVER_IP. Other lines are kept
    // as they are, and a file with no "enabled =" line is left unwritten.
    for (const auto& Entry : fs::directory_iterator(Dir)) {
        const std::string Name = Entry.path().filename().string();
        if (Name.rfind("ola-", 0) != 0 || Entry.path().extension() != ".conf")
            continue;
        std::ifstream In(Entry.path());
        std::string Text, Line;
        bool HasEnabled = false;
        while (std::getline(In, Line)) {
            const bool IsE131 = Name == "ola-e131.conf";
            if (Line.rfind("enabled =", 0) == 0) {
                Line = IsE131 ? "enabled = true" : "enabled = false";
                HasEnabled = true;
            } else if (IsE131 && Line.rfind("ip =", 0) == 0) {
                Line = std::string("ip = ") + RECEIVER_IP;
            }
            Text += Line + "\n";
        }
        // The reader is closed before the same file is truncated and written again.
        In.close();
        if (HasEnabled)
            std::ofstream(Entry.path(), std::ios::trunc) << Text;
    }
}

TEST(E131Output, A396LedFrameArrivesInOladAsThreeUniverses)
{
    // Root is needed for "ip netns add" and for setns.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to make a network namespace";
    ASSERT_TRUE(OnPath("olad") && OnPath("ola_patch"))
        << "olad and ola_patch are missing (scripts/install-deps.sh installs package ola)";
    TReceiverNamespace Ns;
    if (!Ns.Ready())
        GTEST_SKIP() << "the network namespace with a veth pair cannot be made here";

    TTempFolder Dir;
    // Opens the folder to all users, so olad running as user 65534 can write its settings there.
    fs::permissions(Dir.Path(), fs::perms::all); // olad runs as nobody
    {
        // Its own scope stops this first olad before the settings are rewritten, so the second
        // start reads the changed files.
        TOlad First(Ns.Name(), Dir.Path().string()); // writes every plugin's settings
        ASSERT_TRUE(First.AwaitUp()) << "olad did not start";
    }
    ASSERT_TRUE(fs::exists(Dir.Path() / "ola-e131.conf"));
    EnableOnlyE131(Dir.Path());
    TOlad Olad(Ns.Name(), Dir.Path().string());
    ASSERT_TRUE(Olad.AwaitUp()) << "olad did not start again";
    // Patches ports 0 to 2 of device 1 as inputs (-i) to universes 1 to 3. Each port is retried
    // every 200 ms for up to 10 s, because the device shows up after the web server.
    for (int Port = 0; Port < 3; ++Port) {
        // The E1.31 device appears shortly after the web server.
        const auto End = TSteady::now() + 10s;
        int Rc = -1;
        while ((Rc = TChildProcess::Run({"ola_patch", "-d", "1", "-p", std::to_string(Port), "-u",
                                         std::to_string(Port + 1), "-i"})) != 0 &&
               TSteady::now() < End)
            std::this_thread::sleep_for(200ms);
        ASSERT_EQ(Rc, 0) << "ola_patch of port " << Port;
    }

    TAmbientConfig Config;
    Config.OutputProtocol = "e131";
    Config.OutputHost = RECEIVER_IP;
    Config.OutputUniverse = 1;
    // The E1.31 source id has to exist in Config before the output is made.
    ASSERT_TRUE(EnsureOutputCid(Config));
    std::ostringstream Diag;
    const auto Output = MakeLedOutput(Config, nullptr, 10080, Diag);
    // An empty Diag means making the output reported nothing.
    EXPECT_EQ(Diag.str(), "");

    std::vector<std::uint32_t> Frame(396);
    std::vector<int> Channels;
    // Channels lists R, G, B for each LED in frame order. The 8-bit casts wrap: for LED 300, R =
    // 300 mod 256 = 44.
    for (std::size_t i = 0; i < Frame.size(); ++i) {
        const auto R = static_cast<std::uint8_t>(i), G = static_cast<std::uint8_t>(i * 7 + 1),
                   B = static_cast<std::uint8_t>(255 - i);
        Frame[i] = RGB(R, G, B);
        Channels.insert(Channels.end(), {R, G, B});
    }
    // 396 LEDs × 3 = 1188 channels. At 510 channels (170 LEDs) per universe, universes 1 and 2
    // hold 510 each and universe 3 holds 1188 − 1020 = 168.
    const std::vector<int> Want[3] = {
        std::vector<int>(Channels.begin(), Channels.begin() + 510),
        std::vector<int>(Channels.begin() + 510, Channels.begin() + 1020),
        std::vector<int>(Channels.begin() + 1020, Channels.end())};

    std::vector<int> Got[3];
    const auto End = TSteady::now() + 10s;
    std::uint32_t Tick = 0;
    bool Match = false;
    // The frame is resent every 100 ms with a time stamp 100 larger each time, until all three
    // universes match or 10 s pass.
    while (!Match && TSteady::now() < End) {
        Output->SendFrame(Frame, false, Tick += 100);
        std::this_thread::sleep_for(100ms);
        Match = true;
        for (int u = 0; u < 3; ++u) {
            Got[u] = ReadUniverse(u + 1);
            // Short reads are padded with −1, so std::equal stays in range and a missing channel
            // counts as a mismatch.
            if (Got[u].size() < Want[u].size())
                Got[u].resize(Want[u].size(), -1);
            Match = Match && std::equal(Want[u].begin(), Want[u].end(), Got[u].begin());
        }
    }
    // Only the first Want[u].size() channels are compared, so channels olad shows beyond the frame
    // are ignored.
    for (int u = 0; u < 3; ++u)
        EXPECT_EQ(std::vector<int>(Got[u].begin(), Got[u].begin() + Want[u].size()), Want[u])
            << "universe " << (u + 1);
}

} // namespace
