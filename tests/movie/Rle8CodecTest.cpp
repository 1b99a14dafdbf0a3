/*
 * Checks the RLE8 encoder and decoder from three sides: round trips over chosen and pseudo-random
 * pixels, exact bytes for small pictures, and hand-written streams that must be accepted or
 * refused. A mistake shared by both directions would survive a round trip, but not the exact
 * bytes.
 */
#include "movie/Rle8Codec.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Repeat(std::uint8_t v, int n)
{
    return Bytes(std::size_t(n), v);
}

// Gives the same bytes for the same seed on each run, since the C++ standard fixes the mt19937
// sequence.
Bytes Noise(int n, unsigned seed)
{
    std::mt19937 gen(seed);
    Bytes b(static_cast<std::size_t>(n));
    for (auto& v : b)
        v = std::uint8_t(gen());
    return b;
}

Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

struct RoundTripRow {
    const char* name;
    int width;
    int height;
    Bytes pixels;
};

TEST(Rle8Codec, EncodeThenDecodeGivesThePixelsBack)
{
    const RoundTripRow rows[] = {
        {"one pixel", 1, 1, {7}},
        {"run of 2", 2, 1, {3, 3}},
        {"literal of 2", 2, 1, {3, 4}},
        {"literal of 3 (odd, padded)", 3, 1, {1, 2, 3}},
        {"literal of 4", 4, 1, {1, 2, 3, 4}},
        {"run then literal", 8, 1, {9, 9, 9, 9, 1, 2, 3, 4}},
        {"literal with a run of 2 inside", 7, 1, {1, 2, 5, 5, 3, 4, 6}},
        {"all one colour", 16, 4, Repeat(200, 64)},
        {"run longer than 255", 600, 1, Repeat(1, 600)},
        {"literal longer than 255", 700, 1, Noise(700, 1)},
        {"noise 37 x 5 (odd rows)", 37, 5, Noise(185, 2)},
        {"zeros", 8, 2, Repeat(0, 16)},
        {"runs and noise mixed", 300, 2,
         Concat({Repeat(4, 100), Noise(100, 3), Repeat(0, 100), Noise(255, 4), Repeat(8, 45)})},
        {"empty picture", 0, 0, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Guards the table itself: Encode gets a pointer and the dimensions but no length, so too
        // short a pixel list would be read past its end.
        ASSERT_EQ(row.pixels.size(), std::size_t(row.width) * row.height);
        Bytes encoded;
        Rle8Codec::Encode(row.pixels.data(), row.width, row.height, encoded);
        EXPECT_LE(encoded.size(), Rle8Codec::MaxEncodedSize(row.width, row.height));
        EXPECT_EQ(encoded.size() % 2, 0u);
        Bytes decoded;
        ASSERT_TRUE(Rle8Codec::Decode(encoded.data(), encoded.size(), row.width, row.height, decoded));
        EXPECT_EQ(decoded, row.pixels);
    }
}

TEST(Rle8Codec, EncodesTheStandardCodes)
{
    struct Row {
        const char* name;
        int width;
        int height;
        Bytes pixels;
        Bytes expected;
    };
    // A pair is count and colour, so 4, 5 is four pixels of colour 5. A literal is 0, count,
    // pixels, padded to an even length. After a 0, the values 0, 1 and 2 mean end of line, end of
    // bitmap and delta, so a literal needs at least 3 pixels and two single pixels become runs of
    // 1.
    const Row rows[] = {
        {"a run", 4, 1, {5, 5, 5, 5}, {4, 5, 0, 1}},
        {"two single pixels are two runs of 1", 2, 1, {1, 2}, {1, 1, 1, 2, 0, 1}},
        {"odd literal is padded to a word", 3, 1, {1, 2, 3}, {0, 3, 1, 2, 3, 0, 0, 1}},
        {"end of line between rows, end of bitmap last", 2, 2, {6, 6, 7, 7}, {2, 6, 0, 0, 2, 7, 0, 1}},
        {"run of 300 splits at 255", 300, 1, Repeat(2, 300), {255, 2, 45, 2, 0, 1}},
        {"empty picture", 0, 3, {}, {0, 1}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Bytes encoded;
        Rle8Codec::Encode(row.pixels.data(), row.width, row.height, encoded);
        EXPECT_EQ(encoded, row.expected);
    }
}

TEST(Rle8Codec, DecodeRefusesMalformedData)
{
    struct Row {
        const char* name;
        Bytes data;
        bool ok;
    };
    // Each stream is decoded as a 4 x 2 picture. The delta 0, 2, 1, 1 moves one right and one
    // down, and the pixels it skips are no error.
    const Row rows[] = {
        {"well formed 4 x 2", {4, 1, 0, 0, 4, 2, 0, 1}, true},
        {"delta then end", {0, 2, 1, 1, 0, 1}, true},
        {"no end of bitmap", {4, 1, 0, 0, 4, 2}, false},
        {"run past the row end", {5, 1, 0, 1}, false},
        {"literal past the data", {0, 5, 1, 2}, false},
        {"rows past the height", {4, 1, 0, 0, 4, 1, 0, 0, 4, 1, 0, 1}, false},
        {"delta past the picture", {0, 2, 9, 0, 0, 1}, false},
        {"empty data", {}, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Bytes pixels;
        // For the empty row the size is 0 and data() may be null.
        EXPECT_EQ(Rle8Codec::Decode(row.data.data(), row.data.size(), 4, 2, pixels), row.ok);
    }
}

} // namespace
