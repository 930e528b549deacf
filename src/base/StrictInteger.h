#pragma once

#include <charconv>
#include <concepts>
#include <cstdint>
#include <optional>
#include <string_view>
#include <system_error>

// Whether a leading '+' is accepted before the digits ("+5"); '-' is always accepted for
// signed types and never for unsigned ones. One sign at most either way.
enum class TPlusSign : std::uint8_t { psRejected, psAccepted };

// The integer that the whole of AText spells in base ABase (2..36), or nothing: no blanks,
// no prefix such as "0x", no locale; a value outside T's range is nothing too.
template <std::integral T>
constexpr std::optional<T> ParseInteger(std::string_view AText, int ABase = 10,
                                        TPlusSign APlus = TPlusSign::psRejected)
{
    if (APlus == TPlusSign::psAccepted && !AText.empty() && AText.front() == '+') {
        AText.remove_prefix(1);
        if (!AText.empty() && (AText.front() == '+' || AText.front() == '-')) {
            return std::nullopt;
        }
    }
    if (AText.empty() || ABase < 2 || ABase > 36) {
        return std::nullopt;
    }
    T value{};
    const char* end = AText.data() + AText.size();
    const auto [ptr, ec] = std::from_chars(AText.data(), end, value, ABase);
    if (ec != std::errc{} || ptr != end) {
        return std::nullopt;
    }
    return value;
}

// The integer of AText as ParseInteger reads it in base 10, or nothing when it lies outside
// ALow..AHigh.
template <std::integral T>
constexpr std::optional<T> ParseIntegerIn(std::string_view AText, T ALow, T AHigh,
                                          TPlusSign APlus = TPlusSign::psRejected)
{
    const std::optional<T> value = ParseInteger<T>(AText, 10, APlus);
    if (!value || *value < ALow || *value > AHigh) {
        return std::nullopt;
    }
    return value;
}
