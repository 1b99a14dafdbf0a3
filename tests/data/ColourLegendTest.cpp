/*
 * Checks the legend drawn beside coloured points: the text at its ends, the colours along its bar
 * and the legend built from a table. The label rows pass both ends to DigitsFor and then format
 * each end with the digit count it returns. The bar rows are compared with ColourScale entries, so
 * the bar and the points share one scale.
 */
#include "data/ColourLegend.h"

#include "data/ColourScale.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

TEST(ColourLegend, Labels)
{
    struct Row {
        const char* name;
        float min, max;
        std::string minText, maxText;
    };
    // Four significant digits are the usual cut, but 1000.01 and 1000.02 would then both read
    // "1000", so ends that close need more digits.
    const Row rows[] = {
        {"whole numbers", 0.0f, 255.0f, "0", "255"},
        {"fractions", -0.25f, 1.5f, "-0.25", "1.5"},
        {"long fractions are cut to four digits", 0.123456f, 9.87654f, "0.1235", "9.877"},
        {"large and small magnitudes", 1e-5f, 2.5e6f, "1e-05", "2.5e+06"},
        {"close ends get more digits", 1000.01f, 1000.02f, "1000.01", "1000.02"},
        {"the closest ends", 1.0f, 1.00000012f, "1", "1.0000001"},
        {"minus zero shows as zero", -0.0f, 1.0f, "0", "1"},
        {"equal ends", 7.0f, 7.0f, "7", "7"},
        {"the float range", -3.4028235e38f, 3.4028235e38f, "-3.403e+38", "3.403e+38"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const int digits = ColourLegend::DigitsFor(row.min, row.max);
        EXPECT_EQ(ColourLegend::Label(row.min, digits), row.minText);
        EXPECT_EQ(ColourLegend::Label(row.max, digits), row.maxText);
    }
}

TEST(ColourLegend, Bar)
{
    for (int k = 0; k < 256; ++k)
        EXPECT_EQ(ColourLegend::BarColour(k, 256), ColourScale::Entry(k)) << k;
    struct Row {
        int p, length, entry;
    };
    // Positions run from 0 to length - 1: 50 of 101 is 50 * 255 / 100 = 127.5 and rounds up to
    // 128, while 1 of 512 is 0.499 and stays 0. Positions off the bar take the nearest end.
    const Row rows[] = {
        {0, 100, 0},  {99, 100, 255},  {50, 101, 128}, {0, 1, 0},       {0, 0, 0},
        {-5, 100, 0}, {500, 100, 255}, {1, 512, 0},    {511, 512, 255}, {1023, 1024, 255},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.p) + " of " + std::to_string(row.length));
        EXPECT_EQ(ColourLegend::BarColour(row.p, row.length), ColourScale::Entry(row.entry));
    }
}

TEST(ColourLegend, Of)
{
    FeatureTable table;
    ASSERT_TRUE(table.Allocate(2, 3));
    table.MutableColumn(0) = {3.0f, -1.0f, 2.0f};
    table.MutableColumn(1) = {5.0f, 5.0f, 5.0f};
    const std::vector<std::string> names = {"speed", "mass"};

    const ColourLegend first = ColourLegend::Of(table, 1, names);
    EXPECT_TRUE(first.shown);
    EXPECT_EQ(first.min, -1.0f);
    EXPECT_EQ(first.max, 3.0f);
    EXPECT_EQ(first.minText, "-1");
    EXPECT_EQ(first.maxText, "3");
    EXPECT_EQ(first.title, "speed");
    EXPECT_EQ(ColourLegend::Of(table, 2, {}).title, "");
    EXPECT_EQ(ColourLegend::Of(table, 2, names).minText, "5");

    // Dimensions count from 1, so 0, 3 and -1 name no column of this two-column table.
    EXPECT_FALSE(ColourLegend::Of(table, 0, names).shown);
    EXPECT_FALSE(ColourLegend::Of(table, 3, names).shown);
    EXPECT_FALSE(ColourLegend::Of(table, -1, names).shown);
    // NaN comes first so that a range started from the first value would show up here.
    table.MutableColumn(1) = {std::numeric_limits<float>::quiet_NaN(), 1.0f, 4.0f};
    const ColourLegend withNaN = ColourLegend::Of(table, 2, names);
    EXPECT_EQ(withNaN.min, 1.0f);
    EXPECT_EQ(withNaN.max, 4.0f);
    FeatureTable empty;
    EXPECT_FALSE(ColourLegend::Of(empty, 1, names).shown);
}
