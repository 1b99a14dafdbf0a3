// CubeMapping: the ranges' mapping folded into a matrix places every value
// where AxisRange's own mapping puts it, at the edges of single precision too.
#include "graph/CubeMapping.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// column-major m times (x, y, z, 1)
void Apply(const double m[16], double x, double y, double z, double out[4])
{
    for (int row = 0; row < 4; ++row)
        out[row] = m[row] * x + m[4 + row] * y + m[8 + row] * z + m[12 + row];
}

} // namespace

TEST(CubeMappingTest, FoldedMatrixPlacesValuesWhereTheRangesMapThem)
{
    struct Row {
        const char* name;
        float min, max;
        std::vector<float> values;
    } rows[] = {
        {"ordinary", 0.0f, 10.0f, {0.0f, 2.5f, 7.0f, 10.0f}},
        {"negative", -3.0f, -1.0f, {-3.0f, -2.2f, -1.0f}},
        {"zero span", 5.0f, 5.0f, {5.0f}},
        {"span beyond single precision", -3.4e38f, 3.4e38f, {-3.4e38f, -1.0f, 0.0f, 1e38f, 3.4e38f}},
        {"tiny values", 1e-38f, 2e-38f, {1e-38f, 1.5e-38f, 2e-38f}},
        {"large offset, small span", 1e7f, 1e7f + 8.0f, {1e7f, 1e7f + 1.0f, 1e7f + 8.0f}},
    };
    // A turn and a shift, so that every entry of the fold matters.
    const double turn[16] = {0.8, 0.1,   -0.6, 0.0, 0.0, 0.98, 0.2, 0.0,
                             0.6, -0.15, 0.8,  0.0, 0.1, -0.2, 0.3, 1.0};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const AxisRange r(row.min, row.max);
        const CubeMapping mapping(r, r, r);
        double folded[16];
        mapping.Fold(turn, folded);
        for (const float v : row.values) {
            SCOPED_TRACE(v);
            const PlotPoint p{v, v, v};
            ASSERT_TRUE(mapping.Inside(v, v, v));
            ASSERT_TRUE(AxisRange::InRange(p, r, r, r));
            const PlotPoint c = AxisRange::MapToCube(p, r, r, r);
            double expected[4], got[4];
            Apply(turn, c.x, c.y, c.z, expected);
            Apply(folded, v, v, v, got);
            // A pixel of a 10,000-pixel window is 2e-4 of the cube: far above this.
            for (int k = 0; k < 4; ++k)
                EXPECT_NEAR(got[k], expected[k], 1e-6) << k;
        }
    }
}

TEST(CubeMappingTest, InfiniteEndsMapAsTheRangesDo)
{
    // A finite minimum with an infinite maximum puts a value at the axis's
    // start; an infinite minimum gives no position at all.
    const double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    struct Row {
        float min, max, value;
    } rows[] = {{0.0f, kInf, 3.0f}, {-kInf, 0.0f, -3.0f}, {-kInf, kInf, 1.0f}};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.min << " .. " << row.max);
        const AxisRange r(row.min, row.max);
        const CubeMapping mapping(r, r, r);
        double folded[16], got[4];
        mapping.Fold(identity, folded);
        Apply(folded, row.value, row.value, row.value, got);
        const float expected = r.ToCube(row.value);
        if (std::isnan(expected))
            EXPECT_TRUE(std::isnan(got[0]));
        else
            EXPECT_EQ(float(got[0]), expected);
    }
}

TEST(CubeMappingTest, InsideIsTheRangesOwnTest)
{
    const AxisRange x(0.0f, 1.0f), y(-2.0f, 2.0f), z(kNaN, 1.0f);
    const CubeMapping mapping(x, y, AxisRange(-1.0f, 1.0f));
    const CubeMapping nanEnd(x, y, z);
    const PlotPoint points[] = {{0.0f, -2.0f, 1.0f}, {1.0f, 2.0f, -1.0f}, {std::nextafter(1.0f, 2.0f), 0, 0},
                                {0.5f, kNaN, 0.0f},  {0.5f, 0.0f, kNaN},  {-kInf, 0, 0}};
    for (const PlotPoint& p : points) {
        SCOPED_TRACE(testing::Message() << p.x << " " << p.y << " " << p.z);
        EXPECT_EQ(mapping.Inside(p.x, p.y, p.z), AxisRange::InRange(p, x, y, AxisRange(-1.0f, 1.0f)));
        EXPECT_FALSE(nanEnd.Inside(p.x, p.y, p.z));
    }
}
