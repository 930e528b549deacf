/*
 * Checks ParseInteger and ParseIntegerIn against expected values, where std::nullopt means the
 * text is refused. The first test parses each string twice: once with the default plus-sign rule
 * and once with TPlusSign::psAccepted. As a result, only the rows starting with '+' differ between
 * the two columns. The second test covers the width and signedness of the target type, the base,
 * and an inclusive range given to ParseIntegerIn.
 */
#include "base/StrictInteger.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

namespace {

TEST(StrictInteger, ReadsOnlyWholeDecimalStrings)
{
    // One table row holds the text and the result expected from each of the two parse modes.
    struct TCase {
        std::string_view Text;
        std::optional<std::int32_t> Plain;  // '+' rejected
        std::optional<std::int32_t> Signed; // '+' accepted
    };
    const TCase cases[] = {
        {"0", 0, 0},
        {"-0", 0, 0},
        {"42", 42, 42},
        {"-42", -42, -42},
        {"+42", std::nullopt, 42},
        {"007", 7, 7},
        {"2147483647", 2147483647, 2147483647},
        {"-2147483648", INT32_MIN, INT32_MIN},
        {"2147483648", std::nullopt, std::nullopt}, // one past the range
        {"-2147483649", std::nullopt, std::nullopt},
        {"99999999999999999999", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
        {"+", std::nullopt, std::nullopt},
        {"-", std::nullopt, std::nullopt},
        {"++1", std::nullopt, std::nullopt},
        {"+-1", std::nullopt, std::nullopt},
        {"--1", std::nullopt, std::nullopt},
        {" 1", std::nullopt, std::nullopt},
        {"1 ", std::nullopt, std::nullopt},
        {"1\n", std::nullopt, std::nullopt},
        {"12a", std::nullopt, std::nullopt},
        {"0x10", std::nullopt, std::nullopt},
        {"1e3", std::nullopt, std::nullopt},
        {"1.0", std::nullopt, std::nullopt},
        {"1,000", std::nullopt, std::nullopt},
        {"\xD9\xA3", std::nullopt, std::nullopt}, // an Arabic-Indic digit
    };
    for (const TCase& c : cases) {
        // The text is quoted in the failure message so that stray spaces or newlines in a failing
        // row are visible.
        EXPECT_EQ(ParseInteger<std::int32_t>(c.Text), c.Plain) << '"' << c.Text << '"';
        EXPECT_EQ(ParseInteger<std::int32_t>(c.Text, 10, TPlusSign::psAccepted), c.Signed)
            << '"' << c.Text << '"';
    }
}

TEST(StrictInteger, KeepsToTheTypeAndBase)
{
    EXPECT_EQ(ParseInteger<std::uint8_t>("255"), 255);
    EXPECT_EQ(ParseInteger<std::uint8_t>("256"), std::nullopt);
    EXPECT_EQ(ParseInteger<std::uint8_t>("-1"), std::nullopt);
    // Unsigned targets refuse any minus sign, even on zero, though int32_t accepts "-0" in the
    // first table.
    EXPECT_EQ(ParseInteger<std::uint32_t>("-0"), std::nullopt); // no sign on unsigned values
    EXPECT_EQ(ParseInteger<std::int64_t>("-9223372036854775808"), INT64_MIN);
    // Hex digits are read in either case. "100" in base 16 is 256, one past the largest uint8_t.
    EXPECT_EQ(ParseInteger<std::uint8_t>("fF", 16), 0xFF);
    EXPECT_EQ(ParseInteger<std::uint8_t>("100", 16), std::nullopt);
    EXPECT_EQ(ParseInteger<std::uint32_t>("FFFFFFFF", 16), 0xFFFFFFFFu);
    EXPECT_EQ(ParseInteger<std::uint32_t>("0xFF", 16), std::nullopt);
    EXPECT_EQ(ParseInteger<int>("1", 1), std::nullopt); // no such base

    // Both bounds are inclusive: 65535 equals the upper bound and passes, 65536 exceeds it and -1
    // is below the lower bound.
    EXPECT_EQ(ParseIntegerIn<int>("65535", 0, 65535), 65535);
    EXPECT_EQ(ParseIntegerIn<int>("65536", 0, 65535), std::nullopt);
    EXPECT_EQ(ParseIntegerIn<int>("-1", 0, 65535), std::nullopt);
    // ParseIntegerIn passes the plus-sign rule through, so "+7" is accepted here.
    EXPECT_EQ(ParseIntegerIn<int>("+7", 1, 9, TPlusSign::psAccepted), 7);
}

} // namespace
