#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Inclusive bounds of the LED count of one side.
inline constexpr std::int32_t MIN_LED = 0;
inline constexpr std::int32_t MAX_LED = 99;

// Why the four count fields were refused: the text key of the message and its Chinese text.
struct TLedCountError {
    std::string_view Key;
    std::string_view Default;
};

// Reads the four count fields (left, top, right, bottom): each trimmed text must be a
// decimal integer, then each must lie in MIN_LED..MAX_LED. All four are parsed before any
// range is checked, so the first message is for the first unreadable field if there is one.
// On success Counts holds the four values and the result is empty.
std::optional<TLedCountError> ReadLedCounts(const std::array<std::string, 4>& Texts,
                                            std::array<std::int32_t, 4>& Counts);

// A trimmed decimal integer with an optional sign; nothing for any other text or overflow.
std::optional<std::int32_t> ParseDecimalInt(std::string_view Text);
