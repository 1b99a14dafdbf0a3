/*
 * Checks the 40-byte bitmap header in both directions, against bytes spelled out by hand and then
 * as a round trip. The first test builds headers from a picture's sides, depth and colour count,
 * writes them and compares the bytes, then reads the hand-made bytes back. Since Read is fed those
 * and not Write's output, a mistake shared by both cannot cancel out. The second fills the fields
 * with awkward values and needs only that Write and Read agree.
 */
#include "data/BitmapInfoHeader.h"
#include "data/LittleEndianBytes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// Bytes written out by hand, least significant first, independent of the code.
std::vector<std::uint8_t> Le(std::initializer_list<std::pair<std::uint32_t, int>> fields)
{
    std::vector<std::uint8_t> bytes;
    // For example {400, 4} is 0x190 and becomes 90 01 00 00. A size may be at most 4, as a shift
    // by 32 bits is undefined for this type.
    for (const auto& [value, size] : fields)
        for (int i = 0; i < size; ++i)
            bytes.push_back(std::uint8_t(value >> (8 * i)));
    return bytes;
}

} // namespace

// Rows are filled to 4 bytes; the table's length and the sides stand as given.
TEST(BitmapInfoHeader, BottomUpPicturesAsTheirFortyBytes)
{
    struct Row {
        std::int32_t width, height;
        std::uint16_t bits;
        std::uint32_t colours;
        std::uint32_t sizeImage;
    };
    // A row of 400 pixels at 24 bits is 1200 bytes and needs no filling, so 300 rows take 360000.
    // A side of 0 makes the picture's size 0, while the other side and the colour count are kept.
    const Row rows[] = {
        {400, 300, 8, 256, 120000}, // the movie's frame header
        {400, 300, 24, 0, 360000},  // the copied picture
        {5, 3, 8, 256, 8 * 3},      // 5 bytes filled to 8
        {5, 3, 24, 0, 16 * 3},      // 15 bytes filled to 16
        {0, 7, 24, 0, 0},           {4, 0, 8, 256, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.width << " x " << row.height << " x " << row.bits);
        const BITMAPINFOHEADER header =
            BITMAPINFOHEADER::BottomUp(row.width, row.height, row.bits, row.colours);
        LittleEndianBytes out;
        header.Write(out);
        const std::vector<std::uint8_t> expected = Le({{40, 4},
                                                       {std::uint32_t(row.width), 4},
                                                       {std::uint32_t(row.height), 4},
                                                       {1, 2},
                                                       {row.bits, 2},
                                                       {0, 4}, // BI_RGB
                                                       {row.sizeImage, 4},
                                                       {0, 4},
                                                       {0, 4},
                                                       {row.colours, 4},
                                                       {0, 4}});
        EXPECT_EQ(out.Data(), expected);

        const BITMAPINFOHEADER back = BITMAPINFOHEADER::Read(expected.data());
        EXPECT_EQ(back.biWidth, row.width);
        EXPECT_EQ(back.biHeight, row.height);
        EXPECT_EQ(back.biBitCount, row.bits);
        EXPECT_EQ(back.biSizeImage, row.sizeImage);
        EXPECT_EQ(back.biClrUsed, row.colours);
    }
}

// Negative sides (a top-down picture) and high bits survive the trip through the bytes.
TEST(BitmapInfoHeader, ReadGivesBackWhatWriteWrote)
{
    BITMAPINFOHEADER h{};
    h.biSize = 40;
    h.biWidth = -2;
    h.biHeight = -300;
    // The two bytes differ, so swapping them would show.
    h.biPlanes = 0xABCD;
    h.biBitCount = 0x1234;
    h.biCompression = BI_RLE8;
    h.biSizeImage = 0xFEDCBA98u;
    h.biXPelsPerMeter = -1;
    h.biYPelsPerMeter = 2835;
    h.biClrUsed = 0x80000000u;
    h.biClrImportant = 7;
    LittleEndianBytes out;
    h.Write(out);
    // Read gets a bare pointer and no length, so the size has to be right before it is called.
    ASSERT_EQ(out.Size(), BITMAPINFOHEADER::kSize);
    const BITMAPINFOHEADER back = BITMAPINFOHEADER::Read(out.Data().data());
    // Comparing memory covers the fields without naming them. It relies on the struct having no
    // padding, whose bytes could differ between equal headers.
    EXPECT_EQ(std::vector<std::uint8_t>(reinterpret_cast<const std::uint8_t*>(&back),
                                        reinterpret_cast<const std::uint8_t*>(&back) + sizeof back),
              std::vector<std::uint8_t>(reinterpret_cast<const std::uint8_t*>(&h),
                                        reinterpret_cast<const std::uint8_t*>(&h) + sizeof h));
}
