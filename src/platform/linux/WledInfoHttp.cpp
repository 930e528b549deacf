/*
 * Fetches a controller's JSON information page over HTTP with libcurl and validates it. Fetch
 * accepts only dotted IPv4 hosts and sets up one easy handle. Its write callback collects the body
 * into a TTransfer, and its progress callback watches the caller's cancel flag. ParseWledInfo sees
 * the body only after a 200 status. Any failure, cancellation or oversized reply yields nothing
 * instead of an error.
 */
#include "platform/linux/WledInfoHttp.h"

#include <curl/curl.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <sys/socket.h>

#include "devicelink/LocalAddresses.h"

namespace {

// Cap on the collected reply body: 64 KiB.
constexpr std::size_t MAX_REPLY = 64 * 1024;

struct TTransfer {
    std::string Body;
    const std::atomic<bool>* Cancel = nullptr;
};

std::size_t OnData(char* Data, std::size_t Size, std::size_t Count, void* User)
{
    auto* T = static_cast<TTransfer*>(User);
    const std::size_t N = Size * Count;
    // Returning less than N makes libcurl abort the transfer with a write error, so a reply over
    // the cap gives no result rather than a truncated one.
    if (T->Body.size() + N > MAX_REPLY)
        return 0; // too long: abort
    T->Body.append(Data, N);
    return N;
}

// The request's socket, not inherited by programs this one starts.
curl_socket_t OpenSocket(void*, curlsocktype, curl_sockaddr* Address)
{
    const int Fd = ::socket(Address->family, Address->socktype | SOCK_CLOEXEC, Address->protocol);
    return Fd < 0 ? CURL_SOCKET_BAD : Fd;
}

int OnProgress(void* User, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    // A nonzero return aborts the transfer, so setting Cancel ends a running request at the next
    // progress call.
    return static_cast<TTransfer*>(User)->Cancel->load() ? 1 : 0;
}

} // namespace

std::optional<TWledInfo> ParseWledInfo(const std::string& Json)
{
    // With exceptions off, invalid JSON yields a discarded value instead of throwing, and that
    // value then fails the object check.
    const nlohmann::json J = nlohmann::json::parse(Json, nullptr, false);
    if (!J.is_object())
        return std::nullopt;
    const auto Name = J.find("name");
    const auto Ver = J.find("ver");
    const auto Leds = J.find("leds");
    if (Name == J.end() || !Name->is_string() || Ver == J.end() || !Ver->is_string() ||
        Leds == J.end() || !Leds->is_object())
        return std::nullopt;
    const auto Count = Leds->find("count");
    if (Count == Leds->end() || !Count->is_number_integer())
        return std::nullopt;
    const auto N = Count->get<std::int64_t>();
    // Counts outside 0..65535 are rejected, so the narrowing to int32 below keeps the value.
    if (N < 0 || N > 65535)
        return std::nullopt;
    return TWledInfo{Name->get<std::string>(), Ver->get<std::string>(),
                     static_cast<std::int32_t>(N)};
}

std::optional<TWledInfo> TWledInfoHttp::Fetch(const std::string& Host, std::uint32_t TimeoutMs,
                                              const std::atomic<bool>& Cancel)
{
    std::uint32_t Address = 0;
    // The host must parse as dotted IPv4, although the parsed address is not used further; a
    // cancellation set before the call skips the request entirely.
    if (!ParseDottedIPv4(Host, Address) || Cancel)
        return std::nullopt;
    const std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> Curl(curl_easy_init(),
                                                                   curl_easy_cleanup);
    if (!Curl)
        return std::nullopt;
    TTransfer T;
    T.Cancel = &Cancel;
    const std::string Url = "http://" + Host + ":" + std::to_string(FPort) + "/json/info";
    CURL* C = Curl.get();
    curl_easy_setopt(C, CURLOPT_URL, Url.c_str());
    curl_easy_setopt(C, CURLOPT_PROTOCOLS_STR, "http");
    curl_easy_setopt(C, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(C, CURLOPT_PROXY, "");
    curl_easy_setopt(C, CURLOPT_NOSIGNAL, 1L);
    // The same bound applies to connecting and to the whole request.
    curl_easy_setopt(C, CURLOPT_TIMEOUT_MS, static_cast<long>(TimeoutMs));
    curl_easy_setopt(C, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(TimeoutMs));
    curl_easy_setopt(C, CURLOPT_WRITEFUNCTION, OnData);
    curl_easy_setopt(C, CURLOPT_WRITEDATA, &T);
    curl_easy_setopt(C, CURLOPT_OPENSOCKETFUNCTION, OpenSocket);
    // Progress reporting must be switched on, or libcurl never calls the cancel callback.
    curl_easy_setopt(C, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(C, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(C, CURLOPT_XFERINFODATA, &T);
    if (curl_easy_perform(C) != CURLE_OK)
        return std::nullopt;
    long Status = 0;
    curl_easy_getinfo(C, CURLINFO_RESPONSE_CODE, &Status);
    // Any status other than 200, including an unfollowed redirect, gives nothing.
    if (Status != 200)
        return std::nullopt;
    return ParseWledInfo(T.Body);
}
