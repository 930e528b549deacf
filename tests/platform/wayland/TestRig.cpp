/*
 * Test helpers that run private servers for the Wayland tests: a temporary folder, child processes
 * whose output goes to a log and which are reaped on destruction, a one-shot program runner, a
 * polling wait, and a private D-Bus session bus and PipeWire. Spawn builds each child's whole
 * environment from this process's own plus a map of changes. WaitPid is the shared reaper, used
 * both to stop servers and to time out programs. TPrivatePipeWire points PIPEWIRE_RUNTIME_DIR of
 * this process at its folder while it lives, and takes the bus address it hands its children, so
 * the bus must exist first.
 */
#include "platform/wayland/TestRig.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>

#include "base/ChildProgram.h"

extern char** environ;

TRigFolder::TRigFolder()
{
    // mkdtemp replaces the trailing XXXXXX in place, so pattern itself becomes the new folder's
    // name; the chmod keeps the folder to its owner.
    std::string pattern = (std::filesystem::temp_directory_path() / "halovane-wl-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    FPath = pattern;
    ::chmod(FPath.c_str(), 0700);
}

TRigFolder::~TRigFolder()
{
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(FPath, ec);
}

void WriteFile(const std::string& Path, const std::string& Text)
{
    std::ofstream out(Path, std::ios::binary | std::ios::trunc);
    out << Text;
    // Checking the stream after the write covers both a failed open and a failed write.
    if (!out)
        throw std::runtime_error("cannot write " + Path);
}

namespace {

// Merges this process's environment with Env: a name with an empty value is dropped, and any other
// value overrides or adds. The std::map keeps one entry per name and yields NAME=value strings
// sorted by name. An environ entry without '=' is skipped.
std::vector<std::string> MakeEnvironment(const std::map<std::string, std::string>& Env)
{
    std::map<std::string, std::string> all;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry(*e);
        const auto eq = entry.find('=');
        if (eq != std::string::npos)
            all[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    for (const auto& [name, value] : Env) {
        if (value.empty())
            all.erase(name);
        else
            all[name] = value;
    }
    std::vector<std::string> out;
    for (const auto& [name, value] : all)
        out.push_back(name + "=" + value);
    return out;
}

// Starts Args with its output and error on OutFd and lets it run; the caller reaps the pid.
// Throws when it cannot be started.
pid_t Spawn(const std::vector<std::string>& Args, const std::map<std::string, std::string>& Env,
            int OutFd)
{
    TChildOptions options;
    options.Argv = Args;
    options.EnvAdditions = MakeEnvironment(Env);
    // With the environment cleared, the merged list from MakeEnvironment is the child's whole
    // environment.
    options.ClearEnvironment = true;
    options.NewSession = true;
    options.Stdin = TStdStream::Null();
    options.Stdout = TStdStream::Descriptor(OutFd);
    options.Stderr = TStdStream::Descriptor(OutFd);
    options.DeathSignal = SIGKILL; // a crashed test leaves no server behind
    std::string error;
    std::optional<TChildProgram> child = TChildProgram::Start(options, error);
    if (!child)
        throw std::runtime_error("cannot start " + error);
    // The pid is read before Release; after that the child is no longer tracked here and the
    // caller must reap it.
    const pid_t pid = child->Pid();
    child->Release();
    return pid;
}

// Polls every 5 ms without blocking until Pid ends. It returns the exit code, or 128 plus the
// signal number when the process was killed (SIGKILL, 9, gives 137). It returns -1 when waitpid
// fails for a reason other than an interrupt, and -2 once TimeoutMs has passed.
int WaitPid(pid_t Pid, int TimeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
    for (;;) {
        int status = 0;
        const pid_t r = ::waitpid(Pid, &status, WNOHANG);
        if (r == Pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        if (r < 0 && errno != EINTR)
            return -1;
        if (std::chrono::steady_clock::now() > deadline)
            return -2;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// True once a server listens on the Unix socket at Path (the file appears before it listens).
bool Listening(const std::string& Path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // addr is zero-filled and at most size-1 bytes are copied, so sun_path stays terminated even
    // when Path is too long.
    std::strncpy(addr.sun_path, Path.c_str(), sizeof(addr.sun_path) - 1);
    // connect succeeds only once the server has called listen, which is why this is tested rather
    // than whether the socket file exists.
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0;
    ::close(fd);
    return ok;
}

} // namespace

TRigProcess TRigProcess::Start(const std::vector<std::string>& Args,
                               const std::map<std::string, std::string>& Env,
                               const std::string& LogPath)
{
    // O_CLOEXEC keeps this descriptor out of other children. It is handed to Spawn as the output
    // descriptor, and the parent's copy is closed on both the success and the failure path.
    const int fd = ::open(LogPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        throw std::runtime_error("cannot open " + LogPath);
    TRigProcess p;
    try {
        p.FPid = Spawn(Args, Env, fd);
    } catch (...) {
        ::close(fd);
        throw;
    }
    ::close(fd);
    return p;
}

TRigProcess::TRigProcess(TRigProcess&& Other) noexcept : FPid(Other.FPid)
{
    // Setting -1 makes Other's Stop and destructor do nothing.
    Other.FPid = -1;
}

TRigProcess& TRigProcess::operator=(TRigProcess&& Other) noexcept
{
    if (this != &Other) {
        // The process held so far is ended before Other's is taken over.
        Stop();
        FPid = Other.FPid;
        Other.FPid = -1;
    }
    return *this;
}

TRigProcess::~TRigProcess()
{
    Stop();
}

bool TRigProcess::Running()
{
    if (FPid <= 0)
        return false;
    int status = 0;
    // waitpid returning the pid means the process ended and is now reaped, so FPid is cleared; 0
    // (still running) and an error both count as running.
    if (::waitpid(FPid, &status, WNOHANG) == FPid) {
        FPid = -1;
        return false;
    }
    return true;
}

void TRigProcess::Stop(int GraceMs) noexcept
{
    if (FPid <= 0)
        return;
    ::kill(FPid, SIGTERM);
    // Only a time-out escalates to SIGKILL; an exit or a waitpid error ends the wait, and FPid is
    // cleared either way.
    if (WaitPid(FPid, GraceMs) == -2) {
        ::kill(FPid, SIGKILL);
        WaitPid(FPid, 2000);
    }
    FPid = -1;
}

int RunProgram(const std::vector<std::string>& Args, const std::map<std::string, std::string>& Env,
               int TimeoutMs, std::string* Output)
{
    char name[] = "/tmp/halovane-wl-run-XXXXXX";
    // The temporary file is unlinked at once, so it vanishes when fd is closed. The child writes
    // into this same open file, and its content is read back from offset 0.
    const int fd = ::mkstemp(name);
    if (fd < 0)
        return -1;
    ::unlink(name);
    pid_t pid = -1;
    try {
        pid = Spawn(Args, Env, fd);
    } catch (const std::runtime_error&) {
        ::close(fd);
        return 127; // as a shell reports a program it cannot run
    }
    // A program still running at TimeoutMs is killed, reaped and reported as -1, the same value a
    // waitpid failure gives.
    int rc = WaitPid(pid, TimeoutMs);
    if (rc == -2) {
        ::kill(pid, SIGKILL);
        WaitPid(pid, 2000);
        rc = -1;
    }
    if (Output != nullptr) {
        Output->clear();
        ::lseek(fd, 0, SEEK_SET);
        char buf[4096];
        ssize_t n = 0;
        while ((n = ::read(fd, buf, sizeof buf)) > 0)
            Output->append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return rc;
}

// Ready is checked once more after the deadline, so a condition that came true during the last
// wait still counts. While a Qt application exists, each round runs its events for up to 5 ms, so
// replies handled by Qt can arrive while this thread polls.
bool WaitFor(const std::function<bool()>& Ready, int TimeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
    for (;;) {
        if (Ready())
            return true;
        if (std::chrono::steady_clock::now() > deadline)
            return Ready();
        if (QCoreApplication::instance() != nullptr)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

TPrivateBus::TPrivateBus(const std::string& Folder)
{
    const std::string config = Folder + "/bus.conf";
    // The policy lets any connection own any name and send to any destination. The bus listens on
    // the socket named bus in Folder, which is also the address later handed to clients.
    WriteFile(config,
              "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\""
              " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
              "<busconfig><type>session</type><listen>unix:path=" +
                  Folder +
                  "/bus</listen><auth>EXTERNAL</auth>"
                  "<policy context=\"default\"><allow send_destination=\"*\" "
                  "eavesdrop=\"true\"/><allow eavesdrop=\"true\"/><allow own=\"*\"/>"
                  "</policy></busconfig>\n");
    FDaemon = TRigProcess::Start({"dbus-daemon", "--config-file=" + config, "--nofork"}, {},
                                 Folder + "/bus.log");
    FAddress = "unix:path=" + Folder + "/bus";
    // Waits up to 5 s for the daemon to accept connections on that socket.
    if (!WaitFor([&] { return Listening(Folder + "/bus"); }, 5000))
        throw std::runtime_error("the private bus did not start");
}

TPrivatePipeWire::TPrivatePipeWire(const std::string& Folder, const std::string& BusAddress)
    : FFolder(Folder), FBus(BusAddress)
{
    // Creates the folder Env gives as XDG_STATE_HOME before any child starts.
    std::filesystem::create_directories(Folder + "/home/state");
    // The configuration loads only the listed modules and creates a default metadata object and a
    // dummy driver node, so streams get a clock without any device.
    WriteFile(Folder + "/pipewire.conf", R"(context.properties = {
    core.daemon = true
    core.name = pipewire-0
    link.max-buffers = 16
}
context.spa-libs = {
    support.* = support/libspa-support
}
context.modules = [
    { name = libpipewire-module-protocol-native }
    { name = libpipewire-module-metadata }
    { name = libpipewire-module-spa-node-factory }
    { name = libpipewire-module-client-node }
    { name = libpipewire-module-client-device }
    { name = libpipewire-module-access }
    { name = libpipewire-module-adapter }
    { name = libpipewire-module-link-factory }
    { name = libpipewire-module-session-manager }
]
context.objects = [
    { factory = metadata args = { metadata.name = default } }
    { factory = spa-node-factory
        args = { factory.name = support.node.driver node.name = Dummy-Driver
                 node.group = pipewire.dummy priority.driver = 20000 } }
]
)");
    // The previous PIPEWIRE_RUNTIME_DIR, or its absence, is saved here so the destructor can
    // restore it.
    if (const char* old = std::getenv("PIPEWIRE_RUNTIME_DIR")) {
        FHadRuntime = true;
        FOldRuntime = old;
    }
    ::setenv("PIPEWIRE_RUNTIME_DIR", Folder.c_str(), 1);
    FDaemon = TRigProcess::Start({"pipewire", "-c", Folder + "/pipewire.conf"}, Env(),
                                 Folder + "/pipewire.log");
    // WirePlumber is started only once the daemon accepts connections on its socket.
    if (!WaitFor([&] { return Listening(SocketPath()); }, 5000))
        throw std::runtime_error("the private PipeWire did not start");
    FSessionManager = TRigProcess::Start({"wireplumber"}, Env(), Folder + "/wireplumber.log");
}

TPrivatePipeWire::~TPrivatePipeWire()
{
    // The session manager is stopped before the daemon it connects to.
    FSessionManager.Stop();
    FDaemon.Stop();
    if (FHadRuntime)
        ::setenv("PIPEWIRE_RUNTIME_DIR", FOldRuntime.c_str(), 1);
    else
        ::unsetenv("PIPEWIRE_RUNTIME_DIR");
}

std::map<std::string, std::string> TPrivatePipeWire::Env() const
{
    // The empty DISPLAY and WAYLAND_DISPLAY values remove those variables from children, through
    // MakeEnvironment's rule, so the children cannot reach a display of the surrounding session.
    return {{"XDG_RUNTIME_DIR", FFolder},
            {"PIPEWIRE_RUNTIME_DIR", FFolder},
            {"HOME", FFolder + "/home"},
            {"XDG_STATE_HOME", FFolder + "/home/state"},
            {"XDG_CONFIG_HOME", FFolder + "/home/config"},
            {"DBUS_SESSION_BUS_ADDRESS", FBus},
            {"DISPLAY", ""},
            {"WAYLAND_DISPLAY", ""}};
}

void EnsureQtApplication()
{
    if (QCoreApplication::instance() != nullptr)
        return;
    // argc and argv are static because QCoreApplication keeps references to them for its whole
    // life; the application object is never deleted.
    static int argc = 1;
    static char name[] = "halovane-wayland-test";
    static char* argv[] = {name, nullptr};
    new QCoreApplication(argc, argv); // lives for the whole test program
}
