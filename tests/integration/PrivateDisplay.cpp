/*
 * Starts a private X server on the first display number from 150 up whose socket and lock file are
 * both absent, then polls for the new socket. HasWindowNamed runs xwininfo against that display
 * and searches its tree listing.
 */
#include "integration/PrivateDisplay.h"

#include <chrono>
#include <cstdio>
#include <map>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

TPrivateDisplay::TPrivateDisplay(const fs::path& LogPath)
{
    int N = 150;
    while (fs::exists("/tmp/.X11-unix/X" + std::to_string(N)) ||
           fs::exists("/tmp/.X" + std::to_string(N) + "-lock"))
        ++N;
    FDisplay = ":" + std::to_string(N);
    FServer = std::make_unique<TChildProcess>(
        SERVER_PROGRAM,
        std::vector<std::string>{FDisplay, "-screen", "0", "1280x720x24", "-nolisten", "tcp",
                                 "-noreset"},
        std::map<std::string, std::string>{}, LogPath.string());
    // Up to 100 polls of 50 ms, about 5 s. The constructor returns even if the socket never
    // appears, so callers check Running.
    for (int i = 0; i < 100 && !fs::exists("/tmp/.X11-unix/X" + std::to_string(N)); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

bool TPrivateDisplay::HasWindowNamed(const std::string& Title) const
{
    // xwininfo lists every window with its name; the display is ours alone.
    const std::string Command = "xwininfo -display " + FDisplay + " -root -tree 2>/dev/null";
    FILE* Pipe = ::popen(Command.c_str(), "r");
    if (!Pipe)
        return false;
    std::string Output;
    char Buffer[4096];
    while (const std::size_t N = std::fread(Buffer, 1, sizeof Buffer, Pipe))
        Output.append(Buffer, N);
    ::pclose(Pipe);
    // xwininfo prints window names in double quotes, so a quoted search matches a window whose
    // whole name is Title.
    return Output.find('"' + Title + '"') != std::string::npos;
}
