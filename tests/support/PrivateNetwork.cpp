/*
 * Moves this process into new user and network namespaces. It maps the caller's ids to root inside
 * and brings up loopback, returning false with a reason at the first step that fails.
 */
#include "support/PrivateNetwork.h"

#include <cerrno>
#include <cstring>
#include <fstream>

#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

bool WriteFile(const char* Path, const std::string& Text)
{
    std::ofstream F(Path);
    F << Text;
    F.flush();
    return static_cast<bool>(F);
}

} // namespace

bool EnterPrivateNetwork(std::string& Error)
{
    // Read before unshare, because in the new user namespace the ids show as the overflow id until
    // maps exist.
    const uid_t Uid = ::getuid();
    const gid_t Gid = ::getgid();
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) {
        Error = std::string("unshare: ") + std::strerror(errno);
        return false;
    }
    // Map ourselves to root inside, as "unshare -r" does (servers started later expect a uid
    // that exists).
    WriteFile("/proc/self/setgroups", "deny");
    if (!WriteFile("/proc/self/uid_map", "0 " + std::to_string(Uid) + " 1") ||
        !WriteFile("/proc/self/gid_map", "0 " + std::to_string(Gid) + " 1")) {
        Error = "cannot write the id maps";
        return false;
    }
    const int S = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (S < 0) {
        Error = std::string("socket: ") + std::strerror(errno);
        return false;
    }
    ifreq Req{};
    std::strncpy(Req.ifr_name, "lo", IFNAMSIZ - 1);
    // Reads the current flags first so setting IFF_UP keeps the others.
    bool Ok = ::ioctl(S, SIOCGIFFLAGS, &Req) == 0;
    Req.ifr_flags = static_cast<short>(Req.ifr_flags | IFF_UP);
    Ok = Ok && ::ioctl(S, SIOCSIFFLAGS, &Req) == 0;
    if (!Ok)
        Error = std::string("cannot bring lo up: ") + std::strerror(errno);
    ::close(S);
    return Ok;
}
