#include "graph/PointSubset.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

TEST(PointSubsetTest, RanksOfDistinctIndicesDiffer)
{
    std::vector<std::uint32_t> ranks(1 << 20);
    for (std::uint32_t i = 0; i < ranks.size(); ++i)
        ranks[i] = PointSubset::Rank(i);
    std::sort(ranks.begin(), ranks.end());
    EXPECT_EQ(std::adjacent_find(ranks.begin(), ranks.end()), ranks.end());
}

TEST(PointSubsetTest, PartHoldsAboutTheWantedPoints)
{
    struct Row {
        std::size_t wanted, total;
    };
    const Row rows[] = {{1000, 10000}, {30000, 1000000}, {250000, 1000000}, {5000, 5001}, {1, 1000000}};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.wanted << " of " << row.total);
        const std::uint32_t limit = PointSubset::Limit(row.wanted, row.total);
        std::size_t count = 0;
        for (std::uint32_t i = 0; i < row.total; ++i)
            count += PointSubset::Contains(i, limit) ? 1 : 0;
        // Binomial spread: well within five standard deviations plus one.
        const double spread = 5.0 * std::sqrt(double(row.wanted)) + 1.0;
        EXPECT_NEAR(double(count), double(row.wanted), spread);
    }
}

TEST(PointSubsetTest, EdgesOfTheLimit)
{
    EXPECT_EQ(PointSubset::Limit(0, 100), 0u);
    EXPECT_EQ(PointSubset::Limit(5, 0), 0u);
    EXPECT_EQ(PointSubset::Limit(100, 100), UINT32_MAX);
    EXPECT_EQ(PointSubset::Limit(200, 100), UINT32_MAX);
    EXPECT_LT(PointSubset::Limit(99, 100), PointSubset::Limit(100, 100));
}

TEST(PointSubsetTest, LargerPartHoldsEverySmallerOne)
{
    const std::size_t total = 200000;
    const std::uint32_t small = PointSubset::Limit(2000, total);
    const std::uint32_t large = PointSubset::Limit(20000, total);
    std::size_t inSmall = 0;
    for (std::uint32_t i = 0; i < total; ++i)
        if (PointSubset::Contains(i, small)) {
            ++inSmall;
            EXPECT_TRUE(PointSubset::Contains(i, large)) << i;
        }
    EXPECT_GT(inSmall, 0u);
}

// A 64 x 64 x 64 grid listed with x fastest: a part of one point in 64 must
// cover every x, y and z plane about evenly, not fall in stripes.
TEST(PointSubsetTest, GridIsThinnedEvenly)
{
    constexpr int kSide = 64;
    const std::size_t total = std::size_t(kSide) * kSide * kSide;
    const std::uint32_t limit = PointSubset::Limit(total / kSide, total);
    std::vector<int> perX(kSide), perY(kSide), perZ(kSide);
    for (std::uint32_t i = 0; i < total; ++i)
        if (PointSubset::Contains(i, limit)) {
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
