#pragma once

#include <string>

// Connection and response (inactivity) time-outs of one kind of request, in milliseconds.
struct TUpdateTimeouts {
    int ConnectMs = 10000;
    int ResponseMs = 10000;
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

    TUpdateTimeouts CheckTimeouts{10000, 10000};
    TUpdateTimeouts ReportTimeouts{5000, 5000};
    TUpdateTimeouts DownloadTimeouts{30000, 30000};
    TUpdateTimeouts ProgressDownloadTimeouts{60000, 120000};

    // The options of this build: the address and key given to CMake.
    static TUpdateClientOptions FromBuildSettings();
};
