/*
 * Builds the signed JSON bodies of the update-check and stage-report requests, and decodes the
 * check response into a TUpdateInfo. Response members are read leniently: MemberText turns any
 * scalar into text, ReadJsonBool accepts "true" in any case or "1", and MemberInt64 accepts an
 * integer, an integral float or a decimal string that fits in 64 bits. ParseUpdateCheckResponse
 * checks, in order, that the body is an object, the success flag, the member conversions and, only
 * when an update is offered, the version. Info is assigned only after all of these pass.
 */
#include "update/UpdateResponse.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <system_error>

#include "base/AsciiCase.h"
#include "base/StrictInteger.h"
#include "update/PackageFiles.h"
#include "update/UpdateSigning.h"
#include "update/UpdateTexts.h"

namespace {

using json = nlohmann::json;
using ordered_json = nlohmann::ordered_json;

// A member's value as text: strings as they stand, other scalars in their JSON form.
std::string MemberText(const json& Obj, const char* Name)
{
    // An absent or null member gives "". A string comes back unquoted, and anything else as its
    // JSON text: 42 gives "42", true gives "true", an object its serialized form.
    const auto it = Obj.find(Name);
    if (it == Obj.end() || it->is_null()) {
        return {};
    }
    if (it->is_string()) {
        return it->get<std::string>();
    }
    return it->dump();
}

std::int64_t MemberInt64(const json& Obj, const char* Name)
{
    const auto it = Obj.find(Name);
    if (it == Obj.end() || it->is_null()) {
        return 0;
    }
    // The message is built once, so every rejecting path below throws the same text, naming the
    // member.
    const std::string what = std::string("\"") + Name + "\" is not a 64-bit integer";
    // is_number_integer is also true for unsigned values, so those are excluded here. The parser
    // stores non-negative integers as unsigned, so mostly negative numbers take this path.
    if (it->is_number_integer() && !it->is_number_unsigned()) {
        return it->get<std::int64_t>();
    }
    if (it->is_number_unsigned()) {
        const auto value = it->get<std::uint64_t>();
        // 9223372036854775807 passes; 9223372036854775808 (2^63) is above the signed maximum and
        // throws.
        if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            throw std::runtime_error(what);
        }
        return static_cast<std::int64_t>(value);
    }
    if (it->is_number_float()) {
        const double value = it->get<double>();
        // 2^63 is exactly representable; anything at or above it does not fit.
        if (std::trunc(value) != value || value < -9223372036854775808.0 ||
            value >= 9223372036854775808.0) {
            throw std::runtime_error(what);
        }
        return static_cast<std::int64_t>(value);
    }
    if (it->is_string()) {
        // Plain decimal digits with an optional minus sign, nothing around them.
        if (const auto value = ParseInteger<std::int64_t>(it->get<std::string>())) {
            return *value;
        }
    }
    // Booleans, arrays, objects and strings that are not plain integers (for example " 12" or
    // "1e3") all end here.
    throw std::runtime_error(what);
}

} // namespace

bool ReadJsonBool(const json& Obj, const std::string& Name, bool Default)
{
    if (!Obj.is_object()) {
        return Default;
    }
    const auto it = Obj.find(Name);
    // Only a missing member gives Default. A present null dumps as "null" and reads as false.
    if (it == Obj.end()) {
        return Default;
    }
    const std::string text = it->is_string() ? it->get<std::string>() : it->dump();
    // The lowered text is compared with "true" and the unlowered text with "1". "TRUE", JSON true
    // and the number 1 are true; 1.0 (dumped as "1.0"), " 1" and "yes" are false.
    return ToLowerAscii(text) == "true" || text == "1";
}

std::string BuildCheckRequestBody(const std::string& DeviceID, const std::string& CurrentVersion,
                                  const std::string& Timestamp, const std::string& Key)
{
    // ordered_json keeps insertion order, so the members are serialized exactly in the order they
    // are assigned below.
    ordered_json body = ordered_json::object();
    body["device_id"] = DeviceID;
    body["current_version"] = CurrentVersion;
    body["ts"] = Timestamp;
    // The signed text is the plain concatenation without separators: DeviceID "HV1", version "2.0"
    // and ts "1700" sign "HV12.01700".
    body["sign"] = BuildHmacBase64(DeviceID + CurrentVersion + Timestamp, Key);
    return body.dump(); // throws on text that is not UTF-8
}

std::string BuildReportRequestBody(const std::string& DeviceID, const std::string& CurrentVersion,
                                   const std::string& TargetVersion, const std::string& Stage,
                                   const std::string& Status, const std::string& Message,
                                   const std::string& Timestamp, const std::string& Key)
{
    ordered_json body = ordered_json::object();
    body["device_id"] = DeviceID;
    body["current_version"] = CurrentVersion;
    body["target_version"] = TargetVersion;
    body["stage"] = Stage;
    body["status"] = Status;
    body["message"] = Message;
    body["ts"] = Timestamp;
    // This signature covers DeviceID, TargetVersion, Stage and Timestamp, concatenated in that
    // order. CurrentVersion, Status and Message are sent but are not part of the signed text.
    body["sign"] = BuildHmacBase64(DeviceID + TargetVersion + Stage + Timestamp, Key);
    // As in BuildCheckRequestBody, dump throws on a value that is not valid UTF-8.
    return body.dump();
}

bool ParseUpdateCheckResponse(const std::string& Body, TUpdateInfo& Info, TUpdateFailure& Error)
{
    // Both outputs are reset first. A false return leaves Info default with Error set; a true
    // return leaves Error default, so IsSet is false.
    Info = TUpdateInfo{};
    Error = {};
    // With exceptions off, malformed text yields a discarded value, which is not an object. It
    // falls into the same branch as a top-level array or number.
    const json root = json::parse(Body, nullptr, /*allow_exceptions=*/false);
    if (!root.is_object()) {
        Error = TUpdateFailure::Of(TUpdateError::ueResponseUnreadable);
        return false;
    }
    // A missing "success" counts as false, so a body without it is a failure.
    if (!ReadJsonBool(root, "success", false)) {
        const auto message = root.find("message");
        const bool hasText =
            message != root.end() && message->is_string() && !message->get<std::string>().empty();
        // Only a non-empty string message is passed on as is. A missing, empty or non-string
        // message gives the generic ueCheckFailed.
        Error = hasText ? TUpdateFailure::Other(message->get<std::string>())
                        : TUpdateFailure::Of(TUpdateError::ueCheckFailed);
        return false;
    }
    // Filled in a local, so Info stays default unless every check below passes.
    TUpdateInfo info;
    try {
        info.HasUpdate = ReadJsonBool(root, "has_update", false);
        info.LatestVersion = MemberText(root, "latest_version");
        info.DownloadUrl = MemberText(root, "download_url");
        info.Sha256 = MemberText(root, "sha256");
        // size_bytes is the one conversion here that throws. A value like "abc" becomes an ueOther
        // failure whose text is '"size_bytes" is not a 64-bit integer'.
        info.SizeBytes = MemberInt64(root, "size_bytes");
        info.Notes = MemberText(root, "notes");
        info.PackageType = MemberText(root, "package_type");
        info.ForceSilent = ReadJsonBool(root, "force_silent", false);
    } catch (const std::exception& e) {
        Error = TUpdateFailure::Other(e.what());
        return false;
    }
    // The version becomes part of a file name: refuse it here, before anything is written.
    if (info.HasUpdate && !IsSafeFileNamePart(info.LatestVersion)) {
        Error = TUpdateFailure::Of(TUpdateError::ueBadVersion);
        return false;
    }
    Info = info;
    return true;
}
