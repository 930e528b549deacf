/*
 * Tests the text form of edge colours and the table of preset schemes. ColorToStr and StrToColorEx
 * convert single colours to and from text, and SplitDelimitedText splits the stored lists.
 * TImageEdgeColorsToString and StringToTImageEdgeColors round-trip a whole scheme, and a partial
 * text overwrites only the parts it supplies. The DefaultEdgeColors tests flatten each preset with
 * Loop and compare per-channel values taken with Channel.
 */
#include "settings/ImageEdgeColors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

namespace {

// Joins count copies of value with commas inside one pair of double quotes: ("0000FF", 2) gives
// "\"0000FF,0000FF\"", and a count of 0 gives "\"\"".
std::string QuotedList(const char* value, int count)
{
    std::string out = "\"";
    for (int i = 0; i < count; ++i) {
        out += (i > 0 ? "," : "");
        out += value;
    }
    return out + "\"";
}

// The 90 side colours in loop order: left, top, right, bottom.
std::vector<TColor> Loop(const TImageEdgeColors& e)
{
    // The order matters to the smoothness test, which also compares the last bottom colour with
    // the first left one.
    std::vector<TColor> all;
    for (const auto side :
         {std::span<const TColor>(e.LeftColors), std::span<const TColor>(e.TopColors),
          std::span<const TColor>(e.RightColors), std::span<const TColor>(e.BottomColors)}) {
        all.insert(all.end(), side.begin(), side.end());
    }
    return all;
}

int Channel(TColor c, int shift)
{
    // Takes one byte of the colour: shift 8 of 0xABCDEF gives 0xCD.
    return static_cast<int>((c >> shift) & 0xFFu);
}

} // namespace

TEST(EdgeColorText, ColorToStrWritesUpperCaseHexBlueByteFirst)
{
    // The whole value is written as six zero-padded upper-case hex digits, so 0x1 becomes
    // "000001".
    EXPECT_EQ(ColorToStr(0x0000FF), "0000FF");
    EXPECT_EQ(ColorToStr(0), "000000");
    EXPECT_EQ(ColorToStr(0x1), "000001");
    EXPECT_EQ(ColorToStr(0xABCDEF), "ABCDEF");
}

TEST(EdgeColorText, StrToColorExReadsHexOrGivesBlack)
{
    struct Case {
        const char* text;
        TColor expected;
    };
    // The cases expect bare hex in either case, with no sign, prefix or blank. A value of up to 32
    // bits keeps its low 24: "1FF0000" gives 0xFF0000. Nine F's exceed 32 bits and give black,
    // while leading zeros do not count, so twelve digits ending in FF still give 0xFF.
    const std::vector<Case> cases = {
        {"0000FF", 0x0000FF},
        {"ff", 0xFF},
        {"00ABcd", 0xABCD},
        {"", 0},
        {"XYZ", 0},
        {"12G", 0},
        {" FF", 0},
        {"-FF", 0},
        {"$FF", 0},
        {"0xFF", 0},
        {"1FF0000", 0xFF0000},
        {"FFFFFFFFF", 0},
        {"0000000000FF", 0xFF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(StrToColorEx(c.text), c.expected);
    }
}

TEST(EdgeColorText, SplitsLikeTheStoredForm)
{
    struct Case {
        std::string text;
        std::vector<std::string> items;
    };
    // Commas and blanks both separate items, and blanks around an item are dropped. Quotes group
    // text, and a doubled quote stands for one quote. An unclosed quote runs to the end. ",,"
    // yields three empty items and "" yields none. A NUL byte ends the text, so only "a" is seen.
    const std::vector<Case> cases = {
        {"a,b", {"a", "b"}},
        {"\"a,b\",c", {"a,b", "c"}},
        {"\"say \"\"hi\"\"\",x", {"say \"hi\"", "x"}},
        {"a b", {"a", "b"}},
        {"a\tb", {"a", "b"}},
        {"  a ,  b  ", {"a", "b"}},
        {"a,", {"a", ""}},
        {",,", {"", "", ""}},
        {"\"unterminated", {"unterminated"}},
        {"", {}},
        {std::string("a\0b,c", 5), {"a"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(SplitDelimitedText(c.text), c.items);
    }
}

TEST(EdgeColorText, FlatSchemeWritesAndReadsBack)
{
    const auto& flat = DefaultEdgeColors[24];
    // The average comes first, then the left, top, right and bottom lists of 15, 30, 15 and 30
    // items. A list of n items takes 7n+1 characters, so the length is 6 + 4 commas + 106 + 211 +
    // 106 + 211 = 644.
    const std::string expected = "484006," + QuotedList("0000FF", 15) + "," +
                                 QuotedList("008000", 30) + "," + QuotedList("FF0000", 15) + "," +
                                 QuotedList("0000FF", 30);
    const auto text = TImageEdgeColorsToString(flat);
    EXPECT_EQ(text, expected);
    EXPECT_EQ(text.size(), 644u);

    // The text holds no names, so the colours read back must equal the preset only once its three
    // names are cleared.
    TImageEdgeColors back;
    StringToTImageEdgeColors(text, back);
    auto coloursOnly = flat;
    coloursOnly.ColorNameCN.clear();
    coloursOnly.ColorNameEN.clear();
    coloursOnly.ColorNameTW.clear();
    EXPECT_EQ(back, coloursOnly);
}

TEST(EdgeColorText, ReadingKeepsWhatTheTextDoesNotSupply)
{
    const auto start = DefaultEdgeColors[2];

    auto e = start;
    // Four parts are too few for a scheme, so the whole text is refused and e is untouched.
    StringToTImageEdgeColors("1,\"2\",\"3\",\"4\"", e);
    EXPECT_EQ(e, start) << "four parts change nothing";

    e = start;
    // Only the first ten left colours are given, so the rest keep the preset's values. The empty
    // top, right and bottom lists change nothing, and the sixth part is ignored.
    StringToTImageEdgeColors("ABCDEF,\"1,2,3,4,5,6,7,8,9,A\",\"\",\"\",\"\",\"extra\"", e);
    EXPECT_EQ(e.AverageColor, 0xABCDEFu);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(e.LeftColors[i], static_cast<TColor>(i + 1));
    }
    EXPECT_TRUE(
        std::equal(e.LeftColors.begin() + 10, e.LeftColors.end(), start.LeftColors.begin() + 10));
    EXPECT_EQ(e.TopColors, start.TopColors) << "an empty list gives no values";
    EXPECT_EQ(e.ColorNameEN, start.ColorNameEN);

    e = start;
    // An empty list gives no items, but 120 commas give 121 empty items, which are read as black.
    // This blacks out every top colour, and the items beyond the side's length are dropped.
    StringToTImageEdgeColors("1,\"XYZ,,3\",\"" + std::string(40 * 3, ',') + "\",\"1\",\"1\"", e);
    EXPECT_EQ(e.LeftColors[0], 0u);
    EXPECT_EQ(e.LeftColors[1], 0u);
    EXPECT_EQ(e.LeftColors[2], 3u);
    EXPECT_TRUE(std::all_of(e.TopColors.begin(), e.TopColors.end(), [](TColor c) {
        return c == 0;
    })) << "empty values read as black, surplus ones are ignored";
}

TEST(EdgeColorText, ReadsWithUnusualSpacing)
{
    TImageEdgeColors e;
    // Blanks and tabs around parts and inside the quoted list do not stop the read.
    StringToTImageEdgeColors(" 484006 , \"0000FF, 00FF00\" ,\"1\",\t\"2\",  \"3\"  ", e);
    EXPECT_EQ(e.AverageColor, 0x484006u);
    EXPECT_EQ(e.LeftColors[0], 0x0000FFu);
    EXPECT_EQ(e.LeftColors[1], 0x00FF00u);
    EXPECT_EQ(e.TopColors[0], 1u);
    EXPECT_EQ(e.RightColors[0], 2u);
    EXPECT_EQ(e.BottomColors[0], 3u);
}

TEST(DefaultEdgeColors, AverageIsTheFlooredMeanOfTheSideColours)
{
    // Items 1 to 23 are checked. Each channel is summed over the 90 colours and divided with
    // integer division, so a sum of 4000 gives 44. Comparing through ColorToStr makes a failure
    // print hex.
    for (int item = 1; item <= 23; ++item) {
        SCOPED_TRACE(item);
        const auto all = Loop(DefaultEdgeColors[item]);
        ASSERT_EQ(all.size(), 90u);
        TColor mean = 0;
        for (const int shift : {0, 8, 16}) {
            int sum = 0;
            for (const auto c : all) {
                sum += Channel(c, shift);
            }
            mean |= static_cast<TColor>(sum / 90) << shift;
        }
        EXPECT_EQ(ColorToStr(mean), ColorToStr(DefaultEdgeColors[item].AverageColor));
    }
}

TEST(DefaultEdgeColors, PresetsAreNamedAndTwentyFourBits)
{
    // Slot 0 is the empty default scheme; the named presets are 1 to 24.
    EXPECT_EQ(DefaultEdgeColors[0], TImageEdgeColors{});
    for (int item = 1; item <= 24; ++item) {
        SCOPED_TRACE(item);
        const auto& e = DefaultEdgeColors[item];
        EXPECT_FALSE(e.ColorNameCN.empty());
        EXPECT_FALSE(e.ColorNameEN.empty());
        EXPECT_FALSE(e.ColorNameTW.empty());
        for (const auto c : Loop(e)) {
            // No colour may use bits above the 24 that ColorToStr writes.
            EXPECT_LE(c, 0xFFFFFFu);
        }
    }
    EXPECT_EQ(DefaultEdgeColors[1].ColorNameEN, "Neon Violet Sea");
    EXPECT_EQ(DefaultEdgeColors[1].LeftColors.front(), 0xFE2B39u);
    EXPECT_EQ(DefaultEdgeColors[1].TopColors.back(), 0xDB1E8Bu);
    EXPECT_EQ(DefaultEdgeColors[1].BottomColors[28], 0xFF2D39u);
    EXPECT_EQ(DefaultEdgeColors[24].ColorNameEN, "Dusk Teal");
    EXPECT_EQ(DefaultEdgeColors[24].AverageColor, 0x484006u);
}

TEST(DefaultEdgeColors, DesignedSchemesRunSmoothlyRoundTheCorners)
{
    // Neighbours on the strip, the corners and the wrap from bottom to left included.
    for (int item = 2; item <= 23; ++item) {
        SCOPED_TRACE(item);
        const auto all = Loop(DefaultEdgeColors[item]);
        // Records the largest single-channel step between neighbouring colours. It must stay at or
        // below 24 and must not be 0.
        int largest = 0;
        for (std::size_t i = 0; i < all.size(); ++i) {
            // The modulo pairs the last colour with the first, so the join from bottom back to
            // left is checked too.
            const auto next = all[(i + 1) % all.size()];
            for (const int shift : {0, 8, 16}) {
                largest =
                    std::max(largest, std::abs(Channel(all[i], shift) - Channel(next, shift)));
            }
        }
        EXPECT_LE(largest, 24);
        EXPECT_GT(largest, 0) << "a border varies along the sides";
    }
}
