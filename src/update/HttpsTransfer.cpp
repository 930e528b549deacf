/*
 * Runs one HTTPS request through libcurl's easy interface on the calling thread. RunHttpsTransfer
 * configures the handle, points both callbacks at a TTransferState on its own stack, and after
 * curl_easy_perform turns the flags those callbacks set into a THttpsOutcome. OnWrite passes each
 * block to the caller's receiver, and OnTransferInfo applies cancellation and the idle response
 * time-out. Either callback aborts the transfer by returning a value that curl treats as failure.
 * Global libcurl setup runs once per process, before the first handle is made.
 */
#include "update/HttpsTransfer.h"

#include <chrono>
#include <memory>
#include <mutex>

#include <curl/curl.h>

#include "update/UpdateBuildSettings.h"

namespace {

using TClock = std::chrono::steady_clock;

// Shared by both callbacks during one perform and valid only while curl_easy_perform runs.
// LastDown and LastUp start at -1, so the first progress call always counts as activity.
struct TTransferState {
    const THttpsTransfer* Transfer = nullptr;
    CURL* Curl = nullptr;
    TClock::time_point LastActivity;
    curl_off_t LastDown = -1;
    curl_off_t LastUp = -1;
    bool TimedOut = false;
    bool Cancelled = false;
    bool StoppedByReceiver = false;
};

// A null Cancel pointer means the transfer cannot be cancelled; only the flag's own value is read.
bool CancelRequested(const TTransferState& State)
{
    return State.Transfer->Cancel != nullptr &&
           State.Transfer->Cancel->load(std::memory_order_relaxed);
}

size_t OnWrite(char* Data, size_t Size, size_t Count, void* User)
{
    auto& state = *static_cast<TTransferState*>(User);
    const size_t bytes = Size * Count;
    // Any received block counts as activity for the idle time-out, even one the receiver then
    // refuses.
    state.LastActivity = TClock::now();
    if (CancelRequested(state)) {
        state.Cancelled = true;
        // Returning fewer bytes than were given makes curl abort with a write error; the flag
        // tells RunHttpsTransfer which cause it was.
        return 0;
    }
    if (state.Transfer->OnData) {
        long status = 0;
        // Status and announced length are read for every block so the receiver can judge each one;
        // total stays -1 when no length is known.
        curl_easy_getinfo(state.Curl, CURLINFO_RESPONSE_CODE, &status);
        curl_off_t total = -1;
        curl_easy_getinfo(state.Curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &total);
        if (!state.Transfer->OnData(Data, bytes, status, static_cast<std::int64_t>(total))) {
            state.StoppedByReceiver = true;
            return 0;
        }
    }
    return bytes;
}

int OnTransferInfo(void* User, curl_off_t, curl_off_t DownNow, curl_off_t, curl_off_t UpNow)
{
    auto& state = *static_cast<TTransferState*>(User);
    if (CancelRequested(state)) {
        state.Cancelled = true;
        // A non-zero return from the progress callback makes curl_easy_perform stop with an
        // aborted-by-callback error.
        return 1;
    }
    const auto now = TClock::now();
    curl_off_t connected = 0;
    curl_easy_getinfo(state.Curl, CURLINFO_APPCONNECT_TIME_T, &connected);
    // Until the TLS connection stands, the connect time-out is the one that counts.
    if (connected == 0 || DownNow != state.LastDown || UpNow != state.LastUp) {
        state.LastDown = DownNow;
        state.LastUp = UpNow;
        state.LastActivity = now;
        return 0;
    }
    // Idle time counts from the last change in byte counts or the last received block. Example:
    // with ResponseMs 30000, 30 s with no change after the TLS handshake returns 1, and the
    // outcome reports the read time-out.
    const auto idle =
        std::chrono::duration_cast<std::chrono::milliseconds>(now - state.LastActivity).count();
    if (idle >= state.Transfer->Timeouts.ResponseMs) {
        state.TimedOut = true;
        return 1;
    }
    return 0;
}

// curl_global_init must run before any easy handle exists; call_once runs it once even when two
// first transfers start together.
void GlobalInitOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

} // namespace

THttpsOutcome RunHttpsTransfer(const THttpsTransfer& Transfer)
{
    GlobalInitOnce();
    THttpsOutcome outcome;
    // The handle is freed on every return path by curl_easy_cleanup.
    std::unique_ptr<CURL, void (*)(CURL*)> curl(curl_easy_init(), &curl_easy_cleanup);
    if (!curl) {
        outcome.Error = "cannot create an HTTPS client";
        return outcome;
    }
    // curl_slist_append returns the new list head, so the release and reset pairs below keep the
    // list owned by this pointer.
    std::unique_ptr<curl_slist, void (*)(curl_slist*)> headers(nullptr, &curl_slist_free_all);

    TTransferState state;
    state.Transfer = &Transfer;
    state.Curl = curl.get();
    // curl writes its detailed message here; the buffer must outlive curl_easy_perform.
    char errorText[CURL_ERROR_SIZE] = {};

    CURL* h = curl.get();
    curl_easy_setopt(h, CURLOPT_URL, Transfer.Url.c_str());
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorText);
    // Stops curl from using signals for its time-outs, which matters when it runs on a thread
    // other than the main one.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    // Limiting both the first request and every redirect to https means a redirect cannot switch
    // to another scheme.
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 5L);
    // Certificate and host name checks stay on, whatever the caller asks.
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    // The value 2 makes curl check the host name against the certificate.
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!Transfer.CaBundlePath.empty()) {
        curl_easy_setopt(h, CURLOPT_CAINFO, Transfer.CaBundlePath.c_str());
    }
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(Transfer.Timeouts.ConnectMs));
    // With TotalMs at zero or below there is no overall limit, only the connect, idle and
    // low-speed limits.
    if (Transfer.Timeouts.TotalMs > 0) {
        curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(Transfer.Timeouts.TotalMs));
    }
    // Both values are needed. Example: 1000 bytes/s for 30 s aborts when the rate stays below 1000
    // for 30 seconds in a row.
    if (Transfer.Timeouts.LowSpeedBytesPerSec > 0 && Transfer.Timeouts.LowSpeedSeconds > 0) {
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT,
                         static_cast<long>(Transfer.Timeouts.LowSpeedBytesPerSec));
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME,
                         static_cast<long>(Transfer.Timeouts.LowSpeedSeconds));
    }
    const std::string agent = std::string("Halovane/") + HALOVANE_VERSION_VALUE;
    curl_easy_setopt(h, CURLOPT_USERAGENT, agent.c_str());
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &OnWrite);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &state);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &OnTransferInfo);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &state);
    // Progress callbacks run only while NOPROGRESS is off. Without them, neither cancelling
    // between blocks nor the idle time-out would work.
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    if (Transfer.PostJsonBody != nullptr) {
        headers.reset(curl_slist_append(headers.release(), "Content-Type: application/json"));
        // The empty "Expect:" header keeps curl from waiting for a 100-continue reply before it
        // sends the body.
        headers.reset(curl_slist_append(headers.release(), "Expect:"));
        curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
        // The body is passed by pointer, so the caller's string must stay alive and unchanged
        // until the transfer ends. The explicit size allows zero bytes inside it.
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, Transfer.PostJsonBody->data());
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(Transfer.PostJsonBody->size()));
    }

    state.LastActivity = TClock::now();
    const CURLcode rc = curl_easy_perform(h);
    // The status is read even after a failure, so a transfer stopped by the receiver still reports
    // the code it saw. It stays 0 when no response arrived.
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &outcome.Status);
    outcome.Cancelled = state.Cancelled;
    outcome.StoppedByReceiver = state.StoppedByReceiver;
    // The callback flags are checked before curl's own text, because an abort from a callback
    // gives only a generic curl error.
    if (rc == CURLE_OK) {
        outcome.Completed = true;
    } else if (state.Cancelled) {
        outcome.Error = "transfer cancelled";
    } else if (state.TimedOut) {
        outcome.Error =
            "Read timed out (no data for " + std::to_string(Transfer.Timeouts.ResponseMs) + " ms)";
    } else if (state.StoppedByReceiver) {
        outcome.Error = "transfer stopped";
    } else {
        // errorText holds curl's specific message when curl wrote one; otherwise the generic text
        // for rc is used.
        outcome.Error = errorText[0] != '\0' ? errorText : curl_easy_strerror(rc);
    }
    return outcome;
}
