/*
 * Runs a throwaway PulseAudio server for tests in a fresh temporary folder with its own runtime,
 * config, state and home directories, and points this process's sound clients at it through
 * variables set in the constructor. Every helper program goes through Spawn, which resolves the
 * name on PATH, gives the child the private environment, feeds it /dev/null and appends its output
 * to children.log. Start polls pactl info until the server answers, and the destructor ends
 * players, then the server, then deletes the folder.
 */
#include "platform/pulse/PrivatePulseServer.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// Returns the first executable Name in a PATH folder, skipping empty entries; when none is found
// the bare name comes back, so execve fails and the child exits 127.
std::string FindProgram(const std::string& Name)
{
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        const std::string candidate = dir + "/" + Name;
        if (!dir.empty() && access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return Name;
}

// The pointers alias Strings, so Strings must stay alive and unchanged until exec; the trailing
// null ends the list as execve requires.
std::vector<char*> Pointers(std::vector<std::string>& Strings)
{
    std::vector<char*> result;
    for (std::string& s : Strings)
        result.push_back(s.data());
    result.push_back(nullptr);
    return result;
}

} // namespace

TPrivatePulseServer::TPrivatePulseServer()
{
    std::string templ = (std::filesystem::temp_directory_path() / "halovane-pulse-XXXXXX").string();
    if (mkdtemp(templ.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    FFolder = templ;
    // Each mode is set with chmod after creation, so the umask cannot change it from 0700.
    for (const char* sub : {"runtime", "config", "state", "home"}) {
        std::filesystem::create_directory(FFolder + "/" + sub);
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
        // PATH, HOME and LC_ALL stay as they were in this process; only children get the private
        // values.
        if (name != "PATH" && name != "HOME" && name != "LC_ALL")
            setenv(name.c_str(), entry.substr(eq + 1).c_str(), 1);
    }
}

TPrivatePulseServer::~TPrivatePulseServer()
{
    // Players and the server are ended before the folder holding their socket and log is removed.
    StopPlayback();
    Stop();
    std::error_code ignored;
    std::filesystem::remove_all(FFolder, ignored);
}

pid_t TPrivatePulseServer::Spawn(const std::vector<std::string>& Argv)
{
    std::vector<std::string> args = Argv;
    args[0] = FindProgram(Argv[0]);
    // Copies and pointer arrays are built before fork, since the child may only make
    // async-signal-safe calls.
    std::vector<std::string> env = FEnv;
    std::vector<char*> argp = Pointers(args);
    std::vector<char*> envp = Pointers(env);
    const std::string logPath = FFolder + "/children.log";
    const int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    const int null = open("/dev/null", O_RDONLY | O_CLOEXEC);
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child == 0) {
        // Only async-signal-safe calls until exec. The child dies with the test process.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the parent had already ended before prctl took effect, the death signal would never
        // come, so the child quits instead.
        if (getppid() != parent)
            _exit(127);
        dup2(null, 0);
        dup2(log, 1);
        dup2(log, 2);
        execve(argp[0], argp.data(), envp.data());
        _exit(127);
    }
    close(log);
    close(null);
    return child;
}

bool TPrivatePulseServer::Start(std::string& Error)
{
    Stop();
    FServer = Spawn({"pulseaudio", "--daemonize=no", "-n", "--exit-idle-time=-1", "--disallow-exit",
                     "--use-pid-file=no", "-L", "module-native-protocol-unix auth-anonymous=1",
                     "-L", "module-null-sink sink_name=test_sink rate=48000 channels=2"});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        // A server that has already exited will never answer, so its log is reported at once.
        if (waitpid(FServer, &status, WNOHANG) == FServer) {
            FServer = -1;
            break;
        }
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
    EndChild(FServer, 3000);
    FServer = -1;
}

bool TPrivatePulseServer::Pactl(const std::vector<std::string>& Args)
{
    std::vector<std::string> argv{"pactl"};
    argv.insert(argv.end(), Args.begin(), Args.end());
    return WaitChild(Spawn(argv), 5000) == 0;
}

std::string TPrivatePulseServer::MakeTone(int Hz, int Seconds)
{
    const std::string file = FFolder + "/tone" + std::to_string(Hz) + ".wav";
    const pid_t sox = Spawn({"sox", "-n", "-r", "48000", "-c", "2", file, "synth",
                             std::to_string(Seconds), "sine", std::to_string(Hz), "vol", "0.5"});
    if (WaitChild(sox, 10000) != 0)
        throw std::runtime_error("sox could not make " + file);
    return file;
}

void TPrivatePulseServer::Play(const std::string& File, const std::string& Sink)
{
    std::vector<std::string> argv{"paplay"};
    if (!Sink.empty())
        argv.push_back("--device=" + Sink);
    argv.push_back(File);
    // Each player's pid is kept so StopPlayback, also run by the destructor, can end it.
    FPlayers.push_back(Spawn(argv));
}

void TPrivatePulseServer::StopPlayback()
{
    for (pid_t player : FPlayers)
        EndChild(player, 1000);
    FPlayers.clear();
}
