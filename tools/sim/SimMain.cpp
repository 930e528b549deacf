// halovane-sim: a virtual LED controller on a UDP port, for tests and demos.
#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <vector>

#include "devicelink/CommandPayloads.h"
#include "devicelink/Protocol.h"
#include "devicelink/SocketHandle.h"
#include "sim/FrameRecord.h"
#include "sim/SimOptions.h"
#include "sim/StripPreview.h"
#include "sim/VirtualController.h"

namespace {

// Set only by OnSignal; the main loop checks it once per pass and ends. sig_atomic_t and volatile
// make that write legal from a signal handler.
volatile std::sig_atomic_t GStop = 0;

void OnSignal(int)
{
    GStop = 1;
}

using TClock = TVirtualController::TClock;

TSocketHandle OpenSocket(const std::string& Address, std::uint16_t& Port)
{
    sockaddr_in Local{};
    Local.sin_family = AF_INET;
    // Port 0 lets the kernel choose a free port. getsockname below reads back the port actually
    // bound and hands it to the caller through the reference, so the startup message prints the
    // real number.
    Local.sin_port = htons(Port);
    if (::inet_pton(AF_INET, Address.c_str(), &Local.sin_addr) != 1)
        throw std::runtime_error("not an IPv4 address: " + Address);
    TSocketHandle S(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP));
    if (!S.Valid())
        throw std::runtime_error("socket() failed");
    // Throws on a bad address, on a socket failure or on a bind failure. When that happens the
    // handle is destroyed on the way out.
    if (::bind(S.Get(), reinterpret_cast<const sockaddr*>(&Local), sizeof Local) != 0)
        throw std::runtime_error("bind() failed");
    socklen_t Len = sizeof Local;
    ::getsockname(S.Get(), reinterpret_cast<sockaddr*>(&Local), &Len);
    Port = ntohs(Local.sin_port);
    return S;
}

// A TCP listener for the WLED information page; invalid when Port is -1.
TSocketHandle OpenHttp(const std::string& Address, int& Port)
{
    if (Port < 0)
        return {};
    sockaddr_in Local{};
    Local.sin_family = AF_INET;
    Local.sin_port = htons(static_cast<std::uint16_t>(Port));
    if (::inet_pton(AF_INET, Address.c_str(), &Local.sin_addr) != 1)
        throw std::runtime_error("not an IPv4 address: " + Address);
    TSocketHandle S(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const int On = 1;
    ::setsockopt(S.Get(), SOL_SOCKET, SO_REUSEADDR, &On, sizeof On);
    if (!S.Valid() ||
        ::bind(S.Get(), reinterpret_cast<const sockaddr*>(&Local), sizeof Local) != 0 ||
        ::listen(S.Get(), 8) != 0)
        throw std::runtime_error("http bind() failed");
    socklen_t Len = sizeof Local;
    ::getsockname(S.Get(), reinterpret_cast<sockaddr*>(&Local), &Len);
    Port = ntohs(Local.sin_port);
    return S;
}

// Answers one connection: GET /json/info gets the page, anything else 404. Reads the request
// for at most 500 ms.
void AnswerHttp(int Listener, const std::string& Json)
{
    // Called only after poll reported the listener readable, so accept4 normally does not block.
    // If it fails, nothing is answered.
    const TSocketHandle C(::accept4(Listener, nullptr, nullptr, SOCK_CLOEXEC));
    if (!C.Valid())
        return;
    std::string Request;
    char Buf[1024];
    const auto End = TClock::now() + std::chrono::milliseconds(500);
    // Reading stops at the blank line that ends the headers, after 8 KiB, or after the deadline.
    // Each poll waits at most 50 ms, so a silent client cannot hold the loop much past 500 ms.
    while (Request.find("\r\n\r\n") == std::string::npos && Request.size() < 8192 &&
           TClock::now() < End) {
        pollfd P{C.Get(), POLLIN, 0};
        if (::poll(&P, 1, 50) <= 0)
            continue;
        const ssize_t N = ::recv(C.Get(), Buf, sizeof Buf, 0);
        if (N <= 0)
            break;
        Request.append(Buf, static_cast<std::size_t>(N));
    }
    // rfind with position 0 is a prefix test: only a request line that starts with "GET /json/info
    // " gets the page, so "/json/info?x" or a POST gets 404.
    const bool Info = Request.rfind("GET /json/info ", 0) == 0;
    const std::string Body = Info ? Json : "not found";
    const std::string Reply = std::string(Info ? "HTTP/1.1 200 OK" : "HTTP/1.1 404 Not Found") +
                              "\r\nContent-Type: " + (Info ? "application/json" : "text/plain") +
                              "\r\nContent-Length: " + std::to_string(Body.size()) +
                              "\r\nConnection: close\r\n\r\n" + Body;
    (void)::send(C.Get(), Reply.data(), Reply.size(), MSG_NOSIGNAL);
}

std::string StatusLine(const TSimCounters& C, double Fps, bool Lit)
{
    char Text[256];
    // snprintf cuts the text at 255 characters.
    std::snprintf(Text, sizeof Text,
                  "%5.1f frames/s | colour frames %llu | rejected %llu (bad frame %llu, bad "
                  "payload %llu) | ignored %llu | strip %s",
                  Fps, static_cast<unsigned long long>(C.ColorFrames),
                  static_cast<unsigned long long>(C.Rejected()),
                  static_cast<unsigned long long>(C.BadFrames),
                  static_cast<unsigned long long>(C.BadPayloads),
                  static_cast<unsigned long long>(C.Ignored), Lit ? "on" : "off");
    return Text;
}

int Run(const TSimOptions& O)
{
    std::ofstream Record;
    if (!O.RecordFile.empty()) {
        // An existing record file is truncated, so each run starts a fresh file.
        Record.open(O.RecordFile, std::ios::out | std::ios::trunc);
        if (!Record)
            throw std::runtime_error("cannot write " + O.RecordFile);
    }
    // A negative port means the protocol's default; 0 is passed through, so the kernel picks a
    // port.
    std::uint16_t Port =
        O.Port < 0 ? SimProtocolPort(O.Protocol) : static_cast<std::uint16_t>(O.Port);
    const TSocketHandle Sock = OpenSocket(O.Address, Port);
    int HttpPort = O.HttpPort;
    const TSocketHandle Http = OpenHttp(O.Address, HttpPort);
    // Printed after both sockets are bound, with the ports read back from them. The flush makes
    // the line reach a pipe at once rather than when the buffer fills.
    std::printf("halovane-sim listening on %s:%u as %s", O.Address.c_str(),
                static_cast<unsigned>(Port), O.Device.ID.c_str());
    if (Http.Valid())
        std::printf(", http on port %d", HttpPort);
    std::printf("\n");
    std::fflush(stdout);

    TVirtualController Sim(O.Device);
    // Without a layout the stream receiver gets a strip length of 0.
    const std::size_t StripLeds =
        O.Device.Layout ? static_cast<std::size_t>(O.Device.Layout->Total()) : 0;
    TStreamReceiver Stream(O.Protocol, StripLeds, O.Universe);
    const auto Start = TClock::now();
    // Starting one second in the past lets the first preview draw pass the 100 ms throttle at
    // once.
    auto LastDraw = Start - std::chrono::seconds(1);
    auto LastStat = Start;
    std::uint64_t StatFrames = 0;
    double Fps = 0;
    bool Dirty = true;
    bool WasLit = false;
    std::string LastStatus;
    if (O.Preview)
        std::fputs("\x1b[2J\x1b[?25l", stdout);

    // 64 KiB covers the largest UDP datagram, so a datagram is never cut short.
    std::vector<std::uint8_t> Buffer(65536);
    while (!GStop) {
        const auto Now0 = TClock::now();
        // A duration of 0 turns this check off.
        if (O.Duration > 0 && Now0 - Start >= std::chrono::duration<double>(O.Duration))
            break;
        pollfd Fds[2] = {{Sock.Get(), POLLIN, 0}, {Http.Get(), POLLIN, 0}};
        // The HTTP listener is polled only when it exists. The 50 ms timeout makes the loop wake
        // up at least about 20 times per second to check the duration, the statistics and the lit
        // state when no datagrams arrive. EINTR from a signal is not an error; the loop then
        // rechecks GStop.
        const int Ready = ::poll(Fds, Http.Valid() ? 2 : 1, 50);
        if (Ready < 0 && errno != EINTR)
            throw std::runtime_error("poll() failed");
        const pollfd& P = Fds[0];
        if (Ready > 0 && Http.Valid() && (Fds[1].revents & POLLIN))
            AnswerHttp(Http.Get(), WledInfoJson(O.Device.ID, O.Device.Firmware, StripLeds));
        if (Ready > 0 && (P.revents & POLLIN)) {
            sockaddr_in From{};
            socklen_t FromLen = sizeof From;
            const ssize_t Got = ::recvfrom(Sock.Get(), Buffer.data(), Buffer.size(), 0,
                                           reinterpret_cast<sockaddr*>(&From), &FromLen);
            // Streaming protocols never get a reply. Datagrams the receiver rejects are counted as
            // bad, and complete frames go straight to the display.
            if (Got >= 0 && O.Protocol != TSimProtocol::spNative) {
                const auto Now = TClock::now();
                auto Out = Stream.Handle(std::span(Buffer.data(), static_cast<std::size_t>(Got)));
                if (!Out.Valid)
                    Sim.CountBadDatagram();
                if (Out.Frame) {
                    // Recorded as the colour frame the native protocol would carry.
                    TProtocolPacket Packet;
                    Packet.CmdID = CMD_SET_COLOR;
                    // The payload must be built before the next line moves the colours out of
                    // Out.Frame; with the order swapped, the recorded payload would be empty.
                    Packet.Payload = MakeColorPayload(*Out.Frame);
                    Sim.ShowStreamFrame(std::move(*Out.Frame), Now);
                    if (Record) {
                        const double T = std::chrono::duration<double>(Now - Start).count();
                        Record << FrameRecordLine(T, Packet, true) << '\n';
                        // Flushing after every line keeps the file readable while the program is
                        // still running.
                        Record.flush();
                    }
                }
                Dirty = true;
            } else if (Got >= 0) {
                const auto Now = TClock::now();
                // Only the native protocol produces replies, which go back to the address the
                // datagram came from. A frame is recorded whether it was accepted or not, with the
                // accepted flag in the line.
                auto Out = Sim.Handle(std::span(Buffer.data(), static_cast<std::size_t>(Got)), Now);
                if (Out.Reply)
                    (void)::sendto(Sock.Get(), Out.Reply->data(), Out.Reply->size(), 0,
                                   reinterpret_cast<const sockaddr*>(&From), FromLen);
                if (Out.Frame && Record) {
                    const double T = std::chrono::duration<double>(Now - Start).count();
                    Record << FrameRecordLine(T, *Out.Frame, Out.Accepted) << '\n';
                    Record.flush();
                }
                Dirty = true;
            }
        }
        const auto Now = TClock::now();
        if (Now - LastStat >= std::chrono::seconds(1)) {
            const double Secs = std::chrono::duration<double>(Now - LastStat).count();
            // Colour frames since the last statistics tick divided by the real time that passed:
            // 61 frames over 1.02 s gives 59.8 frames/s.
            Fps = static_cast<double>(Sim.Counters().ColorFrames - StatFrames) / Secs;
            StatFrames = Sim.Counters().ColorFrames;
            LastStat = Now;
            const std::string Status = StatusLine(Sim.Counters(), Fps, Sim.IsLit(Now));
            // Without the preview, the status is printed only when it differs from the last one,
            // so an idle simulator prints nothing new.
            if (!O.Preview && Status != LastStatus) {
                std::printf("%s\n", Status.c_str());
                std::fflush(stdout);
            }
            LastStatus = Status;
            Dirty = true;
        }
        const bool Lit = Sim.IsLit(Now);
        // A change between lit and unlit, for example when the auto-off delay runs out with no new
        // frames, forces a redraw even though no datagram arrived.
        if (Lit != WasLit)
            Dirty = true;
        WasLit = Lit;
        // Redraws at most ten times per second, and only after something changed. The cursor goes
        // home and the frame is overwritten in place; \x1b[K clears the rest of the status line
        // and \x1b[J clears anything below it.
        if (O.Preview && Dirty && Now - LastDraw >= std::chrono::milliseconds(100)) {
            const auto Colors = Sim.StripColors(Now);
            std::string Screen = "\x1b[H";
            Screen += RenderStripPreview(Colors, Sim.Device().Layout);
            Screen += StatusLine(Sim.Counters(), Fps, Lit) + "\x1b[K\n\x1b[J";
            std::fwrite(Screen.data(), 1, Screen.size(), stdout);
            std::fflush(stdout);
            LastDraw = Now;
            Dirty = false;
        }
    }
    if (O.Preview)
        std::fputs("\x1b[0m\x1b[?25h\n", stdout);
    std::printf("halovane-sim: %s\n",
                StatusLine(Sim.Counters(), Fps, Sim.IsLit(TClock::now())).c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    TSimOptions O;
    try {
        O = ParseSimOptions(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::invalid_argument& E) {
        std::fprintf(stderr, "halovane-sim: %s\n%s", E.what(), SimUsage().c_str());
        // A bad option prints the message and the usage text and exits with 2; a failure while
        // running exits with 1.
        return 2;
    }
    if (O.Help) {
        std::fputs(SimUsage().c_str(), stdout);
        return 0;
    }
    // sa_flags stays zero, so SA_RESTART is not set: a signal interrupts poll with EINTR and the
    // loop sees GStop at once instead of waiting for the timeout.
    struct sigaction Sa {};
    Sa.sa_handler = OnSignal;
    sigemptyset(&Sa.sa_mask);
    ::sigaction(SIGINT, &Sa, nullptr);
    ::sigaction(SIGTERM, &Sa, nullptr);
    ::signal(SIGPIPE, SIG_IGN);
    try {
        return Run(O);
    } catch (const std::exception& E) {
        std::fprintf(stderr, "halovane-sim: %s\n", E.what());
        return 1;
    }
}
