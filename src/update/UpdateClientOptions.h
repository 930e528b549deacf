#pragma once

#include <string>

// The limits of one kind of request: connection and response (inactivity) time-outs in
// milliseconds, an overall limit (0 = none) and a minimum rate: fewer than LowSpeedBytesPerSec
// bytes a second for LowSpeedSeconds seconds ends the transfer (0 = no minimum).
struct TUpdateTimeouts {
    int ConnectMs = 10000;
    int ResponseMs = 10000;
    int TotalMs = 0;
    int LowSpeedBytesPerSec = 0;
    int LowSpeedSeconds = 0;
};

// Where the update client talks to and how; passed in by the caller, never global.
struct TUpdateClientOptions {
    // Base address of the service, "https://host[:port]"; empty = none configured.
    std::string ServiceUrl;
    // Request-signing key shared with the service.
    std::string SignKey;
    // PEM file of trusted certificate authorities; empty = the system's store.
    std::string CaBundlePath;
    // Full path of the updater program; empty = the one FindUpdater finds for the running program.
    std::string UpdaterPath;

    // A check and a report end within their overall limit, whatever the server does; a
    // download may take long but not crawl.
    TUpdateTimeouts CheckTimeouts{10000, 10000, 30000};
    TUpdateTimeouts ReportTimeouts{5000, 5000, 10000};
    TUpdateTimeouts DownloadTimeouts{30000, 30000, 0, 1024, 60};
    TUpdateTimeouts ProgressDownloadTimeouts{60000, 120000, 0, 1024, 60};

    // The options of this build: the address and key given to CMake.
    static TUpdateClientOptions FromBuildSettings();
};
