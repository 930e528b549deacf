#pragma once

#include <cstdint>
#include <string>

// HMAC-SHA256 of Data keyed with Key, as 44 characters of standard Base64; signs requests.
std::string BuildHmacBase64(const std::string& Data, const std::string& Key);

// Milliseconds since 1970-01-01 00:00:00 UTC now; the "ts" member of every request.
std::int64_t UpdateTimestampMs();

// The time stamp as decimal digits without sign or padding, as the service expects it.
std::string UpdateTimestampText();

// SHA-256 of a whole file as 64 lower-case hex digits; false with Error when unreadable.
bool Sha256OfFile(const std::string& Path, std::string& Hex, std::string& Error);
