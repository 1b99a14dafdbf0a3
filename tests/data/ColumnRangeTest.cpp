#include "data/ColumnRange.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

using Lim = std::numeric_limits<float>;

// Needed because == takes +0 and -0 as equal, while their bits are 0 and 0x80000000.
std::uint32_t Bits(float v)
{
    return std::bit_cast<std::uint32_t>(v);
}

// The plain scan the colouring, the legend and --info each made before: from
// the front, strict comparisons, NaN never an end.
ColumnRange OneScan(const std::vector<float>& values)
{
    ColumnRange range;
    for (const float v : values) {
        // Only NaN differs from itself.
        if (v != v)
            continue;
        if (!range.found) {
            range = {v, v, true};
            continue;
        }
        // Strict, so of equal values the first one stays: -0 < +0 is false, and a +0 met first is
        // kept.
        range.min = v < range.min ? v : range.min;
        range.max = v > range.max ? v : range.max;
    }
    return range;
}

} // namespace

TEST(ColumnRangeTest, IsTheOneScansResultBitForBit)
{
    const float nan = Lim::quiet_NaN();
    std::mt19937 random(11);
    std::uniform_real_distribution<float> value(-5.0f, 5.0f);
    std::vector<float> large(1003);
    for (float& v : large)
        v = random() % 7 == 0 ? nan : value(random);
    // +0 in lane 3, a later -0 in lane 1: the lanes meet -0 first, one scan +0.
    std::vector<float> zeros = {1, 2, 3, 0.0f, 5, 6, 7, 8, 9, -0.0f, 11, 12, 13, 14, 15, 16, 17};
    std::vector<float> negativeFirst(37, 0.0f);
    negativeFirst[0] = -0.0f;
    struct Row {
        const char* name;
        std::vector<float> values;
        bool found;
        float min, max;
    };
    const Row rows[] = {
        {"empty", {}, false, 0, 0},
        {"NaN only", {nan, nan, nan}, false, 0, 0},
        {"one value", {2.5f}, true, 2.5f, 2.5f},
        {"NaN first and between", {nan, 3, nan, -1, 7, nan}, true, -1, 7},
        {"infinities are ends",
         {1, Lim::infinity(), -Lim::infinity(), nan},
         true,
         -Lim::infinity(),
         Lim::infinity()},
        {"the largest finite floats", {Lim::max(), Lim::lowest()}, true, Lim::lowest(), Lim::max()},
        {"a later -0 in an earlier lane", zeros, true, 0.0f, 17},
        {"zeros, -0 first", negativeFirst, true, -0.0f, -0.0f},
        {"many values across the lanes", large, true, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const ColumnRange want = OneScan(row.values);
        // One part, and parts side by side: parts of NaN only, a zero of
        // either sign as the first end of a later part.
        for (const std::size_t part :
             {ColumnRange::kPartValues, std::size_t(1), std::size_t(2), std::size_t(5)}) {
            SCOPED_TRACE(part);
            const ColumnRange got = ColumnRange::Of(row.values, part);
            EXPECT_EQ(got.found, row.found);
            EXPECT_EQ(got.found, want.found);
            EXPECT_EQ(Bits(got.min), Bits(want.min));
            EXPECT_EQ(Bits(got.max), Bits(want.max));
            if (row.found && row.values.size() < 100) {
                EXPECT_EQ(Bits(got.min), Bits(row.min));
                EXPECT_EQ(Bits(got.max), Bits(row.max));
            }
        }
    }
}
