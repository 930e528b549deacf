#pragma once

#include "devicelink/ProtocolPacket.h"

#include <string>

// One JSON line (without the newline) describing a received frame: the time in seconds since
// the controller started, the command, whether it was accepted, and the decoded payload.
std::string FrameRecordLine(double Seconds, const TProtocolPacket& Packet, bool Accepted);
