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

// The integer that the whole of Text spells in base Base (2..36), or nothing: no blanks,
// no prefix such as "0x", no locale; a value outside T's range is nothing too.
template <std::integral T>
constexpr std::optional<T> ParseInteger(std::string_view Text, int Base = 10,
                                        TPlusSign Plus = TPlusSign::psRejected)
{
    if (Plus == TPlusSign::psAccepted && !Text.empty() && Text.front() == '+') {
        Text.remove_prefix(1);
        if (!Text.empty() && (Text.front() == '+' || Text.front() == '-')) {
            return std::nullopt;
        }
    }
    if (Text.empty() || Base < 2 || Base > 36) {
        return std::nullopt;
    }
    T value{};
    const char* end = Text.data() + Text.size();
    const auto [ptr, ec] = std::from_chars(Text.data(), end, value, Base);
    if (ec != std::errc{} || ptr != end) {
        return std::nullopt;
    }
    return value;
}

// The integer of Text as ParseInteger reads it in base 10, or nothing when it lies outside
// Low..High.
template <std::integral T>
constexpr std::optional<T> ParseIntegerIn(std::string_view Text, T Low, T High,
                                          TPlusSign Plus = TPlusSign::psRejected)
{
    const std::optional<T> value = ParseInteger<T>(Text, 10, Plus);
    if (!value || *value < Low || *value > High) {
        return std::nullopt;
    }
    return value;
}
