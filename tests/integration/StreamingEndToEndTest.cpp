// The real program under a private Xvfb streaming to the virtual controller through DDP, WLED
// realtime and E1.31 on 127.0.0.1, inside a private network namespace. The WLED run has an
// information page that accepts connections and never answers: the window must not stall.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <regex>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "support/ChildProcess.h"
#include "support/PrivateNetwork.h"
#include "support/TempFolder.h"
#include "support/XvfbServer.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

bool GNetworkReady = false;
std::string GNetworkError;

// One colour frame from the record: T is its time in seconds from the "t" field, and Leds is the
// count from the "leds" field, which stays 0 when that field is absent and so fails the 90-LED
// check.
struct TFrame {
    double T = 0;
    std::size_t Leds = 0;
};

// Reads the virtual controller's record one JSON line at a time. A line that is empty or does not
// end in '}' is skipped, so an unfinished last line is ignored. A complete line with "SET_COLOR"
// and a time becomes a frame. Any other complete line is counted in Others.
std::vector<TFrame> ReadFrames(const fs::path& Path, std::size_t& Others)
{
    // Static, so each pattern is compiled once and reused by all three protocol runs.
    static const std::regex Time(R"re("t":([0-9.]+))re");
    static const std::regex Leds(R"re("leds":([0-9]+))re");
    std::vector<TFrame> Frames;
    Others = 0;
    std::ifstream In(Path);
    std::string Line;
    while (std::getline(In, Line)) {
        if (Line.empty() || Line.back() != '}')
            continue;
        std::smatch M;
        if (Line.find("\"SET_COLOR\"") == std::string::npos || !std::regex_search(Line, M, Time)) {
            ++Others;
            continue;
        }
        TFrame F;
        F.T = std::stod(M[1]);
        if (std::regex_search(Line, M, Leds))
            F.Leds = std::stoul(M[1]);
        Frames.push_back(F);
    }
    return Frames;
}

// Port 80 of 127.0.0.1, listening but never accepting: a controller whose web page hangs.
struct THangingWebPage {
    // Binding and listening with a backlog of 64 lets the kernel finish TCP handshakes, but accept
    // is never called. A client therefore connects and then waits for an answer that never comes.
    // Up is false if bind or listen fails, for example when port 80 is already held.
    THangingWebPage() : Fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        sockaddr_in A{};
        A.sin_family = AF_INET;
        A.sin_port = htons(80);
        A.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        Up = ::bind(Fd, reinterpret_cast<sockaddr*>(&A), sizeof A) == 0 && ::listen(Fd, 64) == 0;
    }
    // Page is declared before X, Sim and App, so this socket is closed only after the program and
    // the simulator are gone.
    ~THangingWebPage() { ::close(Fd); }
    int Fd;
    bool Up = false;
};

// The parameter is the protocol name, which goes both into the program's settings and onto the
// simulator's command line.
class StreamingEndToEnd : public ::testing::TestWithParam<const char*> {};

} // namespace

TEST_P(StreamingEndToEnd, StreamsTheEffectAtItsRate)
{
    if (!GNetworkReady)
        GTEST_SKIP() << "no private network namespace (" << GNetworkError << ")";
    if (!fs::exists("/usr/bin/Xvfb"))
        GTEST_SKIP() << "Xvfb is not installed";
    const std::string Protocol = GetParam();

    TTempFolder Dir;
    fs::create_directories(Dir.Path() / "Prismatek");
    const fs::path Ini = Dir.Path() / "Prismatek" / "config.ini";
    {
        std::ofstream Out(Ini);
        // The LED counts 15+30+15+30 give 90, which matches the layout handed to the simulator and
        // the 90 LEDs checked in every frame.
        Out << "[Network]\nIP=127.0.0.1\nPort=10080\n"
            << "[Device]\nDeviceID=HVSIM0001\n"
            << "[LED]\nLeft=15\nTop=30\nRight=15\nBottom=30\n"
            << "[Display]\nSectionIndex=3\nSectionSubIndex_3=1\nEffectIndex=1\n"
            << "[Output]\nProtocol=" << Protocol << "\nHost=127.0.0.1\n";
    }
    const fs::path Record = Dir.Path() / "record.jsonl";
    THangingWebPage Page;
    ASSERT_TRUE(Page.Up) << "port 80 of the private network is taken";

    TXvfbServer X = TXvfbServer::Start(1280, 720);
    ASSERT_TRUE(X.Running()) << "Xvfb did not start";
    TChildProcess Sim(HALOVANE_SIM_EXE,
                      {"--protocol", Protocol, "--address", "127.0.0.1", "--layout", "15,30,15,30",
                       "--record", Record.string(), "--duration", "60"},
                      {}, (Dir.Path() / "sim.log").string());
    // The short pause lets the simulator open its socket before the program starts sending.
    std::this_thread::sleep_for(300ms);
    ASSERT_TRUE(Sim.Running()) << "the virtual controller did not start";
    TChildProcess App(HALOVANE_EXE, {},
                      {{"APPDATA", Dir.Path().string()},
                       {"XDG_RUNTIME_DIR", Dir.Path().string()}, // its own single-instance socket
                       {"DISPLAY", X.Display()},
                       {"QT_QPA_PLATFORM", "xcb"}},
                      (Dir.Path() / "halovane.log").string());
    // Five seconds of streaming leave about four seconds after the first second is dropped, which
    // is about 40 frames at 10 a second.
    std::this_thread::sleep_for(5s);
    EXPECT_TRUE(App.Running()) << "the program ended by itself";
    App.Stop();
    Sim.Stop();

    std::size_t Others = 0;
    const std::vector<TFrame> Frames = ReadFrames(Record, Others);
    EXPECT_EQ(Others, 0u) << "only colour frames reach a streaming controller";
    ASSERT_GE(Frames.size(), 10u);
    for (const TFrame& F : Frames)
        ASSERT_EQ(F.Leds, 90u);
    // From the second second on (the window is up): 10 frames a second, no stall.
    std::vector<double> Times;
    for (const TFrame& F : Frames)
        if (F.T >= Frames.front().T + 1.0)
            Times.push_back(F.T);
    ASSERT_GE(Times.size(), 10u);
    // The rate is intervals over span. For example, 41 times spread over 4.0 s give 40 / 4.0 = 10
    // frames a second, which lies inside the range (6, 12.5).
    const double Rate = static_cast<double>(Times.size() - 1) / (Times.back() - Times.front());
    EXPECT_GT(Rate, 6.0);
    EXPECT_LT(Rate, 12.5);
    // A good average can still hide a stall, so each gap is checked on its own.
    for (std::size_t i = 1; i < Times.size(); ++i)
        EXPECT_LT(Times[i] - Times[i - 1], 0.5) << "a gap of more than half a second";

    std::ifstream Saved(Ini);
    const std::string Text((std::istreambuf_iterator<char>(Saved)), {});
    // The check needs the CID to have been written back into config.ini as a line of 32 uppercase
    // hex digits.
    if (Protocol == "e131") { // the source id is made once and stored
        EXPECT_TRUE(std::regex_search(Text, std::regex("\nCID=[0-9A-F]{32}\n")));
    }
}

// The name generator makes the test names end in ddp, wled and e131.
INSTANTIATE_TEST_SUITE_P(Protocols, StreamingEndToEnd, ::testing::Values("ddp", "wled", "e131"),
                         [](const ::testing::TestParamInfo<const char*>& Info) {
                             return std::string(Info.param);
                         });

int main(int argc, char** argv)
{
    // Before any thread exists: a new user namespace needs a single-threaded process.
    GNetworkReady = EnterPrivateNetwork(GNetworkError);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
