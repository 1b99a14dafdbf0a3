// DensityCounts: how many points a pixel gets, what colour a count shows, and
// whether a pass can reach the colour cap (the counting itself: PointCounterTest).
#include "graph/DensityCounts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);

TEST(DensityCountsTest, BrightnessRunsOnALogScaleFromNoneToTheTop)
{
    struct Case {
        double count, top, expected;
    } const cases[] = {
        {0, 10000, 0.0},
        {1, 10000, std::log(2.0) / std::log(10001.0)},
        {10, 10000, std::log(11.0) / std::log(10001.0)},
        {10000, 10000, 1.0},
        {20000, 10000, 1.0}, // above the top: full
        {1, 0, 1.0},         // a top below 1 counts as 1
        {-3, 5, 0.0},
        {NAN, 5, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " under " << c.top);
        EXPECT_NEAR(DensityCounts::Brightness(c.count, c.top), c.expected, 1e-12);
    }
    // One point, ten and ten thousand are told apart by far more than a level.
    const double one = DensityCounts::Brightness(1, 10000), ten = DensityCounts::Brightness(10, 10000);
    EXPECT_GT((ten - one) * 255, 40);
    EXPECT_GT((1.0 - ten) * 255, 150);
}

TEST(DensityCountsTest, MapShowsTheMeanColourAtItsCountsBrightnessAndLeavesEmptyPixels)
{
    DensityCounts counts;
    ASSERT_TRUE(counts.Reset(3, 2));
    for (int i = 0; i < 5; ++i)
        counts.Add(0, 0, kRed), counts.Add(0, 0, kBlue); // 10 points, half red, half blue
    counts.Add(2, 1, RGB(200, 100, 50));                 // one point
    EXPECT_EQ(counts.Top(), 10u);

    const std::uint32_t untouched = 0xFF445566u;
    std::vector<std::uint32_t> picture(6, untouched);
    EXPECT_EQ(counts.Map(picture.data(), RGB(10, 20, 30), 10.0, 1.0), 2u);
    // The top shows the full mean colour, (127.5, 0, 127.5) rounded.
    EXPECT_EQ(picture[0], 0xFF000000u | RGB(128, 0, 128));
    // One point under a top of ten, from the background towards its colour.
    const double t = std::log(2.0) / std::log(11.0);
    const COLORREF one = RGB(std::uint8_t(std::lround(10 + 190 * t)), std::uint8_t(std::lround(20 + 80 * t)),
                             std::uint8_t(std::lround(30 + 20 * t)));
    EXPECT_EQ(picture[5], 0xFF000000u | one);
    for (const int empty : {1, 2, 3, 4})
        EXPECT_EQ(picture[std::size_t(empty)], untouched) << empty;

    // Scaled (a part standing for the whole): one point times ten is the top.
    std::fill(picture.begin(), picture.end(), untouched);
    counts.Map(picture.data(), kBlack, 10.0, 10.0);
    EXPECT_EQ(picture[5], 0xFF000000u | RGB(200, 100, 50));
}

TEST(DensityCountsTest, ResetEmptiesTheGridAndRefusesEmptySizes)
{
    DensityCounts counts;
    ASSERT_TRUE(counts.Reset(4, 4));
    counts.Add(3, 3, kRed);
    ASSERT_TRUE(counts.Reset(4, 4));
    EXPECT_EQ(counts.Top(), 0u);
    EXPECT_FALSE(counts.Reset(0, 4));
    EXPECT_TRUE(counts.Empty());
    EXPECT_EQ(counts.Top(), 0u);
}

TEST(DensityCountsTest, ColourSumsStopBeforeTheyOverflowAndTheMeanStays)
{
    DensityCounts counts;
    ASSERT_TRUE(counts.Reset(1, 1));
    // Past the point where 255 a point would wrap a 32-bit sum.
    const std::uint32_t n = DensityCounts::kColourCap + 1000;
    for (std::uint32_t i = 0; i < n; ++i)
        counts.Add(0, 0, RGB(255, 255, 255));
    EXPECT_EQ(counts.Top(), n);
    std::vector<std::uint32_t> picture(1);
    counts.Map(picture.data(), kBlack, n, 1.0);
    EXPECT_EQ(picture[0], 0xFFFFFFFFu);
}

TEST(DensityCountsTest, ReserveTellsWhetherAPassCanReachTheColourCap)
{
    constexpr std::uint32_t kCap = DensityCounts::kColourCap;
    struct Case {
        const char* name;
        std::uint32_t before;  // points already added to pixel (1, 1)
        std::size_t firstPass; // a pass reserved before (its points go nowhere)
        std::size_t points;    // the pass asked about
        bool expected;
    } const cases[] = {
        {"fresh, the cap's worth", 0, 0, kCap, true},
        {"fresh, one more", 0, 0, std::size_t(kCap) + 1, false},
        {"fresh, none", 0, 0, 0, true},
        {"one point, the rest of the cap", 1, 0, kCap - 1, true},
        {"one point, one more", 1, 0, kCap, false},
        // The grid is read again, and the first pass left its cells empty.
        {"after a pass of half the cap", 0, kCap / 2 + 1, kCap / 2 + 1, true},
        {"after a pass, near the cap", kCap - 10, 5, 10, true},
        {"after a pass, past the cap", kCap - 10, 5, 11, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DensityCounts counts;
        ASSERT_TRUE(counts.Reset(3, 3));
        for (std::uint32_t i = 0; i < c.before; ++i)
            counts.Add(1, 1, kRed);
        if (c.firstPass != 0)
            counts.Reserve(c.firstPass);
        EXPECT_EQ(counts.Reserve(c.points), c.expected);
    }
    // Merged counts count: another grid's pixel near the cap.
    DensityCounts near, merged;
    ASSERT_TRUE(near.Reset(2, 2));
    ASSERT_TRUE(merged.Reset(2, 2));
    for (std::uint32_t i = 0; i < kCap - 10; ++i)
        near.Add(0, 1, kBlue);
    merged.Merge(near);
    DensityCounts copy = merged;
    EXPECT_TRUE(merged.Reserve(10));
    EXPECT_FALSE(copy.Reserve(11));
    // Reset forgets the counts.
    ASSERT_TRUE(copy.Reset(2, 2));
    EXPECT_TRUE(copy.Reserve(kCap));
}

} // namespace
