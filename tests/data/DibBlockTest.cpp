/*
 * Tests the memory block that DibBlock::Build makes for a client area: a 40-byte bitmap header
 * followed by 24-bit pixels set to zero. Header fields are read back byte by byte at their
 * offsets, so the layout itself is tested. Sizes that the header can't express must give an empty
 * block.
 */
#include "data/DibBlock.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <vector>

namespace {

// Each byte is widened before its shift, since a byte shifted by 24 as an int could reach the sign
// bit.
std::uint32_t Le32(const std::vector<std::uint8_t>& b, std::size_t at)
{
    return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
           std::uint32_t(b[at + 3]) << 24;
}

std::uint16_t Le16(const std::vector<std::uint8_t>& b, std::size_t at)
{
    return std::uint16_t(b[at] | b[at + 1] << 8);
}

} // namespace

TEST(DibBlock, HeaderAndSizes)
{
    struct Row {
        int clientWidth, clientHeight;
        std::uint32_t w, h;
    };
    // Widths round down to a multiple of 4, so that a row of 3-byte pixels fills whole 4-byte
    // units without padding: 403 becomes 400, or 1200 bytes. Negative sides count as 0.
    const Row rows[] = {
        {403, 300, 400, 300}, {400, 300, 400, 300}, {4, 1, 4, 1},  {3, 100, 0, 100},
        {0, 0, 0, 0},         {-8, 5, 0, 5},        {8, -2, 8, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.clientWidth << " x " << row.clientHeight);
        const std::vector<std::uint8_t> block = DibBlock::Build(row.clientWidth, row.clientHeight);
        const std::uint32_t image = row.w * row.h * 3;
        // Must stop the test on a mismatch, because the reads below index into the block.
        ASSERT_EQ(block.size(), 40 + std::size_t(image));
        EXPECT_EQ(Le32(block, 0), 40u);
        EXPECT_EQ(Le32(block, 4), row.w);
        EXPECT_EQ(Le32(block, 8), row.h);
        EXPECT_EQ(Le16(block, 12), 1u);
        EXPECT_EQ(Le16(block, 14), 24u);
        EXPECT_EQ(Le32(block, 16), 0u);
        EXPECT_EQ(Le32(block, 20), image);
        for (std::size_t at = 24; at < 40; at += 4)
            EXPECT_EQ(Le32(block, at), 0u) << at;
    }
}

TEST(DibBlock, PixelsAreZeroFilledAfterTheHeader)
{
    std::vector<std::uint8_t> block = DibBlock::Build(403, 300);
    ASSERT_EQ(block.size(), 40u + 360000u);
    EXPECT_EQ(DibBlock::Pixels(block), block.data() + 40);
    std::size_t nonZero = 0;
    // Counted first, so that a failure is reported once and not for each byte.
    for (std::size_t i = 40; i < block.size(); ++i)
        nonZero += block[i] != 0;
    EXPECT_EQ(nonZero, 0u);
}

TEST(DibBlock, TooLargeForTheHeaderFieldsGivesNothing)
{
    // 40000 x 40000 x 3 bytes does not fit biSizeImage.
    EXPECT_TRUE(DibBlock::Build(40000, 40000).empty());
}

TEST(DibBlock, SidesNearTheIntLimitGiveNothing)
{
    // The byte count of these would overflow even 64 bits if multiplied out.
    const int rows[][2] = {{INT_MAX, INT_MAX}, {INT_MAX, 1}, {4, INT_MAX}, {INT_MAX - 3, INT_MAX / 2}};
    // One long side is enough: INT_MAX rounds down to 2147483644, and three bytes for each pixel
    // make 6442450932, past 32 bits.
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row[0] << " x " << row[1]);
        EXPECT_TRUE(DibBlock::Build(row[0], row[1]).empty());
    }
}

TEST(DibBlock, CaptureWidth)
{
    // -1 must give 0; clearing its low two bits would give -4.
    const int rows[][2] = {{0, 0}, {3, 0}, {4, 4}, {7, 4}, {403, 400}, {-1, 0}};
    for (const auto& row : rows)
        EXPECT_EQ(DibBlock::CaptureWidth(row[0]), row[1]) << row[0];
}
