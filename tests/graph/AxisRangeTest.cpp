#include "graph/AxisRange.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <iomanip>
#include <limits>
#include <vector>

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

struct RoundRow {
    float x;
    float down;
    float up;
};

// The worked table of the rounding (decimal forms of the single-precision
// results), then the extremes where the value is returned unchanged.
const RoundRow kRoundRows[] = {
    {9.7f, 9.7f, 9.7f},
    {0.13f, 0.13f, 0.13f},
    {123456.7f, 123450.0f, 123460.0f},
    {12345.678f, 12345.0f, 12346.0f},
    {99999.5f, 99999.0f, 100000.0f},
    {-3.14159f, -3.1416f, -3.1415f},
    {0.0123456f, 0.01234f, 0.01235f},
    {0.987654321f, 0.98765f, 0.98766f},
    {1234567.0f, 1234500.0f, 1234600.0f},
    {10.0f, 10.0f, 10.0f},
    {999.99994f, 999.9f, 1000.0f},
    {-9.7f, -9.7f, -9.7f},
    {-0.13f, -0.13f, -0.13f},
    {-123456.7f, -123460.0f, -123450.0f},
    {0.0f, 0.0f, 0.0f},
    {-0.0f, 0.0f, 0.0f},
    // Extremes: infinities, a step that underflows to 0, a product that
    // overflows next to the largest float.
    {kInf, kInf, kInf},
    {-kInf, -kInf, -kInf},
    {1e-44f, 1e-44f, 1e-44f},
    {-1e-45f, -1e-45f, -1e-45f},
    {FLT_MAX, 3.4028e38f, FLT_MAX},
    {-FLT_MAX, -FLT_MAX, -3.4028e38f},
};

TEST(AxisRangeTest, RoundsToTheRangeStep)
{
    for (const RoundRow& row : kRoundRows) {
        SCOPED_TRACE(testing::Message() << "x = " << row.x);
        // The table holds decimal forms: equal within a few units in the last place.
        EXPECT_FLOAT_EQ(AxisRange::RoundRangeDown(row.x), row.down);
        EXPECT_FLOAT_EQ(AxisRange::RoundRangeUp(row.x), row.up);
    }
}

TEST(AxisRangeTest, ShortDecimalsStayInsideTheirRange)
{
    // ceil(x / step) * step in single precision comes out just below these
    // positive x, and the floor form just above the negative ones: x itself is
    // returned on that side, exactly. The other side rounds as usual.
    const RoundRow rows[] = {
        {0.1f, 0.1f, 0.1f},
        {0.2f, 0.2f, 0.2f},
        {-0.1f, -0.1f, -0.1f},
        {-0.2f, -0.2f, -0.2f},
    };
    for (const RoundRow& row : rows) {
        SCOPED_TRACE(testing::Message() << "x = " << row.x);
        if (row.x > 0.0f) {
            EXPECT_EQ(AxisRange::RoundRangeUp(row.x), row.up);
            EXPECT_FLOAT_EQ(AxisRange::RoundRangeDown(row.x), row.down);
        } else {
            EXPECT_EQ(AxisRange::RoundRangeDown(row.x), row.down);
            EXPECT_FLOAT_EQ(AxisRange::RoundRangeUp(row.x), row.up);
        }
    }
}

TEST(AxisRangeTest, EveryValueLiesWithinItsRoundedEnds)
{
    // Short decimals of up to four places below 20, as real data are full of, and a
    // geometric sweep over the whole finite range, of both signs.
    auto check = [](float v) {
        const float up = AxisRange::RoundRangeUp(v);
        const float down = AxisRange::RoundRangeDown(v);
        if (!(down <= v && v <= up))
            ADD_FAILURE() << std::setprecision(9) << "x = " << v << ": " << down << " .. " << up;
        return down <= v && v <= up;
    };
    int failures = 0;
    for (int i = 1; i <= 200000 && failures < 10; ++i) {
        const float x = float(i) / 10000.0f;
        failures += !check(x) + !check(-x);
    }
    for (float x = 1e-38f; x < 1e38f && failures < 10; x *= 1.001f)
        failures += !check(x) + !check(-x);
}

TEST(AxisRangeTest, NotANumberStaysNotANumber)
{
    EXPECT_TRUE(std::isnan(AxisRange::RoundRangeUp(kNaN)));
    EXPECT_TRUE(std::isnan(AxisRange::RoundRangeDown(kNaN)));
}

TEST(AxisRangeTest, RoundedEndsStayFiniteAndClose)
{
    // Across the whole finite range the rounded ends stay finite and within the
    // four kept digits of the value.
    for (float x = 1e-38f; x < 1e38f; x *= 7.3f) {
        for (const float v : {x, -x}) {
            SCOPED_TRACE(testing::Message() << "x = " << v);
            const float up = AxisRange::RoundRangeUp(v);
            const float down = AxisRange::RoundRangeDown(v);
            ASSERT_TRUE(std::isfinite(up));
            ASSERT_TRUE(std::isfinite(down));
            EXPECT_NEAR(up, v, std::fabs(v) * 1e-3f);
            EXPECT_NEAR(down, v, std::fabs(v) * 1e-3f);
            EXPECT_LE(down, up);
        }
    }
}

struct ContainsRow {
    float value;
    bool inside;
};

TEST(AxisRangeTest, ContainsIncludesBothEnds)
{
    const AxisRange range(-1.0f, 2.0f);
    const ContainsRow rows[] = {
        {-1.0f, true},    {2.0f, true},  {0.5f, true},  {-1.0001f, false},
        {2.0001f, false}, {kNaN, false}, {kInf, false}, {-kInf, false},
    };
    for (const ContainsRow& row : rows) {
        SCOPED_TRACE(testing::Message() << "v = " << row.value);
        EXPECT_EQ(range.Contains(row.value), row.inside);
    }
}

TEST(AxisRangeTest, MinimumAboveMaximumContainsNothing)
{
    const AxisRange range(2.0f, 1.0f);
    for (const float v : {0.5f, 1.0f, 1.5f, 2.0f, 2.5f})
        EXPECT_FALSE(range.Contains(v)) << v;
}

struct CubeRow {
    float min, max, value, cube;
};

TEST(AxisRangeTest, MapsIntoTheCube)
{
    const CubeRow rows[] = {
        {0.0f, 1.0f, 0.0f, -0.5f},
        {0.0f, 1.0f, 1.0f, 0.5f},
        {0.0f, 1.0f, 0.5f, 0.0f},
        {-10.0f, 10.0f, 5.0f, 0.25f},
        // A zero span puts every value in the middle instead of NaN.
        {3.0f, 3.0f, 3.0f, 0.0f},
        {0.0f, 0.0f, 0.0f, 0.0f},
        // Finite ends whose span overflows single precision.
        {-FLT_MAX, FLT_MAX, 0.0f, 0.0f},
        {-FLT_MAX, FLT_MAX, FLT_MAX, 0.5f},
    };
    for (const CubeRow& row : rows) {
        SCOPED_TRACE(testing::Message() << row.min << ".." << row.max << " at " << row.value);
        EXPECT_FLOAT_EQ(AxisRange(row.min, row.max).ToCube(row.value), row.cube);
    }
}

TEST(AxisRangeTest, PointMappingNegatesZ)
{
    const AxisRange x(1.0f, 7.0f), y(2.0f, 8.0f), z(3.0f, 9.0f);
    const PlotPoint minimum = AxisRange::MapToCube({1.0f, 2.0f, 3.0f}, x, y, z);
    EXPECT_FLOAT_EQ(minimum.x, -0.5f);
    EXPECT_FLOAT_EQ(minimum.y, -0.5f);
    EXPECT_FLOAT_EQ(minimum.z, 0.5f);
    const PlotPoint maximum = AxisRange::MapToCube({7.0f, 8.0f, 9.0f}, x, y, z);
    EXPECT_FLOAT_EQ(maximum.x, 0.5f);
    EXPECT_FLOAT_EQ(maximum.y, 0.5f);
    EXPECT_FLOAT_EQ(maximum.z, -0.5f);

    EXPECT_TRUE(AxisRange::InRange({7.0f, 2.0f, 9.0f}, x, y, z));
    EXPECT_FALSE(AxisRange::InRange({4.0f, 8.0001f, 5.0f}, x, y, z));
    EXPECT_FALSE(AxisRange::InRange({kNaN, 5.0f, 5.0f}, x, y, z));
}

} // namespace

// The extent of a table is what adding its points one by one gives, bit for
// bit: NaN never an end, infinities clipped to the starting values, the first
// zero met an end of its sign, an empty table the starting values.
TEST(AxisRangeTest, ExtentOfColumnsIsTheOneByOneExtent)
{
    struct Row {
        const char* name;
        std::vector<float> x, y, z;
    };
    std::vector<float> many(1000);
    for (std::size_t i = 0; i < many.size(); ++i)
        many[i] = float((i * 7919) % 1000) - 500.0f;
    const Row rows[] = {
        {"empty", {}, {}, {}},
        {"one point", {1.5f}, {-2.0f}, {0.0f}},
        {"NaN first and between", {kNaN, 3, kNaN, -1}, {kNaN, kNaN, kNaN, kNaN}, {1, kNaN, 2, 3}},
        {"infinities", {kInf, -kInf, 1, 2}, {kInf, kInf, kInf, kInf}, {-kInf, -kInf, -kInf, -kInf}},
        {"largest floats", {FLT_MAX, -FLT_MAX}, {FLT_MAX, FLT_MAX}, {-FLT_MAX, -FLT_MAX}},
        {"zeros of both signs", {0.0f, -0.0f, 0.0f}, {-0.0f, 0.0f, -0.0f}, {1, -0.0f, 1}},
        {"many", many, std::vector<float>(many.rbegin(), many.rend()), many},
    };
    const auto bits = [](float v) { return std::bit_cast<std::uint32_t>(v); };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const AxisRange::Extent got = AxisRange::ExtentOf(PointColumns::Of(row.x, row.y, row.z));
        AxisRange::Extent want;
        for (std::size_t i = 0; i < row.x.size(); ++i)
            want.Add({row.x[i], row.y[i], row.z[i]});
        EXPECT_EQ(bits(got.minX), bits(want.minX));
        EXPECT_EQ(bits(got.maxX), bits(want.maxX));
        EXPECT_EQ(bits(got.minY), bits(want.minY));
        EXPECT_EQ(bits(got.maxY), bits(want.maxY));
        EXPECT_EQ(bits(got.minZ), bits(want.minZ));
        EXPECT_EQ(bits(got.maxZ), bits(want.maxZ));
    }
}
