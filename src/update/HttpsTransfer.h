#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "update/UpdateClientOptions.h"

// One HTTPS request: certificates always verified, https only (also after redirects).
struct THttpsTransfer {
    std::string Url;
    std::string CaBundlePath; // empty = the system's store
    TUpdateTimeouts Timeouts; // connect time-out; response = longest time without data
    // When set, the request is a POST of this JSON text; otherwise a GET.
    const std::string* PostJsonBody = nullptr;
    // Each received block, with the final status code and the announced length (-1 when
    // unknown); returning false stops the transfer.
    std::function<bool(const char* Data, std::size_t Size, long Status, std::int64_t Total)> OnData;
    // Raised by another thread to abort the transfer.
    const std::atomic<bool>* Cancel = nullptr;
};

// How a transfer ended.
struct THttpsOutcome {
    bool Completed = false;         // the whole response arrived
    long Status = 0;                // final HTTP status code, 0 when none arrived
    bool Cancelled = false;         // stopped by the cancel flag
    bool StoppedByReceiver = false; // OnData returned false
    std::string Error;              // why it did not complete
};

// Runs the transfer on the calling thread and returns when it has ended.
THttpsOutcome RunHttpsTransfer(const THttpsTransfer& Transfer);

// The status code is a success (2xx).
inline bool IsHttpSuccess(long Status)
{
    return Status >= 200 && Status <= 299;
}
