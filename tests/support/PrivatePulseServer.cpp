/*
 * Runs a private PulseAudio server for tests. The constructor creates 0700 folders under a fresh
 * temporary folder, builds the environment that points at them and the server's socket, and
 * exports its sound variables into this process. Spawn starts every child with exactly that
 * environment and appends its output to children.log. Start launches the server and polls pactl
 * until it answers. Players go into FPlayers, so StopPlayback and the destructor can end them
 * before the server stops and the folder is removed.
 */
#include "support/PrivatePulseServer.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <sys/stat.h>
#include <thread>

TPrivatePulseServer::TPrivatePulseServer()
{
    std::string templ = (std::filesystem::temp_directory_path() / "halovane-pulse-XXXXXX").string();
    if (mkdtemp(templ.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    FFolder = templ;
    for (const char* sub : {"runtime", "config", "state", "home"}) {
        std::filesystem::create_directory(FFolder + "/" + sub);
        // Sets the mode explicitly so the umask cannot widen it.
        chmod((FFolder + "/" + sub).c_str(), 0700);
    }
    const char* path = std::getenv("PATH");
    FEnv = {
        "PATH=" + std::string(path != nullptr ? path : "/usr/bin:/bin"),
        "HOME=" + FFolder + "/home",
        "XDG_RUNTIME_DIR=" + FFolder + "/runtime",
        "XDG_CONFIG_HOME=" + FFolder + "/config",
        "PULSE_STATE_PATH=" + FFolder + "/state",
        "PULSE_SERVER=unix:" + FFolder + "/runtime/pulse/native",
        // No session bus: nothing is launched for one and a user's bus is never reached.
        "DBUS_SESSION_BUS_ADDRESS=unix:path=" + FFolder + "/no-bus",
        "LC_ALL=C",
    };
    // This process's own clients (the backend under test) see only the private server.
    for (const std::string& entry : FEnv) {
        const auto eq = entry.find('=');
        const std::string name = entry.substr(0, eq);
        // This process keeps its own PATH, HOME and locale; only the variables that locate the
        // server and its folders are replaced.
        if (name != "PATH" && name != "HOME" && name != "LC_ALL")
            setenv(name.c_str(), entry.substr(eq + 1).c_str(), 1);
    }
}

TPrivatePulseServer::~TPrivatePulseServer()
{
    // Playback clients end before the server they talk to, and both end before their folder is
    // removed.
    StopPlayback();
    Stop();
    std::error_code ignored;
    // The error_code form keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(FFolder, ignored);
}

TChildProcess TPrivatePulseServer::Spawn(const std::vector<std::string>& Argv)
{
    TChildProcessOptions options;
    // FEnv is the whole environment of every child, so nothing from the test's environment leaks
    // in.
    options.ClearEnvironment = true;
    for (const std::string& entry : FEnv) {
        const auto eq = entry.find('=');
        options.Env[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    options.Stdout = TChildStream::csFile;
    options.Stderr = TChildStream::csFile;
    options.OutputPath = FFolder + "/children.log";
    // Children append, so the server's log survives each pactl and sox run and can go into Start's
    // error.
    options.AppendOutput = true;
    return TChildProcess(Argv, options);
}

bool TPrivatePulseServer::Start(std::string& Error)
{
    // Ends any server already running before a new one starts.
    Stop();
    try {
        FServer.emplace(
            Spawn({"pulseaudio", "--daemonize=no", "-n", "--exit-idle-time=-1", "--disallow-exit",
                   "--use-pid-file=no", "-L", "module-native-protocol-unix auth-anonymous=1", "-L",
                   "module-null-sink sink_name=test_sink rate=48000 channels=2"}));
    } catch (const std::exception& e) {
        Error = e.what();
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        // A server that exited will never answer, so the log is reported at once instead of after
        // 10 s.
        if (!FServer->Running())
            break;
        if (Pactl({"info"}))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::ifstream log(FFolder + "/children.log");
    Error = "the private sound server did not come up:\n" +
            std::string(std::istreambuf_iterator<char>(log), {});
    Stop();
    return false;
}

void TPrivatePulseServer::Stop()
{
    FServer.reset();
}

bool TPrivatePulseServer::Pactl(const std::vector<std::string>& Args)
{
    std::vector<std::string> argv{"pactl"};
    argv.insert(argv.end(), Args.begin(), Args.end());
    try {
        TChildProcess pactl = Spawn(argv);
        // A pactl that hangs past 5 s counts as failure; its destructor then stops it.
        return pactl.Wait(std::chrono::seconds(5)) && pactl.ExitCode() == 0;
    } catch (const std::exception&) {
        return false;
    }
}

std::string TPrivatePulseServer::MakeTone(int Hz, int Seconds)
{
    // The name depends only on Hz, so a second tone of the same frequency overwrites the first.
    const std::string file = FFolder + "/tone" + std::to_string(Hz) + ".wav";
    TChildProcess sox = Spawn({"sox", "-n", "-r", "48000", "-c", "2", file, "synth",
                               std::to_string(Seconds), "sine", std::to_string(Hz), "vol", "0.5"});
    if (!sox.Wait(std::chrono::seconds(10)) || sox.ExitCode() != 0)
        throw std::runtime_error("sox could not make " + file);
    return file;
}

void TPrivatePulseServer::Play(const std::string& File, const std::string& Sink)
{
    std::vector<std::string> argv{"paplay"};
    if (!Sink.empty())
        argv.push_back("--device=" + Sink);
    argv.push_back(File);
    // Kept in FPlayers so the player runs on in the background until StopPlayback ends it.
    FPlayers.push_back(Spawn(argv));
}

void TPrivatePulseServer::StopPlayback()
{
    for (TChildProcess& player : FPlayers)
        player.Stop(std::chrono::seconds(1));
    FPlayers.clear();
}
