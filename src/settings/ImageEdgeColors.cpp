/*
 * Converts a four-sided palette to and from its one-line text: the average colour, then one
 * quoted, comma-joined hex list per side. SplitDelimitedText serves both levels. It first splits
 * the line into five items, then splits each unquoted list into colours, which StrToColorEx reads.
 */
#include "settings/ImageEdgeColors.h"

#include <cstdint>
#include <optional>
#include <span>

#include "base/StrictInteger.h"

namespace {

constexpr char kQuote = '"';
constexpr char kDelimiter = ',';

// Spaces and control characters separate items like the delimiter does; NUL ends the text.
bool IsBlank(char c)
{
    // The unsigned cast keeps bytes of 0x80 and above out of the blanks.
    return c != '\0' && static_cast<unsigned char>(c) <= ' ';
}

bool IsHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

void AppendList(std::string& out, std::span<const TColor> colours)
{
    out += kQuote;
    for (std::size_t i = 0; i < colours.size(); ++i) {
        if (i > 0) {
            out += kDelimiter;
        }
        out += ColorToStr(colours[i]);
    }
    out += kQuote;
}

void ReadList(const std::string& item, std::span<TColor> colours)
{
    const auto values = SplitDelimitedText(item);
    // Extra values are ignored; a shorter list leaves the remaining entries as they were.
    for (std::size_t i = 0; i < colours.size() && i < values.size(); ++i) {
        colours[i] = StrToColorEx(values[i]);
    }
}

} // namespace

std::string ColorToStr(TColor Color)
{
    char buffer[16];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, Color, 16);
    (void)ec; // eight hex digits always fit
    std::string digits(buffer, end);
    for (auto& c : digits) {
        if (c >= 'a' && c <= 'f') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    // Example: 0xFF gives "ff", which is upper-cased to "FF" and padded to "0000FF"; a value above
    // 24 bits keeps all its digits, up to eight.
    if (digits.size() < 6) {
        digits.insert(0, 6 - digits.size(), '0');
    }
    return digits;
}

TColor StrToColorEx(std::string_view S)
{
    if (S.empty()) {
        return 0;
    }
    // Checking every character first rejects signs, spaces and a 0x prefix before parsing.
    for (const char c : S) {
        if (!IsHexDigit(c)) {
            return 0;
        }
    }
    const std::optional<std::uint32_t> value = ParseInteger<std::uint32_t>(S, 16);
    if (!value) {
        return 0;
    }
    // Colours are 24-bit: a stray top byte would make the colour arithmetic fail later.
    return static_cast<TColor>(*value) & 0xFFFFFFu;
}

std::string TImageEdgeColorsToString(const TImageEdgeColors& E)
{
    std::string out = ColorToStr(E.AverageColor);
    for (const auto side :
         {std::span<const TColor>(E.LeftColors), std::span<const TColor>(E.TopColors),
          std::span<const TColor>(E.RightColors), std::span<const TColor>(E.BottomColors)}) {
        out += kDelimiter;
        AppendList(out, side);
    }
    return out;
}

void StringToTImageEdgeColors(std::string_view S, TImageEdgeColors& E)
{
    const auto items = SplitDelimitedText(S);
    // Fewer than five items leave E untouched.
    if (items.size() <= 4) {
        return;
    }
    E.AverageColor = StrToColorEx(items[0]);
    ReadList(items[1], E.LeftColors);
    ReadList(items[2], E.TopColors);
    ReadList(items[3], E.RightColors);
    ReadList(items[4], E.BottomColors);
}

std::vector<std::string> SplitDelimitedText(std::string_view S)
{
    std::vector<std::string> items;
    std::size_t p = 0;
    // Reading past the end yields NUL, so every loop stops alike at the text's end or at an
    // embedded NUL.
    const auto at = [&S](std::size_t i) { return i < S.size() ? S[i] : '\0'; };
    while (IsBlank(at(p))) {
        ++p;
    }
    while (at(p) != '\0') {
        std::string item;
        if (at(p) == kQuote) {
            ++p;
            // An unterminated quote takes the rest of the text; text right after a closing quote,
            // as in "ab"cd, becomes its own item.
            while (at(p) != '\0') {
                if (at(p) == kQuote) {
                    if (at(p + 1) == kQuote) {
                        item += kQuote; // a doubled quote stands for one
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                item += at(p++);
            }
        } else {
            const auto start = p;
            while (at(p) != '\0' && !IsBlank(at(p)) && at(p) != kDelimiter) {
                ++p;
            }
            item.assign(S.substr(start, p - start));
        }
        items.push_back(std::move(item));
        // Example: "a,,b" gives a, an empty item, then b; blanks between items also separate, so
        // "a b" gives a and b.
        while (IsBlank(at(p))) {
            ++p;
        }
        if (at(p) == kDelimiter) {
            // Only a delimiter that is the very last character adds the empty item; "a, " gives
            // just a.
            if (at(p + 1) == '\0') {
                items.emplace_back(); // a trailing delimiter ends with an empty item
            }
            do {
                ++p;
            } while (IsBlank(at(p)));
        }
    }
    return items;
}
