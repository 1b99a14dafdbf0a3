/*
 * Checks how values become colours and how table columns become plot points. ColourScale is tested
 * first, as a table of 256 entries and as the mapping from a value and its range to an index. The
 * PlotArrays tests then build on it, comparing filled colours with scale entries. Dimension
 * numbers count from 1, and colour dimension 0 stands for plain red.
 */
#include "data/ColourScale.h"
#include "data/PlotArrays.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(ColourScale, TellingEntries)
{
    struct Row {
        int k;
        int r, g, b;
    };
    // The rows sit on both sides of the bends in the scale: blue to cyan up to 48, green at 96,
    // yellow around 144, red at 240, then steps of 17 in green and blue up to white, as 15 * 17 =
    // 255.
    const Row rows[] = {
        {0, 0, 0, 255},   {47, 0, 249, 255},  {48, 0, 254, 255},    {96, 0, 254, 0},
        {97, 5, 254, 0},  {143, 249, 254, 0}, {144, 255, 253, 0},   {239, 255, 1, 0},
        {240, 255, 0, 0}, {241, 255, 17, 17}, {255, 255, 255, 255},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.k);
        const COLORREF c = ColourScale::Entry(row.k);
        EXPECT_EQ(GetRValue(c), row.r);
        EXPECT_EQ(GetGValue(c), row.g);
        EXPECT_EQ(GetBValue(c), row.b);
    }
    // Green peaks at 254 rather than 255 over this whole stretch.
    for (int k = 48; k <= 143; ++k)
        EXPECT_EQ(GetGValue(ColourScale::Entry(k)), 254) << k;
}

TEST(ColourScale, IndexOfStaysInTable)
{
    const float big = 3.0e38f;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Row {
        float v, min, max;
        int expected;
    };
    // The index is cut, not rounded: 0.5 of 255 is 127.5 and gives 127. From -3e38 to 3e38 the
    // span is 6e38, more than a float holds, so a plain float subtraction would give infinity.
    // Values outside the range go to the nearer end, and NaN gives 0.
    const Row rows[] = {
        {0.0f, 0.0f, 1.0f, 0}, {1.0f, 0.0f, 1.0f, 255}, {0.5f, 0.0f, 1.0f, 127}, {-5.0f, -10.0f, 0.0f, 127},
        {2.0f, 2.0f, 2.0f, 0}, // equal ends
        {big, -big, big, 255}, {-big, -big, big, 0},    {0.0f, -big, big, 127},  {1.5e38f, 0.0f, big, 127},
        {nan, 0.0f, 1.0f, 0},  {5.0f, 0.0f, 1.0f, 255}, {-5.0f, 0.0f, 1.0f, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.v << " in " << row.min << ".." << row.max);
        EXPECT_EQ(ColourScale::IndexOf(row.v, row.min, row.max), row.expected);
    }
}

TEST(PlotArrays, DefaultPositionsByDimensionCount)
{
    struct Row {
        int dims, x, y, z;
    };
    // With too few dimensions the remaining axes repeat the last one; beyond three, the first
    // three are used.
    const Row rows[] = {{1, 1, 1, 1}, {2, 1, 2, 2}, {3, 1, 2, 3}, {8, 1, 2, 3}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.dims);
        const auto p = PlotArrays::DefaultPositions(row.dims);
        EXPECT_EQ(p.x, row.x);
        EXPECT_EQ(p.y, row.y);
        EXPECT_EQ(p.z, row.z);
        EXPECT_EQ(p.colour, 0);
    }
}

TEST(PlotArrays, DefaultTableAndColours)
{
    FeatureTable table;
    ASSERT_TRUE(PlotArrays::FillDefaultTable(table));
    EXPECT_EQ(table.dimCount, 3);
    EXPECT_EQ(table.pointCount, 4);
    PlotPoint points[4];
    PlotArrays::FillPlotPoints(table, 1, 2, 3, points);
    EXPECT_FLOAT_EQ(points[2].x, 0.5f);
    EXPECT_FLOAT_EQ(points[2].y, 1.0f);
    EXPECT_FLOAT_EQ(points[2].z, 0.0f);
    EXPECT_EQ(PlotArrays::kDefaultColours[1], 0x00FFFFu);
}

TEST(PlotArrays, ColoursFromIndexDimension)
{
    FeatureTable table;
    ASSERT_TRUE(table.Allocate(2, 3));
    // A maximum started from 0 instead of the data would put -2 a third of the way up, not at
    // entry 127.
    table.MutableColumn(0) = {-3.0f, -2.0f, -1.0f}; // all negative: still blue to white
    table.MutableColumn(1) = {7.0f, 7.0f, 7.0f};    // all equal: all blue
    COLORREF colours[3];

    PlotArrays::FillColours(table, 1, colours);
    EXPECT_EQ(colours[0], ColourScale::Entry(0));
    EXPECT_EQ(colours[1], ColourScale::Entry(127));
    EXPECT_EQ(colours[2], ColourScale::Entry(255));

    PlotArrays::FillColours(table, 2, colours);
    for (COLORREF c : colours)
        EXPECT_EQ(c, ColourScale::Entry(0));

    PlotArrays::FillColours(table, 0, colours);
    for (COLORREF c : colours)
        EXPECT_EQ(c, PlotArrays::kRed);
}

TEST(PlotArrays, PositionsOutsideTheTableAreClamped)
{
    FeatureTable table;
    ASSERT_TRUE(table.Allocate(2, 1));
    table.MutableColumn(0) = {1.0f};
    table.MutableColumn(1) = {2.0f};
    PlotPoint p{};
    // Positions 0 and -4 become dimension 1 and 9 becomes 2. For colours, 0 is not clamped but
    // means red.
    PlotArrays::FillPlotPoints(table, 0, 9, -4, &p);
    EXPECT_EQ(p.x, 1.0f);
    EXPECT_EQ(p.y, 2.0f);
    EXPECT_EQ(p.z, 1.0f);
    COLORREF c = 0;
    PlotArrays::FillColours(table, 7, &c); // clamped to dimension 2, a single value
    EXPECT_EQ(c, ColourScale::Entry(0));
}

TEST(PlotArrays, AReleasedTableFillsNothingWhateverItsCountsSay)
{
    // The counts keep their values after a release; the arrays handed in may
    // already be gone, so nothing may be written on their word.
    FeatureTable table;
    ASSERT_TRUE(table.Allocate(3, 4));
    table.Release();
    ASSERT_EQ(table.pointCount, 4);
    constexpr COLORREF kUntouched = 0x123456;
    // 0 takes the plain red path and 1 the scale path; neither may write.
    for (const int c : {0, 1}) {
        SCOPED_TRACE(c);
        COLORREF colours[4] = {kUntouched, kUntouched, kUntouched, kUntouched};
        PlotArrays::FillColours(table, c, colours);
        for (const COLORREF colour : colours)
            EXPECT_EQ(colour, kUntouched);
    }
    PlotPoint points[4] = {};
    // A nonzero mark, since writing zeros over a zeroed point would go unnoticed.
    points[0].x = 9.0f;
    PlotArrays::FillPlotPoints(table, 1, 2, 3, points);
    EXPECT_EQ(points[0].x, 9.0f);
}
