/*
 * Checks ReadLedCounts, which turns four side texts (left, top, right, bottom) into counts and
 * reports one problem as a message key with a default text. The table pins the order of checks.
 * Every text is parsed first, left to right. Only when all of them parse are the values checked
 * against 0 to 99, again in field order. The second test compares the exact default texts attached
 * to one parse problem and one range problem.
 */
#include <array>
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "dialogs/LedCounts.h"

TEST(ReadLedCounts, ParseErrorsComeBeforeRangeErrorsInFieldOrder)
{
    struct TCase {
        std::array<std::string, 4> Texts;
        const char* Key; // nullptr: accepted
    };
    // A number too large for the integer type counts as a bad text (ErrLeft), not a range error,
    // while "100" and "-1" parse and then fail the 0..99 range.
    const TCase Cases[] = {
        {{" 15 ", "30", "15", "30"}, nullptr},
        {{"\t0", "99", "+7", "0"}, nullptr},
        {{"1.5", "30", "15", "30"}, "Msg.ErrLeft"},
        {{"", "30", "15", "30"}, "Msg.ErrLeft"},
        {{"   ", "30", "15", "30"}, "Msg.ErrLeft"},
        {{"abc", "30", "15", "30"}, "Msg.ErrLeft"},
        {{"1 5", "30", "15", "30"}, "Msg.ErrLeft"},
        {{"0x10", "30", "15", "30"}, "Msg.ErrLeft"},
        {{"+-1", "30", "15", "30"}, "Msg.ErrLeft"},
        {{"99999999999", "30", "15", "30"}, "Msg.ErrLeft"},
        {{"100", "30", "15", "30"}, "Msg.RangeLeft"},
        {{"-1", "30", "15", "30"}, "Msg.RangeLeft"},
        {{"15", "x", "15", "30"}, "Msg.ErrTop"},
        {{"15", "30", "", "30"}, "Msg.ErrRight"},
        {{"15", "30", "15", "3O"}, "Msg.ErrBottom"},
        {{"15", "100", "15", "30"}, "Msg.RangeTop"},
        {{"15", "30", "-5", "30"}, "Msg.RangeRight"},
        {{"15", "30", "15", "120"}, "Msg.RangeBottom"},
        // A bad text anywhere is reported before an out-of-range value anywhere.
        {{"100", "30", "15", "x"}, "Msg.ErrBottom"},
        {{"-1", "abc", "500", "30"}, "Msg.ErrTop"},
    };
    for (const TCase& C : Cases) {
        // The sentinel -9 lies outside 0..99, so any write by a failing call shows up as a changed
        // first slot.
        std::array<std::int32_t, 4> Counts{-9, -9, -9, -9};
        const auto Problem = ReadLedCounts(C.Texts, Counts);
        // Joins the four texts so a failed expectation names its case.
        const std::string Where =
            C.Texts[0] + "|" + C.Texts[1] + "|" + C.Texts[2] + "|" + C.Texts[3];
        if (C.Key == nullptr) {
            EXPECT_FALSE(Problem) << Where;
        } else {
            ASSERT_TRUE(Problem) << Where;
            EXPECT_EQ(Problem->Key, C.Key) << Where;
            EXPECT_EQ(Counts[0], -9) << "nothing is read on failure: " << Where;
        }
    }
    std::array<std::int32_t, 4> Counts{};
    // Surrounding whitespace and a leading plus sign are accepted, and on success every slot is
    // written: " 15 " becomes 15 and "+7" becomes 7.
    ASSERT_FALSE(ReadLedCounts({" 15 ", "30", "+7", "0"}, Counts));
    EXPECT_EQ(Counts, (std::array<std::int32_t, 4>{15, 30, 7, 0}));
}

TEST(ReadLedCounts, MessagesCarryTheirChineseTexts)
{
    std::array<std::int32_t, 4> Counts{};
    const auto Parse = ReadLedCounts({"15", "30", "15", "x"}, Counts);
    ASSERT_TRUE(Parse);
    EXPECT_EQ(Parse->Default, "下侧灯珠数量请输入 0~99 的整数。");
    const auto Range = ReadLedCounts({"100", "30", "15", "30"}, Counts);
    ASSERT_TRUE(Range);
    EXPECT_EQ(Range->Default, "左侧灯珠数量超出范围，请输入 0~99。");
}
