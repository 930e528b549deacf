#pragma once

#include <optional>
#include <string>

#include "output/LedOutputFactory.h"
#include "ports/WledInfo.h"
#include "session/DeviceStatus.h"

class TAmbientConfig;

// The status area for a controller driven by a streaming protocol, which sends no answers of
// the native kind: a WLED controller counts as online while its information page answers
// (Info), showing its name, version and LED count; DDP and E1.31 controllers only show that
// frames are being streamed, with no claim that anyone receives them. Host is where frames go.
TDeviceStatusView MakeStreamStatusView(TOutputProtocol Protocol, const std::string& Host,
                                       const std::optional<TWledInfo>& Info, bool ShutdownFlag,
                                       const TAmbientConfig& Config);
