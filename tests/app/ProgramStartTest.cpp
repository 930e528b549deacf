// The real program's start, single instance, tray and global hot key: a private Xvfb with a
// tray host (trayer), a private sound server, the virtual controller on 127.0.0.1:10080 and a
// temporary settings folder, all inside a private network namespace.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/X11Probe.h"
#include "platform/x11/X11HotKey.h"
#include "support/ChildProcess.h"
#include "support/PrivateNetwork.h"
#include "support/PrivatePulseServer.h"
#include "support/XvfbServer.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Set once by main before any test runs. Every test that starts the program skips when it is
// false.
bool GNetworkReady = false;
std::string GNetworkError;

// The stored hot key Ctrl+F1: 0x4000 + 0x70.
constexpr const char* CTRL_F1_INI = "[Hotkey]\nToggleEnabled=1\nToggle=16496\n";
// Common colours, white at 60 %: every frame is #B2B2B2 while the light is on.
constexpr const char* WHITE_INI =
    "[Display]\nSectionIndex=5\nSectionSubIndex_5=21\nSolidColorBrightness=60\n";
// The regex is anchored, so xdotool matches only a window whose title is exactly this text.
constexpr const char* MAIN_WINDOW_NAME = "^Halovane Screen Ambient$";

// Polls every 100 ms and checks once more after the deadline, so a condition that turns true at
// the end still counts. A zero timeout still evaluates it once.
bool WaitUntil(const std::function<bool()>& Condition, std::chrono::milliseconds Timeout)
{
    const auto End = std::chrono::steady_clock::now() + Timeout;
    while (std::chrono::steady_clock::now() < End) {
        if (Condition())
            return true;
        std::this_thread::sleep_for(100ms);
    }
    return Condition();
}

// Runs a shell command and returns what it printed (the current DISPLAY applies).
std::string Capture(const std::string& Command)
{
    std::string Out = TChildProcess::RunForOutput({"sh", "-c", Command});
    // Trailing newlines and spaces are trimmed so the output can be compared or parsed directly.
    while (!Out.empty() && (Out.back() == '\n' || Out.back() == ' '))
        Out.pop_back();
    return Out;
}

std::string Which(const std::string& Program)
{
    // command -v prints nothing for a program missing from PATH, so an empty result means not
    // installed.
    return Capture("command -v " + Program);
}

// The colour frames the virtual controller recorded: time and whether every LED was black.
struct TFrame {
    double T = 0;
    bool Black = false;
    // Every colour of the frame is #B2B2B2, the stored white.
    bool White = false;
};

std::vector<TFrame> ReadFrames(const fs::path& Path)
{
    static const std::regex Time(R"re("t":([0-9.]+))re");
    static const std::regex Color(R"re(#[0-9A-F]{6})re");
    std::vector<TFrame> Result;
    std::ifstream In(Path);
    std::string Line;
    while (std::getline(In, Line)) {
        // Only complete lines ending in '}' are read, so a line the controller is still writing is
        // skipped, as is every message other than SET_COLOR.
        if (Line.empty() || Line.back() != '}' ||
            Line.find("\"name\":\"SET_COLOR\"") == std::string::npos)
            continue;
        TFrame F;
        std::smatch M;
        if (std::regex_search(Line, M, Time))
            F.T = std::stod(M[1]);
        int Count = 0, Black = 0, White = 0;
        for (auto It = std::sregex_iterator(Line.begin(), Line.end(), Color);
             It != std::sregex_iterator(); ++It, ++Count) {
            Black += It->str() == "#000000";
            White += It->str() == "#B2B2B2";
        }
        // Count > 0 keeps a frame without any colour from counting as both black and white.
        F.Black = Count > 0 && Black == Count;
        F.White = Count > 0 && White == Count;
        Result.push_back(F);
    }
    return Result;
}

// Everything one run needs; each piece is stopped when the object goes.
class ProgramStart : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!GNetworkReady)
            GTEST_SKIP() << "no private network namespace (" << GNetworkError
                         << "): the program's discovery broadcasts could leave the machine";
        // Every external tool the tests call must be on PATH; otherwise the test skips rather than
        // fails.
        for (const char* Tool : {"Xvfb", "trayer", "xdotool", "xwininfo", "xset", "pulseaudio"})
            if (Which(Tool).empty())
                GTEST_SKIP() << Tool << " is not installed";

        char Pattern[] = "/tmp/halovane-app-XXXXXX";
        // mkdtemp replaces the six X characters in place, and Pattern then holds the created
        // folder's path.
        ASSERT_NE(::mkdtemp(Pattern), nullptr);
        FDir = Pattern;
        // APPDATA points at FDir, so the program reads FDir/Prismatek/config.ini.
        fs::create_directories(FDir / "Prismatek");
        fs::create_directory(RuntimeDir());
        // The runtime folder is owner-only, so the program's own folder in it can be checked for
        // the same rights.
        fs::permissions(RuntimeDir(), fs::perms::owner_all);

        // Its own sound server, so the audio start-up notice does not come up and take the
        // focus; the constructor points this process (and so every child) at it.
        FPulse = std::make_unique<TPrivatePulseServer>();
        std::string Error;
        ASSERT_TRUE(FPulse->Start(Error)) << Error;

        FX.emplace(TXvfbServer::Start(1280, 720));
        ::setenv("DISPLAY", FX->Display().c_str(), 1);
        FTray = std::make_unique<TChildProcess>(
            Which("trayer"), std::vector<std::string>{"--edge", "bottom"},
            std::map<std::string, std::string>{}, (FDir / "trayer.log").string());
        // The tray host must own the tray selection before the program starts, or its icon would
        // have nowhere to embed.
        ASSERT_TRUE(WaitUntil([&] { return TrayHostPresent(FX->Display()); }, 5s))
            << "trayer did not take the tray selection";
    }

    void TearDown() override
    {
        // Stops in reverse order of start: the program first, then its controller, the tray host,
        // the X server and the sound server.
        FApp.reset();
        FSim.reset();
        FTray.reset();
        if (FX)
            FX->Stop();
        FPulse.reset();
        // The folder is removed only when the test passed; on failure its logs are kept and the
        // path is printed.
        if (!FDir.empty() && !HasFailure()) {
            std::error_code E;
            fs::remove_all(FDir, E);
        } else if (!FDir.empty()) {
            std::printf("logs kept in %s\n", FDir.c_str());
        }
    }

    // Writes config.ini: English, the controller at 127.0.0.1:10080, plus Extra lines.
    void WriteSettings(const std::string& Extra)
    {
        std::ofstream Ini(FDir / "Prismatek" / "config.ini");
        // The LED counts 15,30,15,30 match the layout given to the virtual controller in StartSim.
        Ini << "[Network]\nIP=127.0.0.1\nPort=10080\n"
            << "[Device]\nDeviceID=HVSIM0001\nAutoOffSecs=3\nLanguage=1\n"
            << "[LED]\nLeft=15\nTop=30\nRight=15\nBottom=30\n"
            << Extra << "\n";
    }

    void StartSim()
    {
        FSim = std::make_unique<TChildProcess>(
            HALOVANE_SIM_EXE,
            std::vector<std::string>{"--address", "127.0.0.1", "--port", "10080", "--layout",
                                     "15,30,15,30", "--record", Record().string(), "--duration",
                                     "90"},
            std::map<std::string, std::string>{}, (FDir / "sim.log").string());
        // A short pause lets a controller that exits at once, for example when it cannot bind its
        // port, be caught here rather than as missing frames later.
        std::this_thread::sleep_for(300ms);
        ASSERT_TRUE(FSim->Running()) << "the virtual controller did not start";
    }

    std::map<std::string, std::string> ProgramEnv() const
    {
        // QT_QPA_PLATFORM xcb makes the program use the private X server named by DISPLAY.
        return {{"APPDATA", FDir.string()},
                {"XDG_RUNTIME_DIR", RuntimeDir().string()},
                {"QT_QPA_PLATFORM", "xcb"}};
    }
    // The runtime folder of the program's runs, and the single-instance socket in it.
    fs::path RuntimeDir() const { return FDir / "run"; }
    fs::path InstanceSocket() const
    {
        return RuntimeDir() / "halovane" / "HalovaneLightControlPanel";
    }

    // Starts the program with Args and waits for its first frames at the controller.
    void StartProgram(const std::vector<std::string>& Args)
    {
        FApp = std::make_unique<TChildProcess>(HALOVANE_EXE, Args, ProgramEnv(),
                                               (FDir / "halovane.log").string());
        // The first recorded frame serves as the sign that the program is up. The wait is 15 s
        // because the start includes finding the controller.
        ASSERT_TRUE(WaitUntil([&] { return !ReadFrames(Record()).empty(); }, 15s))
            << "no frames reached the controller";
        ASSERT_TRUE(FApp->Running());
    }

    // A second start of the program: its exit code (-1: still running after 20 s) and how
    // long it ran.
    std::pair<int, double> StartAgain(const std::vector<std::string>& Args = {})
    {
        const auto T0 = std::chrono::steady_clock::now();
        // Second is destroyed when this function returns. An exit code of -1 means it was still
        // running after 20 s.
        TChildProcess Second(HALOVANE_EXE, Args, ProgramEnv(), (FDir / "second.log").string());
        const bool Ended = WaitUntil([&] { return !Second.Running(); }, 20s);
        const double Seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - T0).count();
        return {Ended ? Second.ExitCode() : -1, Seconds};
    }

    fs::path Record() const { return FDir / "record.jsonl"; }

    // The main window's X id (0 when it does not exist), and whether it is mapped.
    std::uint32_t MainWindow() const
    {
        const std::string Ids =
            Capture(std::string("xdotool search --name '") + MAIN_WINDOW_NAME + "'");
        // With several matching windows, the first id listed is used.
        return Ids.empty() ? 0
                           : static_cast<std::uint32_t>(std::stoul(Ids.substr(0, Ids.find('\n'))));
    }
    static bool Viewable(std::uint32_t Window)
    {
        // xwininfo reports "IsViewable" only for a mapped window whose ancestors are mapped too.
        return Window != 0 &&
               Capture("xwininfo -id " + std::to_string(Window)).find("IsViewable") !=
                   std::string::npos;
    }
    bool MainWindowShown() const { return Viewable(MainWindow()); }
    bool MainWindowActive() const
    {
        const std::uint32_t W = MainWindow();
        // Active means the X input focus is on the main window itself.
        return W != 0 && FocusWindow(FX->Display()) == W;
    }

    // The program's icon window embedded in the tray host (0 when there is none).
    std::uint32_t TrayIconWindow() const
    {
        std::istringstream Tree(Capture("xwininfo -root -tree"));
        std::string Line;
        while (std::getline(Tree, Line)) {
            // Top-level windows sit five spaces in; embedded ones deeper.
            if (Line.rfind("        ", 0) != 0 ||
                Line.find("(\"halovane\" \"halovane\")") == std::string::npos)
                continue;
            const auto Id = Line.find("0x");
            const std::uint32_t W =
                static_cast<std::uint32_t>(std::stoul(Line.substr(Id), nullptr, 16));
            if (Viewable(W))
                return W;
        }
        return 0;
    }

    std::string ProgramLog() const
    {
        std::ifstream In(FDir / "halovane.log");
        return std::string(std::istreambuf_iterator<char>(In), {});
    }

    // Frames recorded after At (controller seconds) keep coming.
    bool FramesFlowAfter(double At, std::size_t Count = 5) const
    {
        // Counts frames later than At. Five of them within 5 s show the light is still being
        // driven.
        return WaitUntil(
            [&] {
                std::size_t N = 0;
                for (const TFrame& F : ReadFrames(Record()))
                    N += F.T > At;
                return N >= Count;
            },
            5s);
    }
    double LastFrameTime() const
    {
        const auto Frames = ReadFrames(Record());
        // An empty record gives 0, so FramesFlowAfter(0) counts every frame.
        return Frames.empty() ? 0 : Frames.back().T;
    }

    fs::path FDir;
    std::unique_ptr<TPrivatePulseServer> FPulse;
    std::optional<TXvfbServer> FX;
    std::unique_ptr<TChildProcess> FTray;
    std::unique_ptr<TChildProcess> FSim;
    std::unique_ptr<TChildProcess> FApp;
};

} // namespace

TEST_F(ProgramStart, SilentStartShowsOnlyTheTrayIconAndTheLightRuns)
{
    WriteSettings(WHITE_INI);
    StartSim();
    StartProgram({"/SILENT"});
    // A silent start still shows the tray icon, but never the main window.
    EXPECT_TRUE(WaitUntil([&] { return TrayIconWindow() != 0; }, 5s)) << "no tray icon";
    EXPECT_FALSE(MainWindowShown());
    EXPECT_TRUE(FramesFlowAfter(LastFrameTime()));
    const auto Frames = ReadFrames(Record());
    // The last frame is white at once, without any window being opened first.
    EXPECT_TRUE(Frames.back().White) << "the stored colour at once";
}

TEST_F(ProgramStart, SecondStartEndsAtOnceAndBringsTheFirstToTheFront)
{
    const struct {
        const char* Label;
        std::vector<std::string> Args;
        bool HideFirst; // close the window into the tray before the second start
    } Cases[] = {
        {"shown", {}, false},
        {"hidden in the tray", {}, true},
        {"started silent", {"-Silent"}, false},
    };
    WriteSettings(WHITE_INI);
    StartSim();
    // The three cases share one controller. FApp is reset at the end of each case, so each one
    // starts a fresh first instance.
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Label);
        StartProgram(C.Args);
        ASSERT_TRUE(WaitUntil([&] { return TrayIconWindow() != 0; }, 5s));
        if (C.HideFirst) {
            ASSERT_TRUE(WaitUntil([&] { return MainWindowShown(); }, 5s));
            ASSERT_TRUE(RequestClose(FX->Display(), MainWindow()));
        }
        // For a hidden or silent first instance, the window must be gone before the second start,
        // so that its showing can only come from that start.
        if (C.HideFirst || !C.Args.empty()) {
            ASSERT_TRUE(WaitUntil([&] { return !MainWindowShown(); }, 5s));
        }

        const auto [Code, Seconds] = StartAgain(C.Args);
        EXPECT_EQ(Code, 0);
        // The second start must hand over and exit with 0 in under 5 s, instead of running as a
        // second instance.
        EXPECT_LT(Seconds, 5.0) << "the second start must not linger";
        EXPECT_TRUE(WaitUntil([&] { return MainWindowShown(); }, 5s));
        EXPECT_TRUE(WaitUntil([&] { return MainWindowActive(); }, 5s));
        EXPECT_TRUE(FApp->Running());
        FApp.reset();
    }
}

TEST_F(ProgramStart, SocketLeftByAKilledProgramDoesNotStopTheNextStart)
{
    WriteSettings(WHITE_INI);
    StartSim();
    StartProgram({"/silent"});
    ASSERT_TRUE(fs::is_socket(InstanceSocket()));
    // Masking with perms::all compares every permission bit: the socket's folder must be exactly
    // rwx for the owner, 0700.
    EXPECT_EQ(fs::status(InstanceSocket().parent_path()).permissions() & fs::perms::all,
              fs::perms::owner_all);
    FApp.reset(); // ended by a signal: no chance to remove its socket
    ASSERT_TRUE(fs::is_socket(InstanceSocket())) << "the left socket is the case under test";

    // The new start must take over the socket left behind, and not treat it as a running instance.
    StartProgram({"/silent"});
    EXPECT_TRUE(FramesFlowAfter(LastFrameTime()));
    // A further start reaches the new instance through that socket and ends at once.
    const auto [Code, Seconds] = StartAgain();
    EXPECT_EQ(Code, 0);
    EXPECT_LT(Seconds, 5.0);
    EXPECT_TRUE(WaitUntil([&] { return MainWindowShown(); }, 5s))
        << "the new instance owns the socket and answers";
}

TEST_F(ProgramStart, ClosingHidesInTheTrayAndATrayClickBringsTheWindowBack)
{
    WriteSettings(WHITE_INI);
    StartSim();
    StartProgram({});
    ASSERT_TRUE(WaitUntil([&] { return MainWindowShown(); }, 5s));
    ASSERT_TRUE(WaitUntil([&] { return TrayIconWindow() != 0; }, 5s));

    ASSERT_TRUE(RequestClose(FX->Display(), MainWindow()));
    // Closing hides the window, while the process, the tray icon and the light continue.
    EXPECT_TRUE(WaitUntil([&] { return !MainWindowShown(); }, 5s));
    EXPECT_TRUE(FApp->Running());
    const std::uint32_t Icon = TrayIconWindow();
    EXPECT_NE(Icon, 0u) << "the tray icon stays";
    EXPECT_TRUE(FramesFlowAfter(LastFrameTime())) << "the light goes on";

    // A left click at 8,8 inside the icon window.
    Capture("xdotool mousemove --window " + std::to_string(Icon) + " 8 8 click 1");
    EXPECT_TRUE(WaitUntil([&] { return MainWindowShown(); }, 5s));
}

TEST_F(ProgramStart, HotKeySwitchesTheLightOffAndOnAgain)
{
    WriteSettings(std::string(WHITE_INI) + CTRL_F1_INI);
    StartSim();
    StartProgram({"/silent"});
    // The stored white must arrive before the hot key is tried, so the two states can be told
    // apart.
    ASSERT_TRUE(WaitUntil([&] { return ReadFrames(Record()).back().White; }, 5s));

    // The same key pair is tried again with Num Lock on, since a lock modifier changes the state X
    // reports with the key.
    for (const bool NumLock : {false, true}) {
        SCOPED_TRACE(NumLock ? "Num Lock on" : "Num Lock off");
        if (NumLock) {
            Capture("xdotool key Num_Lock");
            // Confirms that the key press really switched Num Lock on before relying on it.
            ASSERT_NE(Capture("xset q").find("Num Lock:    on"), std::string::npos);
        }
        Capture("xdotool key ctrl+F1");
        EXPECT_TRUE(WaitUntil([&] { return ReadFrames(Record()).back().Black; }, 5s))
            << "the light did not go off";
        Capture("xdotool key ctrl+F1");
        EXPECT_TRUE(WaitUntil([&] { return ReadFrames(Record()).back().White; }, 5s))
            << "the light did not come on again";
    }
    // Failing to register the hot key would show up as a tray tip in the log, as the next test
    // expects.
    EXPECT_EQ(ProgramLog().find("tray tip"), std::string::npos) << ProgramLog();
}

TEST_F(ProgramStart, KeyHeldByAnotherClientGivesTheTrayTip)
{
    auto Other = TX11HotKey::Open(FX->Display());
    ASSERT_NE(Other, nullptr);
    // 0x4070 is 16496, the same Ctrl+F1 that CTRL_F1_INI stores. Another client holding it makes
    // the program's registration fail.
    ASSERT_EQ(Other->Register(0x4070), THotKeyResult::hkrOk);

    WriteSettings(std::string(WHITE_INI) + CTRL_F1_INI);
    StartSim();
    StartProgram({"/silent"});
    EXPECT_TRUE(WaitUntil(
        [&] {
            return ProgramLog().find("tray tip: Hotkey: Hotkey registration failed") !=
                   std::string::npos;
        },
        5s))
        << ProgramLog();
    // The failed registration only gives a notice; the program keeps running.
    EXPECT_TRUE(FApp->Running());
}

TEST_F(ProgramStart, WithItsPortTakenTheProgramSendsFromARandomPort)
{
    // Another program holds UDP 10081; this test plays the controller on 127.0.0.1:10080.
    const auto Bound = [](std::uint32_t Address, std::uint16_t Port) {
        const int S = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in A{};
        A.sin_family = AF_INET;
        A.sin_addr.s_addr = htonl(Address);
        A.sin_port = htons(Port);
        if (S < 0 || ::bind(S, reinterpret_cast<sockaddr*>(&A), sizeof A) != 0) {
            if (S >= 0)
                ::close(S);
            return -1;
        }
        return S;
    };
    const int Blocker = Bound(INADDR_ANY, 10081);
    const int Controller = Bound(INADDR_LOOPBACK, 10080);
    ASSERT_GE(Blocker, 0);
    ASSERT_GE(Controller, 0);

    WriteSettings(WHITE_INI);
    FApp = std::make_unique<TChildProcess>(HALOVANE_EXE, std::vector<std::string>{"/silent"},
                                           ProgramEnv(), (FDir / "halovane.log").string());
    int ColourFrames = 0;
    const auto End = std::chrono::steady_clock::now() + 15s;
    while (ColourFrames < 3 && std::chrono::steady_clock::now() < End) {
        pollfd P{Controller, POLLIN, 0};
        // A 200 ms poll keeps the loop checking the 15 s deadline.
        if (::poll(&P, 1, 200) <= 0)
            continue;
        unsigned char Buffer[2048];
        sockaddr_in From{};
        socklen_t Len = sizeof From;
        const ssize_t N = ::recvfrom(Controller, Buffer, sizeof Buffer, 0,
                                     reinterpret_cast<sockaddr*>(&From), &Len);
        // The sender port must fall in 20000–49999, so the held port 10081 was not used.
        const int Port = ntohs(From.sin_port);
        EXPECT_GE(Port, 20000);
        EXPECT_LE(Port, 49999);
        // Only packets of at least 4 bytes with this fixed header are counted as colour frames;
        // others are ignored.
        if (N >= 4 && Buffer[0] == 0x55 && Buffer[1] == 0xAA && Buffer[3] == 0x01)
            ++ColourFrames;
    }
    EXPECT_GE(ColourFrames, 3) << "no colour frames from the fallback port";
    EXPECT_TRUE(FApp->Running());
    // The program ends before the sockets close, so it never sends to a port that has gone.
    FApp.reset();
    ::close(Blocker);
    ::close(Controller);
}

TEST_F(ProgramStart, Utf16SettingsFileDrivesTheControllerAndStaysUtf16)
{
    WriteSettings(WHITE_INI);
    const fs::path Ini = FDir / "Prismatek" / "config.ini";
    std::string Text;
    {
        std::ifstream In(Ini);
        // getline drops each '\n'; lines are rejoined with "\r\n" before conversion.
        for (std::string Line; std::getline(In, Line);)
            Text += Line + "\r\n";
    }
    // FF FE is the UTF-16 little-endian byte-order mark. Each ASCII character is followed by a
    // zero byte.
    std::string Utf16 = "\xFF\xFE";
    for (const char C : Text)
        Utf16 += std::string{C, '\0'};
    std::ofstream(Ini, std::ios::binary | std::ios::trunc) << Utf16;

    StartSim();
    StartProgram({"/silent"}); // frames reach 127.0.0.1: the address came from the file
    EXPECT_TRUE(WaitUntil([&] { return ReadFrames(Record()).back().White; }, 5s));

    // The start saved the language into the file: still UTF-16 from the first byte to the
    // last, with the keys it had.
    std::ifstream In(Ini, std::ios::binary);
    const std::string Saved(std::istreambuf_iterator<char>(In), {});
    // Saving the language may add text, but the file must not shrink.
    ASSERT_GE(Saved.size(), Utf16.size());
    EXPECT_EQ(Saved.substr(0, 2), "\xFF\xFE");
    EXPECT_EQ(Saved.size() % 2, 0u);
    std::string Narrow;
    // Every second byte after the mark must be zero, and the low bytes rebuilt into Narrow must
    // keep the original lines with their "\r\n" endings.
    for (std::size_t I = 2; I + 1 < Saved.size(); I += 2) {
        EXPECT_EQ(Saved[I + 1], '\0') << "byte " << I + 1;
        Narrow += Saved[I];
    }
    EXPECT_NE(Narrow.find("[Network]\r\nIP=127.0.0.1\r\n"), std::string::npos) << Narrow;
    EXPECT_NE(Narrow.find("SectionIndex=5\r\n"), std::string::npos) << Narrow;
}

// A settings file the program cannot use ends the start with a message that names it, before
// any window or frame, and is left as it was. Offscreen: no X server is needed, and nothing
// of the sort can leave the private network if the start ran on the defaults.
TEST(SettingsFileStart, FileItCannotReadEndsTheStartNamingTheFile)
{
    // Even the offscreen start sends discovery broadcasts, so it too needs the private network.
    if (!GNetworkReady)
        GTEST_SKIP() << "no private network namespace (" << GNetworkError << ")";
    char Pattern[] = "/tmp/halovane-app-XXXXXX";
    ASSERT_NE(::mkdtemp(Pattern), nullptr);
    const fs::path Dir = Pattern;
    const fs::path Ini = Dir / "Prismatek" / "config.ini";
    const struct {
        const char* Label;
        std::function<void()> Make;
    } Cases[] = {
        {"pipe", [&] { ASSERT_EQ(::mkfifo(Ini.c_str(), 0600), 0); }},
        {"folder", [&] { fs::create_directories(Ini / "x"); }},
        {"odd-length UTF-16", [&] { std::ofstream(Ini) << "\xFF\xFE[\0L\0E\0D\0]\0x"; }},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Label);
        // Each case starts from an empty settings folder.
        fs::remove_all(Dir / "Prismatek");
        fs::create_directories(Dir / "Prismatek");
        C.Make();
        // symlink_status does not follow links, so the type seen here is that of the path itself.
        // It is compared after the run to show the file was left as it was.
        const auto Type = fs::symlink_status(Ini).type();
        const fs::path Log = Dir / "halovane.log";
        // The offscreen platform needs no X server, and the error must appear before any window.
        TChildProcess App(HALOVANE_EXE, {},
                          {{"APPDATA", Dir.string()}, {"QT_QPA_PLATFORM", "offscreen"}},
                          Log.string());
        const auto Said = [&] {
            std::ifstream In(Log);
            return std::string(std::istreambuf_iterator<char>(In), {});
        };
        // The message box waits for the user; standard error has the text at once.
        EXPECT_TRUE(WaitUntil(
            [&] {
                // The log must hold both the program's prefix and the full path of the file it
                // could not read.
                return Said().find("halovane: ") != std::string::npos &&
                       Said().find(Ini.string()) != std::string::npos;
            },
            10s))
            << Said();
        EXPECT_EQ(fs::symlink_status(Ini).type(), Type);
    }
    std::error_code E;
    fs::remove_all(Dir, E);
}

int main(int argc, char** argv)
{
    // Before any thread exists: a new user namespace needs a single-threaded process.
    GNetworkReady = EnterPrivateNetwork(GNetworkError);
    ::testing::InitGoogleTest(&argc, argv);
    // Runs only after EnterPrivateNetwork, so the tests' child processes inherit the private
    // namespace.
    return RUN_ALL_TESTS();
}
