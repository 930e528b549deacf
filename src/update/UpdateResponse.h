#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "update/UpdateInfo.h"

// Reads a member as a flag the way the service writes them: "true" in any case or "1" is
// true, anything else false; AName absent gives ADefault.
bool ReadJsonBool(const nlohmann::json& AObj, const std::string& AName, bool ADefault);

// The body of an update-check request: members in the service's order, all strings, signed.
std::string BuildCheckRequestBody(const std::string& ADeviceID, const std::string& ACurrentVersion,
                                  const std::string& ATimestamp, const std::string& AKey);

// The body of a stage report: the six values, the time stamp and the signature, in order.
std::string BuildReportRequestBody(const std::string& ADeviceID, const std::string& ACurrentVersion,
                                   const std::string& ATargetVersion, const std::string& AStage,
                                   const std::string& AStatus, const std::string& AMessage,
                                   const std::string& ATimestamp, const std::string& AKey);

// Decodes an update-check answer into AInfo; false with AError when it is not a JSON object,
// reports failure, carries an unusable size, or offers a version unfit for a file name.
bool ParseUpdateCheckResponse(const std::string& ABody, TUpdateInfo& AInfo, std::string& AError);
