/*
 * Checks the fixed band table that AudioBands returns against spot values of first and last FFT
 * bins. It also checks that the bands cover bins 0 to 1023 in rising order without gaps,
 * neighbours being allowed to share an edge bin.
 */
#include "audio/AudioBand.h"

#include <gtest/gtest.h>

TEST(AudioBands, MatchTheBinTable)
{
    struct Case {
        int FirstBand, LastBand, FirstBin, LastBin, Step;
    };
    // Ranges of bands; Step 1 means each band moves one bin up from the previous one.
    const Case cases[] = {
        {0, 2, 0, 1, 0},       {3, 7, 1, 2, 0},       {8, 10, 2, 3, 0},       {11, 12, 3, 4, 0},
        {13, 14, 4, 5, 0},     {15, 16, 5, 6, 0},     {17, 23, 6, 7, 1},      {24, 24, 13, 15, 0},
        {31, 31, 29, 32, 0},   {32, 32, 32, 36, 0},   {40, 40, 76, 85, 0},    {48, 48, 181, 202, 0},
        {56, 56, 431, 480, 0}, {62, 62, 825, 919, 0}, {63, 63, 919, 1023, 0},
    };
    const auto& bands = AudioBands();
    for (const Case& c : cases)
        for (int band = c.FirstBand; band <= c.LastBand; ++band) {
            // For example, band 20 in the 17 to 23 range shifts by 3, so it must read FirstBin 9
            // and LastBin 10.
            const int shift = c.Step * (band - c.FirstBand);
            EXPECT_EQ(bands[band].FirstBin, c.FirstBin + shift) << "band " << band;
            EXPECT_EQ(bands[band].LastBin, c.LastBin + shift) << "band " << band;
        }
}

TEST(AudioBands, CoverTheSpectrumWithoutGaps)
{
    const auto& bands = AudioBands();
    EXPECT_EQ(bands.front().FirstBin, 0);
    EXPECT_EQ(bands.back().LastBin, 1023);
    for (std::size_t i = 0; i < bands.size(); ++i) {
        EXPECT_LT(bands[i].FirstBin, bands[i].LastBin) << "band " << i;
        if (i > 0) {
            // A band may start at its neighbour's last bin but must not start past it.
            EXPECT_LE(bands[i].FirstBin, bands[i - 1].LastBin) << "gap before band " << i;
            // Starts never go down from one band to the next.
            EXPECT_GE(bands[i].FirstBin, bands[i - 1].FirstBin) << "band " << i;
        }
    }
}
