#include "graph/PointSubset.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

const auto kEvery = [](std::uint32_t) { return true; };

std::vector<std::uint32_t> PartOf(std::size_t wanted, std::size_t total)
{
    std::vector<std::uint32_t> part;
    PointSubset(total).Choose(wanted, kEvery, part);
    return part;
}

} // namespace

TEST(PointSubsetTest, OrderIsABijectionOfTheTable)
{
    // Totals at, just above and just below the network's sizes, where cycle
    // walking does most of the work.
    for (const std::size_t total : {1u, 2u, 3u, 4u, 5u, 17u, 1000u, 4096u, 4097u, 65535u, 1u << 20}) {
        SCOPED_TRACE(total);
        const PointSubset order(total);
        std::vector<std::uint32_t> places(total);
        for (std::uint32_t k = 0; k < total; ++k)
            places[k] = order.At(k);
        std::sort(places.begin(), places.end());
        for (std::uint32_t k = 0; k < total; ++k)
            ASSERT_EQ(places[k], k);
    }
}

TEST(PointSubsetTest, PartHoldsTheWantedPointsInIndexOrder)
{
    struct Row {
        std::size_t wanted, total, expected;
    };
    const Row rows[] = {{1000, 10000, 1000}, {30000, 1000000, 30000}, {250000, 1000000, 250000},
                        {5000, 5001, 5000},  {1, 1000000, 1},         {0, 100, 0},
                        {5, 0, 0},           {100, 100, 100},         {200, 100, 100}};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.wanted << " of " << row.total);
        const std::vector<std::uint32_t> part = PartOf(row.wanted, row.total);
        EXPECT_EQ(part.size(), row.expected);
        EXPECT_TRUE(std::is_sorted(part.begin(), part.end()));
        EXPECT_EQ(std::adjacent_find(part.begin(), part.end()), part.end());
        EXPECT_TRUE(part.empty() || part.back() < row.total);
    }
}

TEST(PointSubsetTest, LargerPartHoldsEverySmallerOne)
{
    const std::size_t total = 200000;
    // Every point, and only the even ones (points outside the ranges are passed over).
    const auto even = [](std::uint32_t i) { return i % 2 == 0; };
    for (const bool onlyEven : {false, true}) {
        SCOPED_TRACE(onlyEven ? "even points" : "every point");
        std::vector<std::uint32_t> small, large;
        const PointSubset order(total);
        if (onlyEven) {
            order.Choose(2000, even, small);
            order.Choose(20000, even, large);
        } else {
            order.Choose(2000, kEvery, small);
            order.Choose(20000, kEvery, large);
        }
        ASSERT_EQ(small.size(), 2000u);
        EXPECT_EQ(large.size(), 20000u);
        EXPECT_TRUE(std::includes(large.begin(), large.end(), small.begin(), small.end()));
    }
}

// A 64 x 64 x 64 grid listed with x fastest: a part of one point in 64 must
// cover every x, y and z plane about evenly, not fall in stripes.
TEST(PointSubsetTest, GridIsThinnedEvenly)
{
    constexpr int kSide = 64;
    const std::size_t total = std::size_t(kSide) * kSide * kSide;
    std::vector<int> perX(kSide), perY(kSide), perZ(kSide);
    for (const std::uint32_t i : PartOf(total / kSide, total)) {
        ++perX[i % kSide];
        ++perY[(i / kSide) % kSide];
        ++perZ[i / (kSide * kSide)];
    }
    for (const std::vector<int>* planes : {&perX, &perY, &perZ})
        for (int p = 0; p < kSide; ++p) {
            SCOPED_TRACE(p);
            EXPECT_GT((*planes)[std::size_t(p)], 64 - 40);
            EXPECT_LT((*planes)[std::size_t(p)], 64 + 40);
        }
}

// The cost of a part is counted, not timed: the places visited and the
// network's steps depend on the part's size, not on the table's.
TEST(PointSubsetTest, CostGrowsWithThePartNotTheTable)
{
    const std::size_t wanted = 5000;
    for (const std::size_t total : {std::size_t(100000), std::size_t(10000000), std::size_t(1) << 31}) {
        SCOPED_TRACE(total);
        std::vector<std::uint32_t> part;
        const PointSubset::Cost cost = PointSubset(total).Choose(wanted, kEvery, part);
        EXPECT_EQ(part.size(), wanted);
        EXPECT_EQ(cost.visited, wanted);
        // Under four steps a place on average; well within eight.
        EXPECT_LE(cost.steps, 8 * wanted);
    }
    // A view that keeps one point in a thousand: the walk stops at four times
    // the part's size, and the part is smaller.
    std::vector<std::uint32_t> part;
    const PointSubset::Cost cost = PointSubset(10000000).Choose(
        wanted, [](std::uint32_t i) { return i % 1000 == 0; }, part);
    EXPECT_EQ(cost.visited, 4 * wanted);
    EXPECT_LT(part.size(), wanted);
}

TEST(PointSubsetTest, SizesFallOnTheLadder)
{
    struct Row {
        std::size_t wanted, minimum, expected;
    };
    const Row rows[] = {
        {0, 1000, 1000},    {999, 1000, 1000},  {1000, 1000, 1000},      {1414, 1000, 1000},
        {1415, 1000, 1414}, {1999, 1000, 1414}, {2000, 1000, 2000},      {2829, 1000, 2828},
        {3999, 1000, 2828}, {4000, 1000, 4000}, {1000000, 1000, 724077}, {5, 0, 4},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.wanted << " from " << row.minimum);
        EXPECT_EQ(PointSubset::Step(row.wanted, row.minimum), row.expected);
    }
}
