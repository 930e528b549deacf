#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/ChildProcess.h"
#include "support/TempFolder.h"
#include "update/UpdateClientOptions.h"

// The test HTTPS server (a Python script) on 127.0.0.1 with its own certificate authority.
// Started by the constructor (which throws when it does not come up), stopped by the
// destructor.
class TUpdateTestServer {
public:
    static constexpr const char* SIGN_KEY = "test-sign-key!";

    TUpdateTestServer();
    TUpdateTestServer(const TUpdateTestServer&) = delete;
    TUpdateTestServer& operator=(const TUpdateTestServer&) = delete;

    // "https://127.0.0.1:<port>".
    std::string BaseUrl() const;
    // Client options pointing at this server and trusting its authority.
    TUpdateClientOptions ClientOptions() const;
    // Replaces the answers: path -> route (see the script).
    void SetRoutes(const nlohmann::json& Routes);
    // Every request received so far, oldest first.
    std::vector<nlohmann::json> Requests() const;
    // The folder holding the certificates and logs.
    const TTempFolder& Folder() const noexcept { return FDir; }

private:
    TTempFolder FDir;
    TChildProcess FServer;
    int FPort = 0;
};
