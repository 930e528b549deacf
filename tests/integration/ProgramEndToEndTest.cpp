// The real program under a private Xvfb with a temporary settings folder, talking to the
// virtual controller on 127.0.0.1:10080 inside a private network namespace.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/ChildProcess.h"
#include "support/PrivateNetwork.h"
#include "support/TempFolder.h"
#include "support/XvfbServer.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Set once in main before any test runs. When it is false, each test skips and reports
// GNetworkError.
bool GNetworkReady = false;
std::string GNetworkError;

// One line of the controller's record.
struct TRecord {
    // The record's "t" value, which the rate check treats as seconds.
    double T = 0;
    std::string Name;
    std::string Id;
    std::vector<std::string> Colors;
};

// Fields are picked from each JSON line with regular expressions; a field that is absent keeps its
// default. Colours are collected only for SET_COLOR, as upper-case "#RRGGBB".
std::vector<TRecord> ReadRecords(const fs::path& Path)
{
    static const std::regex Time(R"re("t":([0-9.]+))re");
    static const std::regex Name(R"re("name":"([A-Z_]+)")re");
    static const std::regex Id(R"re("id":"([^"]*)")re");
    static const std::regex Color(R"re(#[0-9A-F]{6})re");
    std::vector<TRecord> Result;
    std::ifstream In(Path);
    std::string Line;
    while (std::getline(In, Line)) {
        // The simulator may still be writing while the test polls, so a last line without its
        // closing brace is skipped.
        if (Line.empty() || Line.back() != '}')
            continue; // a line still being written
        TRecord R;
        std::smatch M;
        if (std::regex_search(Line, M, Time))
            R.T = std::stod(M[1]);
        if (std::regex_search(Line, M, Name))
            R.Name = M[1];
        if (std::regex_search(Line, M, Id))
            R.Id = M[1];
        if (R.Name == "SET_COLOR") {
            for (auto It = std::sregex_iterator(Line.begin(), Line.end(), Color);
                 It != std::sregex_iterator(); ++It)
                R.Colors.push_back(It->str());
        }
        Result.push_back(std::move(R));
    }
    return Result;
}

// The time of the first heartbeat of an online controller (a set-config frame), or < 0.
double OnlineSince(const std::vector<TRecord>& Records)
{
    for (const TRecord& R : Records)
        if (R.Name == "SET_CONFIG")
            return R.T;
    return -1;
}

struct TRun {
    const char* Label;
    const char* DisplayIni; // the [Display] lines
    double FramesPerSecond; // the section's frame rate
};

class ProgramEndToEnd : public ::testing::TestWithParam<TRun> {};

} // namespace

TEST_P(ProgramEndToEnd, GoesOnlineAndSendsTheSectionAtItsRate)
{
    if (!GNetworkReady)
        GTEST_SKIP() << "no private network namespace (" << GNetworkError
                     << "): the program's discovery broadcasts could leave the machine";
    if (!fs::exists("/usr/bin/Xvfb"))
        GTEST_SKIP() << "Xvfb is not installed";
    const TRun& Run = GetParam();

    TTempFolder Dir;
    // APPDATA points at Dir, where the program reads Prismatek/config.ini. The layout 15+30+15+30
    // gives 90 LEDs, which matches the simulator's --layout and the 90 colours expected per frame.
    fs::create_directories(Dir.Path() / "Prismatek");
    {
        std::ofstream Ini(Dir.Path() / "Prismatek" / "config.ini");
        Ini << "[Network]\nIP=127.0.0.1\nPort=10080\n"
            << "[Device]\nDeviceID=HVSIM0001\nAutoOffSecs=3\n"
            << "[LED]\nLeft=15\nTop=30\nRight=15\nBottom=30\n"
            << "[Display]\n"
            << Run.DisplayIni << "\n";
    }
    const fs::path Record = Dir.Path() / "record.jsonl";

    TXvfbServer X = TXvfbServer::Start(1280, 720);
    ASSERT_TRUE(X.Running()) << "Xvfb did not start";
    TChildProcess Sim(HALOVANE_SIM_EXE,
                      {"--address", "127.0.0.1", "--port", "10080", "--layout", "15,30,15,30",
                       "--record", Record.string(), "--duration", "60"},
                      {}, (Dir.Path() / "sim.log").string());
    std::this_thread::sleep_for(300ms);
    ASSERT_TRUE(Sim.Running()) << "the virtual controller did not start";
    TChildProcess App(HALOVANE_EXE, {},
                      {{"APPDATA", Dir.Path().string()},
                       {"XDG_RUNTIME_DIR", Dir.Path().string()}, // its own single-instance socket
                       {"DISPLAY", X.Display()},
                       {"QT_QPA_PLATFORM", "xcb"}},
                      (Dir.Path() / "halovane.log").string());

    // Online: the heartbeat turns from discovery by ID into set-config frames.
    double Online = -1;
    // Up to 100 polls of 100 ms, about 10 s, waiting for the first SET_CONFIG.
    for (int i = 0; i < 100 && Online < 0; ++i) {
        std::this_thread::sleep_for(100ms);
        Online = OnlineSince(ReadRecords(Record));
    }
    ASSERT_GE(Online, 0) << "the program never went online";
    // About 3.5 s online gives room for at least three heartbeats at roughly one a second, and for
    // frames to measure.
    std::this_thread::sleep_for(3500ms);
    EXPECT_TRUE(App.Running()) << "the program ended by itself";
    // The program stops before the simulator, so the simulator can still record every frame the
    // program sends.
    App.Stop();
    Sim.Stop();

    const std::vector<TRecord> Records = ReadRecords(Record);
    bool DiscoveredById = false;
    int Heartbeats = 0;
    std::vector<const TRecord*> Frames;
    for (const TRecord& R : Records) {
        if (R.Name == "DISCOVER" && R.Id == "HVSIM0001")
            DiscoveredById = true;
        if (R.Name == "DISCOVER") {
            // A DISCOVER at or after the online time means the program went back to discovery.
            EXPECT_LT(R.T, Online) << "offline again after going online";
        }
        if (R.Name == "SET_CONFIG")
            ++Heartbeats;
        // Only frames from half a second after going online count toward the rate and colour
        // checks.
        if (R.Name == "SET_COLOR" && R.T >= Online + 0.5)
            Frames.push_back(&R);
    }
    EXPECT_TRUE(DiscoveredById);
    EXPECT_GE(Heartbeats, 3) << "about one heartbeat a second while online";
    ASSERT_GE(Frames.size(), 2u);

    const double Span = Frames.back()->T - Frames.front()->T;
    // Intervals divided by elapsed time. For example, 21 frames over 1.0 s give 20 frames a
    // second. The accepted band runs from 0.6 to 1.25 times the expected rate, so 12 to 25 for
    // white.
    const double Rate = (static_cast<double>(Frames.size()) - 1) / Span;
    EXPECT_GT(Rate, Run.FramesPerSecond * 0.6) << Run.Label;
    EXPECT_LT(Rate, Run.FramesPerSecond * 1.25) << Run.Label;

    std::set<std::string> FrameTexts;
    for (const TRecord* F : Frames) {
        // One colour per LED: 15+30+15+30 = 90.
        ASSERT_EQ(F->Colors.size(), 90u) << Run.Label;
        std::string Text;
        for (const std::string& C : F->Colors)
            Text += C;
        FrameTexts.insert(Text);
        if (std::string(Run.Label) == "white") {
            for (const std::string& C : F->Colors)
                ASSERT_EQ(C, "#B2B2B2") << "white limited to 70 % of the power budget";
        } else {
            const std::set<std::string> Distinct(F->Colors.begin(), F->Colors.end());
            EXPECT_GE(Distinct.size(), 30u) << "one rainbow along the strip";
        }
    }
    if (std::string(Run.Label) == "rainbow") {
        // At least half of the frames must differ from each other, or the rainbow stood still.
        EXPECT_GE(FrameTexts.size(), Frames.size() / 2) << "the rainbow moves";
    }
}

// The run's label becomes the suffix of the test name.
INSTANTIATE_TEST_SUITE_P(
    Sections, ProgramEndToEnd,
    ::testing::Values(
        // Common colours keep the 50 ms start interval; white at 60 % limited to 70 %.
        TRun{"white", "SectionIndex=5\nSectionSubIndex_5=21\nSolidColorBrightness=60", 20.0},
        // Effects: 100 ms frames.
        TRun{"rainbow", "SectionIndex=3\nSectionSubIndex_3=1\nEffectIndex=1", 10.0}),
    [](const ::testing::TestParamInfo<TRun>& Info) { return std::string(Info.param.Label); });

// The namespace is entered once for the whole process, so every test and each child it starts
// share it.
int main(int argc, char** argv)
{
    // Before any thread exists: a new user namespace needs a single-threaded process.
    GNetworkReady = EnterPrivateNetwork(GNetworkError);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
