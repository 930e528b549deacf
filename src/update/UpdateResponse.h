#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "update/UpdateInfo.h"
#include "update/UpdateTexts.h"

// Reads a member as a flag the way the service writes them: "true" in any case or "1" is
// true, anything else false; Name absent gives Default.
bool ReadJsonBool(const nlohmann::json& Obj, const std::string& Name, bool Default);

// The body of an update-check request: members in the service's order, all strings, signed.
std::string BuildCheckRequestBody(const std::string& DeviceID, const std::string& CurrentVersion,
                                  const std::string& Timestamp, const std::string& Key);

// The body of a stage report: the six values, the time stamp and the signature, in order.
std::string BuildReportRequestBody(const std::string& DeviceID, const std::string& CurrentVersion,
                                   const std::string& TargetVersion, const std::string& Stage,
                                   const std::string& Status, const std::string& Message,
                                   const std::string& Timestamp, const std::string& Key);

// Decodes an update-check answer into Info; false with Error when it is not a JSON object,
// reports failure, carries an unusable size, or offers a version unfit for a file name.
bool ParseUpdateCheckResponse(const std::string& Body, TUpdateInfo& Info, TUpdateFailure& Error);
