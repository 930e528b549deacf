/*
 * Runs the Python HTTPS test server as a child process for the update tests and talks to it only
 * through files in a temporary folder. The server writes its port there, reads its routes from
 * routes.json and appends each request it receives to requests.jsonl as one JSON line. The
 * constructor returns only once the port is known, so BaseUrl and ClientOptions are usable right
 * after construction.
 */
#include "UpdateTestServer.h"

#include "common/ChildProcessEnd.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

#include <sys/wait.h>

#include "base/ChildProgram.h"

TUpdateTestServer::TUpdateTestServer()
{
    std::string error;
    std::optional<TChildProgram> server =
        TChildProgram::Start({{UPDATE_TEST_PYTHON, UPDATE_TEST_SERVER_SCRIPT, "--dir",
                               FDir.Path().string(), "--key", SIGN_KEY},
                              {},
                              {},
                              true},
                             error);
    if (!server) {
        throw std::runtime_error("cannot start the test server: " + error);
    }
    FPid = server->Pid();
    server->Release(); // ended and collected below and by the destructor
    // Polls every 20 ms for up to 30 s; an empty read means the port is not written yet.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        const std::string port = ReadText(FDir / "port");
        if (!port.empty()) {
            FPort = std::stoi(port);
            return;
        }
        int status = 0;
        if (::waitpid(FPid, &status, WNOHANG) == FPid) {
            FPid = -1;
            throw std::runtime_error("the test server ended at start");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(FPid, SIGKILL);
    ::waitpid(FPid, nullptr, 0);
    // A constructor that throws runs no destructor, which is why the child is killed and collected
    // just above.
    throw std::runtime_error("the test server did not start in time");
}

TUpdateTestServer::~TUpdateTestServer()
{
    EndChild(FPid, 3000);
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

void TUpdateTestServer::SetRoutes(const nlohmann::json& ARoutes)
{
    // Writing to a side file and then renaming it means the server never reads half-written
    // routes.
    WriteText(FDir / "routes.json.tmp", ARoutes.dump());
    std::filesystem::rename(FDir / "routes.json.tmp", FDir / "routes.json");
}

std::vector<nlohmann::json> TUpdateTestServer::Requests() const
{
    std::vector<nlohmann::json> requests;
    std::ifstream in(FDir / "requests.jsonl");
    std::string line;
    while (std::getline(in, line)) {
        requests.push_back(nlohmann::json::parse(line));
    }
    return requests;
}
