/*
 * Checks how ColourReducer turns pictures of three bytes a pixel into table indices of one byte a
 * pixel. Generated pictures go through Build, which makes the table, and then through Map, whose
 * indices are looked up in Palette and compared with the original by PSNR or channel by channel. A
 * table built from one picture is also applied to later ones. The last test runs Build in a child
 * process with little memory and expects the old table to survive.
 */
#include "movie/ColourReducer.h"
#include "data/ColourScale.h"
#include "support/AddressSpace.h"
#include "support/Sanitizer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <random>
#include <string>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Picture = std::vector<std::uint8_t>; // blue, green, red per pixel

void Put(Picture& p, std::size_t i, int r, int g, int b)
{
    p[3 * i] = std::uint8_t(b);
    p[3 * i + 1] = std::uint8_t(g);
    p[3 * i + 2] = std::uint8_t(r);
}

// A black picture with the colour scale's dots on it, their edges blended
// into the background as smoothed points are, a grey box line and a lasso line.
Picture ScatterPicture(int width, int height, int dots, unsigned seed)
{
    Picture p(std::size_t(width) * height * 3, 0);
    std::mt19937 gen(seed);
    for (int x = 0; x < width; ++x) {
        Put(p, std::size_t(height / 4) * width + x, 128, 128, 128);
        Put(p, std::size_t(height / 2) * width + x, 255, 255, 0);
    }
    for (int d = 0; d < dots; ++d) {
        const COLORREF c = ColourScale::Entry(int(gen() % 256));
        // The centre stays one pixel from every edge, so the 3 by 3 dot never leaves the picture.
        // Width and height must be at least 3: at 2 the modulo would divide by zero.
        const int cx = 1 + int(gen() % unsigned(width - 2)), cy = 1 + int(gen() % unsigned(height - 2));
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                // Full colour in the centre, half beside it, a quarter at the corners: 200 becomes
                // 100 and 50. The pixel is overwritten rather than mixed with what is there, also
                // on the two lines.
                const double a = (dx == 0 && dy == 0) ? 1.0 : (dx == 0 || dy == 0) ? 0.5 : 0.25;
                Put(p, std::size_t(cy + dy) * width + cx + dx, int(GetRValue(c) * a), int(GetGValue(c) * a),
                    int(GetBValue(c) * a));
            }
    }
    return p;
}

// Red follows x and green follows y, so a 256 by 256 picture holds 65536 different colours. Both
// sides must be at least 2, or the division is by zero.
Picture Gradient(int width, int height)
{
    Picture p(std::size_t(width) * height * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            Put(p, std::size_t(y) * width + x, x * 255 / (width - 1), y * 255 / (height - 1), (x + y) % 256);
    return p;
}

// Gives exactly that many different colours as long as colours is at most 256 and the picture has
// that many pixels, since blue is k itself. Colour 0 is black.
Picture FewColours(int width, int height, int colours)
{
    Picture p(std::size_t(width) * height * 3);
    for (int i = 0; i < width * height; ++i) {
        const int k = i % colours;
        Put(p, std::size_t(i), (k * 37) % 256, (k * 91) % 256, k);
    }
    return p;
}

double PsnrOf(ColourReducer& reducer, const Picture& p)
{
    const std::size_t n = p.size() / 3;
    std::vector<std::uint8_t> indices(n);
    reducer.Map(p.data(), n, indices.data());
    return ColourReducer::Psnr(p.data(), indices.data(), reducer.Palette().data(), n);
}

TEST(ColourReducer, QualityOfTheTableBuiltFromTheFirstPicture)
{
    struct Row {
        const char* name;
        Picture first; // the table is built from this
        Picture later; // and applied to this
        double minPsnr;
        int pictureColours; // -1: do not check
    };
    // 100 is what Psnr gives for equal pictures, so the rows with that minimum allow no error. The
    // count is of the picture's own colours, not of the table's: the row with 100 colours leaves
    // entries to spare.
    const Row rows[] = {
        {"one colour", FewColours(16, 16, 1), FewColours(16, 16, 1), 100.0, 1},
        {"256 colours are all kept exactly", FewColours(64, 64, 256), FewColours(64, 64, 256), 100.0, 256},
        {"100 colours keep exact colours, leftovers spread", FewColours(40, 40, 100), FewColours(40, 40, 100),
         100.0, 100},
        {"scatter of 2000 blended dots", ScatterPicture(400, 300, 2000, 1), ScatterPicture(400, 300, 2000, 1),
         35.0, 256},
        {"later frame shows the dots elsewhere", ScatterPicture(400, 300, 2000, 1),
         ScatterPicture(400, 300, 2000, 2), 35.0, -1},
        {"smooth gradient (worst case)", Gradient(256, 256), Gradient(256, 256), 30.0, 256},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ColourReducer reducer;
        reducer.Build(row.first.data(), row.first.size() / 3);
        if (row.pictureColours >= 0) {
            EXPECT_EQ(reducer.PictureColours(), row.pictureColours);
        }
        EXPECT_GE(PsnrOf(reducer, row.later), row.minPsnr);
    }
}

TEST(ColourReducer, BackgroundBoxAndLassoColoursSurviveExactly)
{
    // The dots alone can bring up to 768 colours, three strengths of 256, more than one byte of
    // index can tell apart, so the table may have to merge some; the three colours below must not
    // be among them.
    const Picture p = ScatterPicture(200, 100, 3000, 7);
    ColourReducer reducer;
    reducer.Build(p.data(), p.size() / 3);
    struct Row {
        const char* name;
        int r, g, b;
    };
    const Row rows[] = {{"background", 0, 0, 0}, {"box", 128, 128, 128}, {"lasso", 255, 255, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::uint8_t bgr[3] = {std::uint8_t(row.b), std::uint8_t(row.g), std::uint8_t(row.r)};
        std::uint8_t index = 0;
        reducer.Map(bgr, 1, &index);
        const RGBQUAD c = reducer.Palette()[index];
        EXPECT_EQ(c.rgbRed, row.r);
        EXPECT_EQ(c.rgbGreen, row.g);
        EXPECT_EQ(c.rgbBlue, row.b);
    }
}

TEST(ColourReducer, UnseenColoursMapToANearbyEntry)
{
    const Picture first = FewColours(8, 8, 2); // black and (37, 91, 1)
    ColourReducer reducer;
    reducer.Build(first.data(), first.size() / 3);
    struct Row {
        int r, g, b;
    };
    // A table built from two colours leaves its other entries to the spread ones. Channel 128 lies
    // between 102 and 153, 25 from the nearer, and 200 is 4 from 204.
    const Row rows[] = {{255, 255, 255}, {200, 10, 10}, {10, 200, 10}, {10, 10, 200}, {128, 128, 128}};
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.r << "," << row.g << "," << row.b);
        const std::uint8_t bgr[3] = {std::uint8_t(row.b), std::uint8_t(row.g), std::uint8_t(row.r)};
        std::uint8_t index = 0;
        reducer.Map(bgr, 1, &index);
        const RGBQUAD c = reducer.Palette()[index];
        // The spread entries lie 51 apart per channel: never further than about half that away.
        EXPECT_LE(std::abs(c.rgbRed - row.r), 30);
        EXPECT_LE(std::abs(c.rgbGreen - row.g), 30);
        EXPECT_LE(std::abs(c.rgbBlue - row.b), 30);
    }
}

TEST(ColourReducer, PsnrOfKnownErrors)
{
    const RGBQUAD palette[2] = {{0, 0, 0, 0}, {10, 10, 10, 0}};
    struct Row {
        const char* name;
        std::vector<std::uint8_t> bgr;
        std::vector<std::uint8_t> indices;
        double expected;
    };
    // Equal and empty pictures have no error to divide by and get the fixed value 100.
    const Row rows[] = {
        {"equal", {10, 10, 10, 0, 0, 0}, {1, 0}, 100.0},
        {"every channel off by 1", {1, 1, 1}, {0}, 48.1308},                   // 10 log10(255^2 / 1)
        {"half the pixels off by 10", {10, 10, 10, 0, 0, 0}, {0, 0}, 31.1411}, // mse 50
        {"no pixels", {}, {}, 100.0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_NEAR(ColourReducer::Psnr(row.bgr.data(), row.indices.data(), palette, row.indices.size()),
                    row.expected, 1e-3);
    }
}

} // namespace

namespace {

} // namespace

// The table's work grows with the picture (4 bytes a pixel and more): without
// memory for it Build says so and keeps the table it had, and mapping goes on
// with that table. Run in a child whose address space is capped a little above
// what it already holds.
TEST(ColourReducer, BuildWithoutMemoryKeepsTheTableAndSaysSo)
{
    // Address sanitizer reserves a huge address range, which can't live with a cap on it.
    SKIP_UNDER_ADDRESS_SANITIZER();
    const int width = 4096, height = 4096;
    const Picture large = Gradient(width, height);
    const Picture small = FewColours(8, 8, 5);
    ColourReducer reducer;
    ASSERT_TRUE(reducer.Build(small.data(), 64));
    const auto table = reducer.Palette();
    std::vector<std::uint8_t> expected(64);
    reducer.Map(small.data(), 64, expected.data());

    // The limit falls on the child alone; the parent reads the outcome from the exit code: 10 and
    // 11 for the limit calls, 12 for a Build that succeeded, 13 for a changed table, 14 for
    // changed mapping and 15 for an exception. _exit leaves without running exit handlers or
    // flushing output buffers copied from the parent.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        rlimit limit{};
        if (::getrlimit(RLIMIT_AS, &limit) != 0)
            ::_exit(10);
        // The large picture has 16777216 pixels; at 4 bytes each the work needs 64 MiB, four times
        // the 16 MiB the child may still take.
        limit.rlim_cur = rlim_t(AddressSpaceBytes() + (std::uint64_t(16) << 20));
        if (::setrlimit(RLIMIT_AS, &limit) != 0)
            ::_exit(11);
        // An exception must not reach the test framework of the child.
        try {
            if (reducer.Build(large.data(), std::size_t(width) * height))
                ::_exit(12);
            if (std::memcmp(reducer.Palette().data(), table.data(), sizeof table) != 0)
                ::_exit(13);
            std::vector<std::uint8_t> indices(64);
            reducer.Map(small.data(), 64, indices.data());
            ::_exit(indices == expected ? 0 : 14);
        } catch (...) {
            ::_exit(15);
        }
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
