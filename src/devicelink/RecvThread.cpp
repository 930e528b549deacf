#include "devicelink/RecvThread.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <exception>
#include <netinet/in.h>
#include <span>
#include <sys/socket.h>

#include "devicelink/Protocol.h"

namespace {

// Receive errors after which the loop goes on: reports for earlier sends (ICMP), interrupted
// calls, time-outs and short resource shortages. Anything else means the socket is unusable.
bool IsTransient(int Err)
{
    switch (Err) {
    case EINTR:
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    case EWOULDBLOCK:
#endif
    case ETIMEDOUT:
    case ECONNREFUSED:
    case ECONNRESET:
    case EHOSTUNREACH:
    case EHOSTDOWN:
    case ENETUNREACH:
    case ENETDOWN:
    case EMSGSIZE:
    case ENOBUFS:
    case ENOMEM:
        return true;
    default:
        return false;
    }
}

} // namespace

TRecvThread::TRecvThread(int Socket, TOnPacketReceived OnPacket)
    : FSocket(Socket), FOnPacket(std::move(OnPacket)), FThread([this] { Execute(); })
{
}

TRecvThread::~TRecvThread()
{
    Terminate();
    WaitFor();
}

void TRecvThread::Terminate() noexcept
{
    FTerminated.store(true);
    // On Linux closing a socket does not wake a thread blocked in recvfrom; shutdown does,
    // and every later receive returns at once.
    ::shutdown(FSocket, SHUT_RDWR);
}

void TRecvThread::WaitFor()
{
    if (FThread.joinable())
        FThread.join();
}

void TRecvThread::Execute()
{
    std::uint8_t Buffer[BUFFER_SIZE];
    while (!FTerminated.load()) {
        sockaddr_in From{};
        socklen_t FromLen = sizeof From;
        // MSG_TRUNC reports the datagram's real size, so an oversized one is recognised.
        const ssize_t Got = ::recvfrom(FSocket, Buffer, sizeof Buffer, MSG_TRUNC,
                                       reinterpret_cast<sockaddr*>(&From), &FromLen);
        if (FTerminated.load())
            break;
        if (Got < 0) {
            const int Err = errno;
            if (!IsTransient(Err))
                break;
            if (Err == EAGAIN || Err == ETIMEDOUT || Err == ENOBUFS || Err == ENOMEM)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        if (Got == 0 || static_cast<std::size_t>(Got) > sizeof Buffer)
            continue; // empty or larger than the buffer: dropped whole
        TProtocolPacket Packet;
        if (!TProtocol::ParsePacket(std::span(Buffer, static_cast<std::size_t>(Got)), Packet))
            continue;
        if (!FOnPacket)
            continue;
        char Text[INET_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET, &From.sin_addr, Text, sizeof Text);
        try {
            FOnPacket(Packet, std::string(Text));
        } catch (const std::exception& E) {
            std::fprintf(stderr, "packet handler failed: %s\n", E.what());
        } catch (...) {
            std::fprintf(stderr, "packet handler failed\n");
        }
    }
}
