/*
 * Turns the four side-count texts into numbers or the first error to show: ParseDecimalInt trims
 * and parses one text, and ReadLedCounts parses all four before range-checking any, writing Counts
 * only when every field passes. Both error tables are indexed by field position, in the order
 * left, top, right, bottom.
 */
#include "dialogs/LedCounts.h"

#include "base/StrictInteger.h"

namespace {

constexpr std::array<TLedCountError, 4> PARSE_ERRORS{{
    {"Msg.ErrLeft", "左侧灯珠数量请输入 0~99 的整数。"},
    {"Msg.ErrTop", "上侧灯珠数量请输入 0~99 的整数。"},
    {"Msg.ErrRight", "右侧灯珠数量请输入 0~99 的整数。"},
    {"Msg.ErrBottom", "下侧灯珠数量请输入 0~99 的整数。"},
}};

constexpr std::array<TLedCountError, 4> RANGE_ERRORS{{
    {"Msg.RangeLeft", "左侧灯珠数量超出范围，请输入 0~99。"},
    {"Msg.RangeTop", "上侧灯珠数量超出范围，请输入 0~99。"},
    {"Msg.RangeRight", "右侧灯珠数量超出范围，请输入 0~99。"},
    {"Msg.RangeBottom", "下侧灯珠数量超出范围，请输入 0~99。"},
}};

// Any byte at or below the space character is blank, so tabs, newlines and NUL are trimmed too;
// the unsigned cast keeps bytes of multibyte characters above it.
bool IsBlank(char c)
{
    return static_cast<unsigned char>(c) <= ' ';
}

} // namespace

std::optional<std::int32_t> ParseDecimalInt(std::string_view Text)
{
    while (!Text.empty() && IsBlank(Text.front()))
        Text.remove_prefix(1);
    while (!Text.empty() && IsBlank(Text.back()))
        Text.remove_suffix(1);
    return ParseInteger<std::int32_t>(Text, 10, TPlusSign::psAccepted);
}

std::optional<TLedCountError> ReadLedCounts(const std::array<std::string, 4>& Texts,
                                            std::array<std::int32_t, 4>& Counts)
{
    std::array<std::int32_t, 4> Values{};
    for (std::size_t i = 0; i < Texts.size(); ++i) {
        const auto Value = ParseDecimalInt(Texts[i]);
        if (!Value)
            return PARSE_ERRORS[i];
        Values[i] = *Value;
    }
    for (std::size_t i = 0; i < Values.size(); ++i)
        if (Values[i] < MIN_LED || Values[i] > MAX_LED)
            return RANGE_ERRORS[i];
    // Counts stays untouched on failure. For example, texts "5", "x", "200", "3" give Msg.ErrTop,
    // even though "200" is out of range.
    Counts = Values;
    return std::nullopt;
}
