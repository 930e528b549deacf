// The real program as a native Wayland client of a headless sway with the desktop portal,
// PipeWire and WirePlumber, all private: the screen section lights the virtual strip with the
// wallpaper's side colours through the screen-cast portal, and a second start shares the
// screen again with the stored token instead of asking. Runs inside a private network
// namespace, talking to the virtual controller on 127.0.0.1 through DDP.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "engine/AmbientLight.h"
#include "platform/wayland/TestPictures.h"
#include "platform/wayland/TestRig.h"
#include "platform/wayland/WaylandDesktop.h"
#include "settings/AmbientConfig.h"
#include "support/ChildProcess.h"
#include "support/PrivateNetwork.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

bool GNetworkReady = false;
std::string GNetworkError;

constexpr int OUTPUT_W = 640;
constexpr int OUTPUT_H = 480;

std::string ReadText(const fs::path& Path)
{
    std::ifstream In(Path);
    return {std::istreambuf_iterator<char>(In), {}};
}

// The colours of the last colour frame in the record, sorted (the strip's order is the
// output's business; which colours arrive is the capture's).
std::vector<TColor> LastFrameColors(const fs::path& Record)
{
    static const std::regex Colors(R"re("colors":\[([^\]]*)\])re");
    std::vector<TColor> Last;
    std::ifstream In(Record);
    std::string Line;
    while (std::getline(In, Line)) {
        std::smatch M;
        if (Line.find("\"SET_COLOR\"") == std::string::npos || !std::regex_search(Line, M, Colors))
            continue;
        Last.clear();
        const std::string List = M[1];
        static const std::regex Hex(R"re("#?([0-9A-Fa-f]{6})")re");
        for (auto It = std::sregex_iterator(List.begin(), List.end(), Hex);
             It != std::sregex_iterator(); ++It)
            Last.push_back(static_cast<TColor>(std::stoul((*It)[1], nullptr, 16)));
    }
    std::sort(Last.begin(), Last.end());
    return Last;
}

// The expected colours written as the record writes them ("#RRGGBB"), sorted.
std::vector<TColor> AsRecorded(const std::vector<TColor>& Strip)
{
    std::vector<TColor> Out;
    for (TColor C : Strip)
        Out.push_back(static_cast<TColor>(GetRValue(C) << 16 | GetGValue(C) << 8 | GetBValue(C)));
    std::sort(Out.begin(), Out.end());
    return Out;
}

struct TStart {
    bool Lit = false;
    std::string Log;
    std::string Received; // the last frame's colours, for a failure message
};

// One start of the program in the screen section, until the strip shows Expected (at most
// 20 s). The rig repaints the still output now and then, as a desktop in use would.
TStart StartProgram(TWaylandDesktop& Desktop, const fs::path& Dir, const std::string& Name,
                    const std::vector<TColor>& Expected)
{
    const fs::path Record = Dir / (Name + ".jsonl");
    TChildProcess Sim(HALOVANE_SIM_EXE,
                      {"--protocol", "ddp", "--address", "127.0.0.1", "--layout", "3,4,3,4",
                       "--record", Record.string(), "--duration", "60"},
                      {}, (Dir / (Name + "-sim.log")).string());
    std::this_thread::sleep_for(300ms);
    auto Env = Desktop.ClientEnv();
    Env["APPDATA"] = (Dir / "appdata").string();
    const fs::path Log = Dir / (Name + ".log");
    TChildProcess App(HALOVANE_EXE, {}, Env, Log.string());
    TStart Start;
    auto Repainted = std::chrono::steady_clock::now();
    Start.Lit = WaitFor(
        [&] {
            if (std::chrono::steady_clock::now() - Repainted > 500ms) {
                Desktop.Repaint();
                Repainted = std::chrono::steady_clock::now();
            }
            return LastFrameColors(Record) == Expected || !App.Running();
        },
        20000);
    Start.Lit = Start.Lit && App.Running();
    App.Stop();
    Sim.Stop();
    Start.Log = ReadText(Log);
    for (TColor C : LastFrameColors(Record))
        Start.Received += std::to_string(C) + " ";
    return Start;
}

} // namespace

TEST(WaylandProgramEndToEnd, LightsTheWallpaperSidesAndASecondStartReusesTheToken)
{
    if (!GNetworkReady)
        GTEST_SKIP() << "no private network namespace (" << GNetworkError << ")";
    if (const std::string Missing = TWaylandDesktop::Missing(); !Missing.empty())
        GTEST_SKIP() << Missing;
    EnsureQtApplication();
    TRigFolder Folder;
    const fs::path Dir = Folder.Path();
    const TTestPicture Picture = SidesPicture(OUTPUT_W, OUTPUT_H, 0, OUTPUT_H);
    ASSERT_TRUE(SavePng(Picture, Folder / "wallpaper.png"));
    // The strip's colours as they are sent: corrected as every frame is.
    std::vector<TColor> Strip = StripFor(Picture);
    const TAmbientConfig Defaults;
    TAmbientLight(3, 4, 3, 4, Defaults).ApplyColorCorrection(Strip);
    const std::vector<TColor> Expected = AsRecorded(Strip);
    fs::create_directories(Dir / "appdata" / "Prismatek");
    const fs::path Ini = Dir / "appdata" / "Prismatek" / "config.ini";
    {
        std::ofstream Out(Ini);
        Out << "[Network]\nIP=127.0.0.1\nPort=10080\n"
            << "[LED]\nLeft=3\nTop=4\nRight=3\nBottom=4\n"
            << "[Display]\nSectionIndex=1\nSyncMode=1\n"
            << "[Output]\nProtocol=ddp\nHost=127.0.0.1\n";
    }
    // The program's windows are mapped but kept off the output, so the wallpaper is what the
    // portal shares.
    TWaylandDesktop Desktop(Dir.string(), Folder / "wallpaper.png", OUTPUT_W, OUTPUT_H,
                            "for_window [app_id=\".*\"] move scratchpad\n");

    const TStart First = StartProgram(Desktop, Dir, "first", Expected);
    ASSERT_TRUE(First.Lit) << "received: " << First.Received
                           << " expected: " << ::testing::PrintToString(Expected) << "\n"
                           << First.Log << "\n"
                           << Desktop.LogTails();
    EXPECT_NE(First.Log.find("asking the desktop which screen to share"), std::string::npos);
    EXPECT_EQ(First.Log.find("screen capture is not available"), std::string::npos);
    std::smatch Token;
    const std::string Saved = ReadText(Ini);
    ASSERT_TRUE(std::regex_search(Saved, Token, std::regex("\nScreenCastToken=([^\n]+)\n")))
        << Saved;

    const TStart Second = StartProgram(Desktop, Dir, "second", Expected);
    ASSERT_TRUE(Second.Lit) << "received: " << Second.Received << "\n"
                            << Second.Log << "\n"
                            << Desktop.LogTails();
    EXPECT_EQ(Second.Log.find("asking the desktop"), std::string::npos) << Second.Log;
    EXPECT_NE(Second.Log.find("with the stored token"), std::string::npos) << Second.Log;
    EXPECT_TRUE(std::regex_search(ReadText(Ini), std::regex("\nScreenCastToken=[^\n]+\n")));
}

int main(int argc, char** argv)
{
    // Before any thread exists: a new user namespace needs a single-threaded process.
    GNetworkReady = EnterPrivateNetwork(GNetworkError);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
