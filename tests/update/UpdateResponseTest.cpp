/*
 * Tests the pieces beneath TUpdateClient that need no network: the signed JSON request bodies,
 * reading loosely typed flags, and parsing the update-check answer into TUpdateInfo. Bodies are
 * compared as exact text, so member order, escaping and the signature all count. The parse tests
 * also fix which size forms are accepted and that failures leave SizeBytes at 0.
 */
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "update/UpdateResponse.h"
#include "update/UpdateSigning.h"

namespace {

using nlohmann::json;

TEST(UpdateRequestBody, CheckBodyIsGolden)
{
    // With a fixed timestamp and key the body is fully determined. Any change to member order,
    // formatting or the signing input changes this text.
    EXPECT_EQ(BuildCheckRequestBody("-", "1.1.8", "1700000000000", "hv-upd-sign-14"),
              R"({"device_id":"-","current_version":"1.1.8","ts":"1700000000000",)"
              R"("sign":"/1YFdne/SkDkrsq/Ivir7Ddro0yadylskIi2bdtbY7w="})");
}

TEST(UpdateRequestBody, ReportBodyKeepsOrderAndUtf8)
{
    // The expected signature is computed over device_id, target_version, stage and ts joined with
    // no separator. In this example that is "设备1" + "1.2.0" + "download" + "1700000000000".
    // current_version, status and message are sent but not signed.
    const std::string body = BuildReportRequestBody("设备1", "1.1.8", "1.2.0", "download", "fail",
                                                    "下载失败", "1700000000000", "k");
    EXPECT_EQ(body, R"({"device_id":"设备1","current_version":"1.1.8","target_version":"1.2.0",)"
                    R"("stage":"download","status":"fail","message":"下载失败",)"
                    R"("ts":"1700000000000","sign":")" +
                        BuildHmacBase64("设备11.2.0download1700000000000", "k") + R"("})");
}

TEST(UpdateRequestBody, TextThatIsNotUtf8IsRefused)
{
    // Bytes that are not valid UTF-8 make body building throw, so no request is built from them.
    EXPECT_THROW(BuildCheckRequestBody("\xff\xfe", "1.1.8", "1", "k"), std::exception);
}

TEST(ReadJsonBool, ReadsTheServiceFlags)
{
    struct TCase {
        const char* Json;
        bool Default;
        bool Expected;
    };
    // The rows expect true and false, 1 and 0 only, so 2 and 1.0 read as false. The strings "true"
    // in any case and "1" read as true, while "yes" or a trailing space read as false. A missing
    // key gives the default, but null gives false. Key lookup keeps case, so "F" is not "f".
    const TCase cases[] = {
        {R"({"f":true})", false, true},    {R"({"f":false})", true, false},
        {R"({"f":1})", false, true},       {R"({"f":0})", true, false},
        {R"({"f":2})", true, false},       {R"({"f":"TRUE"})", false, true},
        {R"({"f":"True"})", false, true},  {R"({"f":"1"})", false, true},
        {R"({"f":"yes"})", true, false},   {R"({"f":"true "})", true, false},
        {R"({"f":"0"})", true, false},     {R"({"f":null})", true, false},
        {R"({"f":1.0})", true, false},     {R"({"f":[true]})", true, false},
        {R"({"other":true})", true, true}, {R"({"other":true})", false, false},
        {R"({"F":true})", false, false},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(ReadJsonBool(json::parse(c.Json), "f", c.Default), c.Expected)
            << c.Json << " default " << c.Default;
    }
}

TEST(UpdateCheckResponse, FieldsAndDefaults)
{
    TUpdateInfo info;
    TUpdateFailure error;
    // String fields are kept exactly as sent. Notes keep their spaces and the package type and
    // digest are not lowercased. A size above 32 bits is kept whole.
    ASSERT_TRUE(ParseUpdateCheckResponse(
        R"({"success":"TRUE","has_update":"1","latest_version":"1.2.0","download_url":"https://h/p",
            "sha256":"AB","size_bytes":5000000000,"notes":" n ","package_type":"EXE",
            "force_silent":true})",
        info, error))
        << error.Text();
    EXPECT_TRUE(info.HasUpdate);
    EXPECT_EQ(info.LatestVersion, "1.2.0");
    EXPECT_EQ(info.DownloadUrl, "https://h/p");
    EXPECT_EQ(info.Sha256, "AB");
    EXPECT_EQ(info.SizeBytes, 5000000000LL); // above 32 bits, kept whole
    EXPECT_EQ(info.Notes, " n ");
    EXPECT_EQ(info.PackageType, "EXE");
    EXPECT_TRUE(info.ForceSilent);
    EXPECT_FALSE(error.IsSet());

    // Parsing again into the same info must reset every field. null values read as empty or 0, and
    // an absent has_update or force_silent reads as false.
    ASSERT_TRUE(ParseUpdateCheckResponse(
        R"({"success":1,"latest_version":null,"sha256":null,"size_bytes":null})", info, error));
    EXPECT_FALSE(info.HasUpdate);
    EXPECT_EQ(info.LatestVersion, "");
    EXPECT_EQ(info.Sha256, "");
    EXPECT_EQ(info.SizeBytes, 0);
    EXPECT_EQ(info.DownloadUrl, "");
    EXPECT_FALSE(info.ForceSilent);
}

TEST(UpdateCheckResponse, SizeForms)
{
    struct TCase {
        const char* Size;
        bool Ok;
        std::int64_t Expected;
    };
    // Accepted forms are integers up to the int64 maximum (including -1), digit-only strings and
    // whole floats. 2^63 overflows and fails, as do fractions, units, a leading space or plus,
    // booleans and arrays.
    const TCase cases[] = {
        {"5000000000", true, 5000000000LL},
        {"-1", true, -1},
        {"9223372036854775807", true, 9223372036854775807LL},
        {"\"1234\"", true, 1234},
        {"12.0", true, 12},
        {"9223372036854775808", false, 0},
        {"12.5", false, 0},
        {"\"12kB\"", false, 0},
        {"\" 12\"", false, 0},
        {"\"+12\"", false, 0},
        {"true", false, 0},
        {"[1]", false, 0},
    };
    for (const TCase& c : cases) {
        TUpdateInfo info;
        TUpdateFailure error;
        // Each row places the size text into an otherwise successful answer, so the size alone
        // decides the result. A failure must leave SizeBytes at 0 and set the error.
        const std::string body = std::string(R"({"success":true,"size_bytes":)") + c.Size + "}";
        EXPECT_EQ(ParseUpdateCheckResponse(body, info, error), c.Ok) << c.Size;
        EXPECT_EQ(info.SizeBytes, c.Expected) << c.Size;
        EXPECT_EQ(error.IsSet(), !c.Ok) << c.Size;
    }
}

} // namespace
