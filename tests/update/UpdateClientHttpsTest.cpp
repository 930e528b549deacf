/*
 * Drives TUpdateClient over real HTTPS against TUpdateTestServer. Each test sets that server's
 * routes as JSON (status, body, repeated body, chunk size and delay, stalls, no Content-Length).
 * The server records every request together with the signature it computes on its own. The fixture
 * builds a fresh client from the server's client options for each call and gives each test an
 * empty work folder. An empty or unchanged folder after a failure shows that no package or
 * temporary file was left behind. The tests cover request bodies and member order, how check
 * answers are read, certificate trust, stage reports, download progress and cancellation, two
 * downloads racing to one target, and the time and size limits.
 */
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/UpdateTestServer.h"
#include "update/UpdateClient.h"
#include "update/UpdateSigning.h"

namespace {

using nlohmann::json;
using nlohmann::ordered_json;
namespace fs = std::filesystem;

constexpr const char* CHECK_PATH = "/api/client/update-check";
constexpr const char* REPORT_PATH = "/api/client/update-report";

class UpdateHttps : public ::testing::Test {
protected:
    TUpdateTestServer Server;
    TTempFolder Work;

    // Each call builds a new client from the server's current options, which include the bundle
    // holding the test authority's certificate.
    TUpdateClient Client() const { return TUpdateClient(Server.ClientOptions()); }

    // The names of the body's members in the order they were sent; all values must be strings.
    static std::vector<std::string> MemberOrder(const ordered_json& Body)
    {
        // ordered_json keeps members in parse order, so this list is the order on the wire.
        // EXPECT_TRUE rather than an assertion lets every non-string member be reported while the
        // names are still returned.
        std::vector<std::string> names;
        for (const auto& [name, value] : Body.items()) {
            EXPECT_TRUE(value.is_string()) << name;
            names.push_back(name);
        }
        return names;
    }
};

TEST_F(UpdateHttps, CheckRequestIsSignedJsonInOrder)
{
    Server.SetRoutes({{CHECK_PATH, {{"body", R"({"success":true})"}}}});
    // The three ids are a placeholder, an ASCII id and a non-ASCII id. The last one shows how
    // UTF-8 text is sent.
    const std::string deviceIds[] = {"-", "HV2023A7", "设备-42"};
    for (const std::string& deviceId : deviceIds) {
        // Reading the clock before and after the call brackets the sent ts. It must be a decimal
        // string on the same millisecond clock as UpdateTimestampMs.
        const std::int64_t before = UpdateTimestampMs();
        TUpdateInfo info;
        TUpdateFailure error;
        ASSERT_TRUE(Client().CheckForUpdate(deviceId, info, error)) << error.Text();
        const std::int64_t after = UpdateTimestampMs();

        const json request = Server.Requests().back();
        EXPECT_EQ(request["method"], "POST");
        EXPECT_EQ(request["path"], CHECK_PATH);
        EXPECT_EQ(request["content_type"], "application/json");
        const std::string raw = request["body"];
        EXPECT_NE(raw.find(deviceId), std::string::npos) << "UTF-8 sent as is: " << raw;
        const ordered_json body = ordered_json::parse(raw);
        EXPECT_EQ(MemberOrder(body),
                  (std::vector<std::string>{"device_id", "current_version", "ts", "sign"}));
        EXPECT_EQ(body["device_id"], deviceId);
        EXPECT_EQ(body["current_version"], "1.1.8");
        const std::int64_t ts = std::stoll(body["ts"].get<std::string>());
        EXPECT_GE(ts, before);
        EXPECT_LE(ts, after);
        // The server computes the signature on its own.
        EXPECT_EQ(body["sign"], request["expected_sign"]);
    }
}

TEST_F(UpdateHttps, CheckAnswers)
{
    struct TCase {
        const char* Name;
        int Status;
        std::string Body;
        bool Ok;
        std::string Error;
        bool HasUpdate;
        std::int64_t Size;
    };
    // The prefix is joined with a size to make full update answers. 4294967297 is 2^32 + 1, so a
    // size cut to 32 bits would read as 1 and fail the row.
    const std::string update =
        R"("has_update":true,"latest_version":"1.2.0","download_url":"https://x/p","size_bytes":)";
    // The rows expect success to accept 1 and "TRUE" but not "yes". A false success surfaces the
    // service's message. HTML or a JSON array gives the parse-failure text. Any non-200 status
    // wins over its body and gets ": message" added when one is present. has_update without a safe
    // version fails with the bad-version text.
    const TCase cases[] = {
        {"number one", 200, R"({"success":1,)" + update + "4294967297}", true, "", true,
         4294967297LL},
        {"TRUE text", 200, R"({"success":"TRUE","has_update":"true","latest_version":"2"})", true,
         "", true, 0},
        {"yes is no", 200, R"({"success":"yes","has_update":true})", false, "更新检查失败", false,
         0},
        {"service message", 200, R"({"success":false,"message":"维护中"})", false, "维护中", false,
         0},
        {"missing fields", 200, R"({"success":true})", true, "", false, 0},
        {"null fields", 200,
         R"({"success":true,"has_update":null,"size_bytes":null,"sha256":null})", true, "", false,
         0},
        {"html page", 200, "<html><body>Bad gateway</body></html>", false, "更新检查响应解析失败",
         false, 0},
        {"json array", 200, "[1,2]", false, "更新检查响应解析失败", false, 0},
        {"error status with html", 502, "<html>Bad gateway</html>", false, "HTTP 502", false, 0},
        {"error status with success json", 500, R"({"success":true,"has_update":true})", false,
         "HTTP 500", false, 0},
        {"error status with message", 503, R"({"success":false,"message":"稍后再试"})", false,
         "HTTP 503: 稍后再试", false, 0},
        {"update without version", 200, R"({"success":true,"has_update":true})", false,
         "更新版本号无效", false, 0},
        {"unsafe version", 200,
         R"({"success":true,"has_update":true,"latest_version":"../../bin/x"})", false,
         "更新版本号无效", false, 0},
    };
    for (const TCase& c : cases) {
        Server.SetRoutes({{CHECK_PATH, {{"status", c.Status}, {"body", c.Body}}}});
        TUpdateInfo info;
        TUpdateFailure error;
        // info and error are fresh for each row. Even the failed has_update rows must leave
        // HasUpdate false and SizeBytes 0, so a refused answer leaves no half-filled info.
        EXPECT_EQ(Client().CheckForUpdate("-", info, error), c.Ok) << c.Name;
        EXPECT_EQ(error.Text(), c.Error) << c.Name;
        EXPECT_EQ(info.HasUpdate, c.HasUpdate) << c.Name;
        EXPECT_EQ(info.SizeBytes, c.Size) << c.Name;
    }
    EXPECT_TRUE(fs::is_empty(Work.Path())); // nothing was written for a refused version
}

TEST_F(UpdateHttps, CertificateIsCheckedAgainstTheTrustedAuthority)
{
    // Certificate trust is tried three ways: the system store, a missing bundle file, and the
    // server's own authority file.
    Server.SetRoutes({{CHECK_PATH, {{"body", R"({"success":true})"}}}});
    TUpdateClientOptions options = Server.ClientOptions();
    options.CaBundlePath.clear(); // the system's store does not know the test authority
    TUpdateInfo info;
    TUpdateFailure error;
    EXPECT_FALSE(TUpdateClient(options).CheckForUpdate("-", info, error));
    EXPECT_FALSE(error.Text().empty());

    options.CaBundlePath = Server.Folder() / "missing.crt";
    EXPECT_FALSE(TUpdateClient(options).CheckForUpdate("-", info, error));
    // Neither failed attempt may appear in the server's log. Trust fails during the handshake,
    // before any HTTP request is sent.
    EXPECT_TRUE(Server.Requests().empty());

    options.CaBundlePath = Server.Folder() / "ca.crt";
    EXPECT_TRUE(TUpdateClient(options).CheckForUpdate("-", info, error)) << error.Text();
}

TEST_F(UpdateHttps, StageReportIsSignedAndItsStatusCounts)
{
    // The report body is ignored by the client: only the status decides the result, so a 200
    // returns true and a 500 returns false.
    Server.SetRoutes({{REPORT_PATH, {{"body", "ignored"}}}});
    EXPECT_TRUE(Client().ReportStage("-", "1.1.8", "1.2.0", "download", "fail", "下载失败：x"));
    const json request = Server.Requests().back();
    EXPECT_EQ(request["path"], REPORT_PATH);
    EXPECT_EQ(request["content_type"], "application/json");
    const ordered_json body = ordered_json::parse(request["body"].get<std::string>());
    // Reports carry all eight members in this fixed order, with the signature last.
    EXPECT_EQ(MemberOrder(body),
              (std::vector<std::string>{"device_id", "current_version", "target_version", "stage",
                                        "status", "message", "ts", "sign"}));
    EXPECT_EQ(body["target_version"], "1.2.0");
    EXPECT_EQ(body["stage"], "download");
    EXPECT_EQ(body["status"], "fail");
    EXPECT_EQ(body["message"], "下载失败：x");
    EXPECT_EQ(body["sign"], request["expected_sign"]);

    Server.SetRoutes({{REPORT_PATH, {{"status", 500}, {"body", "oops"}}}});
    EXPECT_FALSE(Client().ReportStage("-", "1.1.8", "1.2.0", "verify", "ok", "m"));
}

TEST_F(UpdateHttps, DownloadReportsProgressPerBlock)
{
    const std::string piece = "0123456789abcdef";
    // 20000 × 16 = 320000 bytes. The server sends them as four 65536-byte blocks and one of 57856,
    // so progress has several steps to report.
    const int count = 20000; // 320000 bytes in 64 KiB blocks
    const std::string content = [&] {
        std::string all;
        for (int i = 0; i < count; ++i) {
            all += piece;
        }
        return all;
    }();
    // Runs once with a Content-Length and once without. Without it the total passed to progress
    // must be -1 on every call.
    for (const bool withLength : {true, false}) {
        Server.SetRoutes({{"/pkg",
                           {{"body_repeat", {piece, count}},
                            {"content_type", "application/octet-stream"},
                            {"no_length", !withLength},
                            {"chunk_size", 65536},
                            {"chunk_delay_ms", 10}}}});
        std::vector<std::pair<std::int64_t, std::int64_t>> calls;
        // The work folder starts empty, so "deep/er" does not exist and the download must create
        // the missing parent folders.
        const std::string target = Work / "deep/er/pkg.exe";
        TUpdateFailure error;
        ASSERT_TRUE(Client().DownloadFileWithProgress(
            Server.BaseUrl() + "/pkg", target,
            [&](std::int64_t Received, std::int64_t Total) {
                calls.emplace_back(Received, Total);
                return true;
            },
            error))
            << error.Text();
        EXPECT_EQ(ReadText(target), content);
        // Progress must be called at least twice, grow strictly each time, and end at exactly the
        // full size.
        ASSERT_GE(calls.size(), 2u);
        EXPECT_EQ(calls.back().first, static_cast<std::int64_t>(content.size()));
        for (std::size_t i = 0; i < calls.size(); ++i) {
            EXPECT_EQ(calls[i].second, withLength ? static_cast<std::int64_t>(content.size()) : -1);
            if (i > 0) {
                EXPECT_GT(calls[i].first, calls[i - 1].first);
            }
        }
    }
    // Downloads are fetched with GET, unlike the POSTs of check and report.
    EXPECT_EQ(Server.Requests().back()["method"], "GET");
}

TEST_F(UpdateHttps, FailedDownloadsWriteNoPackage)
{
    struct TCase {
        const char* Name;
        json Route;
        std::string ErrorPart;
    };
    // Two status failures and one stall. The stall's 6000 ms is far past the 1000 ms response
    // limit set below, so it must end as a time-out.
    const TCase cases[] = {
        {"not found", {{"status", 404}, {"body", "<html>not found</html>"}}, "HTTP 404"},
        {"server error, empty", {{"status", 500}, {"body", ""}}, "HTTP 500"},
        {"stalls", {{"body", "late bytes"}, {"stall_ms", 6000}}, "timed out"},
    };
    for (const TCase& c : cases) {
        Server.SetRoutes({{"/pkg", c.Route}});
        const std::string target = Work / "pkg.exe";
        // An older package sits at the target first. Every failure must leave it byte for byte,
        // and the folder must hold only that one file.
        WriteText(target, "previous package");
        TUpdateClientOptions options = Server.ClientOptions();
        // Both download paths have their own time-out settings, so both are lowered. Otherwise the
        // plain and the progress download would wait out the stall differently.
        options.DownloadTimeouts.ResponseMs = 1000;
        options.ProgressDownloadTimeouts.ResponseMs = 1000;
        const TUpdateClient client(options);
        TUpdateFailure error;
        EXPECT_FALSE(client.DownloadFile(Server.BaseUrl() + "/pkg", target, error)) << c.Name;
        EXPECT_NE(error.Text().find(c.ErrorPart), std::string::npos)
            << c.Name << ": " << error.Text();
        EXPECT_FALSE(client.DownloadFileWithProgress(
            Server.BaseUrl() + "/pkg", target, [](std::int64_t, std::int64_t) { return true; },
            error))
            << c.Name;
        EXPECT_NE(error.Text().find(c.ErrorPart), std::string::npos)
            << c.Name << ": " << error.Text();
        EXPECT_EQ(ReadText(target), "previous package") << c.Name;
        EXPECT_EQ(std::distance(fs::directory_iterator(Work.Path()), fs::directory_iterator()), 1)
            << c.Name << ": a temporary file was left";
    }
}

TEST_F(UpdateHttps, CancelAbortsTheTransfer)
{
    // 4 MiB in 16384-byte blocks every 20 ms takes over 5 s in full. The 40000-byte trigger comes
    // after the third block (49152 bytes), so cancelling must cut the transfer short.
    Server.SetRoutes({{"/pkg",
                       {{"body_repeat", {"x", 4 * 1024 * 1024}},
                        {"chunk_size", 16384},
                        {"chunk_delay_ms", 20}}}});
    std::atomic<bool> cancelFlag{false};
    struct TCase {
        const char* Name;
        TDownloadProgressProc Progress;
        const std::atomic<bool>* Cancel;
    };
    // The three rows stop the download by a progress callback returning false, by a shared flag
    // set from that callback, and by the flag alone with no callback. The flag is still true from
    // the row before, so the last row cancels without any progress call.
    const TCase cases[] = {
        {"progress returns false",
         [](std::int64_t Received, std::int64_t) { return Received < 40000; }, nullptr},
        {"cancel flag",
         [&cancelFlag](std::int64_t Received, std::int64_t) {
             if (Received >= 40000) {
                 cancelFlag = true; // as a cancel button on another thread would
             }
             return true;
         },
         &cancelFlag},
        {"flag without progress", nullptr, &cancelFlag},
    };
    for (const TCase& c : cases) {
        TUpdateFailure error;
        const std::string target = Work / "pkg.exe";
        EXPECT_FALSE(Client().DownloadFileWithProgress(Server.BaseUrl() + "/pkg", target,
                                                       c.Progress, error, c.Cancel))
            << c.Name;
        // Every way of cancelling must report exactly ueDownloadCancelled and leave the folder
        // empty, with no partial file.
        EXPECT_EQ(error, TUpdateFailure::Of(TUpdateError::ueDownloadCancelled)) << c.Name;
        EXPECT_TRUE(fs::is_empty(Work.Path())) << c.Name;
    }
}

TEST_F(UpdateHttps, TwoDownloadsOfOnePackageNeverMix)
{
    const std::string content(600000, 'p');
    // Two routes with the same size but different bytes. The final file shows which download won,
    // and a mix of bytes would show interleaved writes.
    Server.SetRoutes(
        {{"/a", {{"body_repeat", {"a", 600000}}, {"chunk_size", 32768}, {"chunk_delay_ms", 5}}},
         {"/p", {{"body_repeat", {"p", 600000}}, {"chunk_size", 32768}, {"chunk_delay_ms", 5}}}});
    const std::string target = Work / "Halovane-1.2.0.new.exe";
    std::atomic<int> succeeded{0};
    // The second download runs on its own thread with its own client and error, so both transfers
    // overlap on one target path.
    std::thread other([&] {
        TUpdateFailure error;
        succeeded += Client().DownloadFile(Server.BaseUrl() + "/a", target, error) ? 1 : 0;
    });
    TUpdateFailure error;
    succeeded += Client().DownloadFile(Server.BaseUrl() + "/p", target, error) ? 1 : 0;
    other.join();
    EXPECT_EQ(succeeded, 2);
    const std::string result = ReadText(target);
    // One download's whole file, never a mix of both.
    EXPECT_TRUE(result == content || result == std::string(600000, 'a'));
    // Exactly one file may remain, so neither download leaves a temporary file behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(Work.Path()), fs::directory_iterator()), 1);
}

TEST_F(UpdateHttps, SlowServersAreCutOffByTheOverallLimitOrTheMinimumRate)
{
    // One byte every 300 ms: never idle for the response time-out, 30 s for the whole body.
    const json trickle = {{"body_repeat", {" ", 100}}, {"chunk_size", 1}, {"chunk_delay_ms", 300}};
    // The same trickle serves all three kinds of request, so each must be stopped by its own limit
    // rather than by the body ending.
    Server.SetRoutes({{CHECK_PATH, trickle}, {REPORT_PATH, trickle}, {"/pkg", trickle}});
    TUpdateClientOptions options = Server.ClientOptions();
    // Check and report get a 1500 ms overall limit. The download rows rely on the minimum rate
    // instead, since one byte per 300 ms is far below it.
    options.CheckTimeouts.TotalMs = 1500;
    options.ReportTimeouts.TotalMs = 1500;
    options.DownloadTimeouts = {10000, 10000, 0, 100, 1}; // fewer than 100 bytes a second
    options.ProgressDownloadTimeouts = options.DownloadTimeouts;
    const TUpdateClient client(options);
    const std::string target = Work / "pkg.exe";

    struct TCase {
        const char* Name;
        std::function<bool(TUpdateFailure&)> Run;
    };
    const TCase cases[] = {
        {"check",
         [&](TUpdateFailure& Error) {
             TUpdateInfo info;
             return client.CheckForUpdate("-", info, Error);
         }},
        {"report",
         [&](TUpdateFailure&) {
             // ReportStage gives only a bool, so this row ignores the error argument and is judged
             // by its result and its timing alone.
             return client.ReportStage("-", "1.1.8", "2.0", "verify", "ok", "");
         }},
        {"download",
         [&](TUpdateFailure& Error) {
             return client.DownloadFile(Server.BaseUrl() + "/pkg", target, Error);
         }},
        {"download with progress",
         [&](TUpdateFailure& Error) {
             return client.DownloadFileWithProgress(Server.BaseUrl() + "/pkg", target, nullptr,
                                                    Error);
         }},
    };
    for (const TCase& c : cases) {
        TUpdateFailure error;
        const auto start = std::chrono::steady_clock::now();
        // Each case must fail no earlier than 0.9 s, so a limit did apply. It must also fail well
        // before the trickle's 30 s, and leave no file.
        EXPECT_FALSE(c.Run(error)) << c.Name;
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_GE(took, std::chrono::milliseconds(900)) << c.Name;
        EXPECT_LT(took, std::chrono::milliseconds(5000)) << c.Name;
        EXPECT_TRUE(fs::is_empty(Work.Path())) << c.Name;
    }
}

TEST_F(UpdateHttps, DownloadStopsOnceItPassesTheAnnouncedSize)
{
    // 2 MiB in slow blocks (over 3 s in full) for a package announced with 100000 bytes.
    constexpr std::int64_t ANNOUNCED = 100000;
    const json big = {
        {"body_repeat", {"x", 2 * 1024 * 1024}}, {"chunk_size", 65536}, {"chunk_delay_ms", 100}};
    json noLength = big;
    noLength["no_length"] = true;
    Server.SetRoutes({{"/with-length", big}, {"/no-length", noLength}});
    for (const char* path : {"/with-length", "/no-length"}) {
        std::int64_t mostReceived = 0;
        TUpdateFailure error;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(Client().DownloadFileWithProgress(
            Server.BaseUrl() + path, Work / "pkg.exe",
            [&](std::int64_t Received, std::int64_t) {
                mostReceived = Received;
                return true;
            },
            error, nullptr, ANNOUNCED))
            << path;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500))
            << path;
        EXPECT_EQ(error, TUpdateFailure::Of(TUpdateError::ueDownloadTooLarge)) << path;
        // Progress must never report more than the announced 100000 bytes. The block that crosses
        // the limit must not be written or reported.
        EXPECT_LE(mostReceived, ANNOUNCED) << path << ": more than announced was written";
        EXPECT_TRUE(fs::is_empty(Work.Path())) << path;
    }
}

} // namespace
