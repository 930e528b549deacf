/*
 * Runs the Python HTTPS test server as a child, pointed at a fresh temporary folder and the
 * signing key. All exchange with it goes through files in that folder: the constructor polls
 * "port" to learn where it listens, SetRoutes writes "routes.json", and Requests reads
 * "requests.jsonl". ClientOptions combines the URL, the key and the folder's "ca.crt".
 */
#include "support/UpdateTestServer.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace {

TChildProcess StartScript(const TTempFolder& Dir)
{
    TChildProcessOptions Options;
    Options.Stdout = TChildStream::csInherit;
    Options.Stderr = TChildStream::csInherit;
    // Both output streams are inherited, so the script's messages appear with the test's output.
    return TChildProcess({UPDATE_TEST_PYTHON, UPDATE_TEST_SERVER_SCRIPT, "--dir",
                          Dir.Path().string(), "--key", TUpdateTestServer::SIGN_KEY},
                         Options);
}

} // namespace

// FDir is declared before FServer, so the folder exists before the script is started with its
// path.
TUpdateTestServer::TUpdateTestServer() : FServer(StartScript(FDir))
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        // A port file that is missing or not yet written reads as empty; polling repeats every 20
        // ms for up to 30 s.
        const std::string port = ReadText(FDir / "port");
        if (!port.empty()) {
            FPort = std::stoi(port);
            return;
        }
        // Failing at once here avoids waiting out the whole 30 s for a server that has already
        // ended.
        if (!FServer.Running())
            throw std::runtime_error("the test server ended at start");
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    throw std::runtime_error("the test server did not start in time");
}

std::string TUpdateTestServer::BaseUrl() const
{
    return "https://127.0.0.1:" + std::to_string(FPort);
}

TUpdateClientOptions TUpdateTestServer::ClientOptions() const
{
    TUpdateClientOptions options;
    options.ServiceUrl = BaseUrl();
    options.SignKey = SIGN_KEY;
    options.CaBundlePath = FDir / "ca.crt";
    return options;
}

void TUpdateTestServer::SetRoutes(const nlohmann::json& Routes)
{
    // Writing to a side file and renaming it means the script never sees a half-written routes
    // file, since the rename replaces the old file in one step.
    WriteText(FDir / "routes.json.tmp", Routes.dump());
    std::filesystem::rename(FDir / "routes.json.tmp", FDir / "routes.json");
}

std::vector<nlohmann::json> TUpdateTestServer::Requests() const
{
    std::vector<nlohmann::json> requests;
    std::ifstream in(FDir / "requests.jsonl");
    std::string line;
    // One JSON object per line; a malformed line makes parse throw, and a missing log yields an
    // empty list.
    while (std::getline(in, line)) {
        requests.push_back(nlohmann::json::parse(line));
    }
    return requests;
}
