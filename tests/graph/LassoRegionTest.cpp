/*
 * Checks which pixels a lasso outline encloses under the even-odd rule. A LassoRegion is built
 * from the vertices and a range of rows, then asked pixel by pixel through Contains. Small shapes
 * have their answers written out, while the scribble and the giant zigzag are compared with
 * LassoReferenceInside, a separate answer to the same question.
 */
#include "graph/LassoRegion.h"
#include "support/LassoReference.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using Polygon = std::vector<LassoRegion::Vertex>;

const Polygon kSquare = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
// A "U": the notch from x 10 to 20 is open at the bottom (large y).
const Polygon kConcave = {{0, 0}, {30, 0}, {30, 30}, {20, 30}, {20, 10}, {10, 10}, {10, 30}, {0, 30}};
// A figure of eight: two triangles meeting at (10, 10).
const Polygon kBowTie = {{0, 0}, {20, 20}, {20, 0}, {0, 20}};
// The same square walked round twice.
const Polygon kTwice = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}, {10, 0}, {10, 10}, {0, 10}};
// Three vertices but no area: this outline and the next pass any check on the number of vertices,
// yet must enclose nothing.
const Polygon kDiagonalLine = {{0, 0}, {10, 10}, {5, 5}};
const Polygon kFlatLine = {{0, 5}, {10, 5}, {3, 5}};
const Polygon kBig = {{-100, -100}, {100, -100}, {100, 100}, {-100, 100}};
// Coordinates that fit an int while the products of their differences do not: 2,000,000,000
// squared is 4e18, which needs 64 bits.
const Polygon kHuge = {{-1000000000, -1000000000}, {1000000000, -1000000000}, {0, 1000000000}};

TEST(LassoRegion, EvenOddInsideTest)
{
    struct Row {
        std::string name;
        const Polygon* polygon;
        int px, py;
        bool inside;
        // Rows that give no range get these limits, 65,536 rows in all. Only rows are limited; x
        // is not.
        int firstRow = -32768;
        int lastRow = 32767;
    };
    const Polygon none;
    const Polygon one = {{5, 5}};
    const Polygon two = {{0, 0}, {10, 10}};
    // Left and top edges belong to the region, right and bottom edges do not, so shapes that share
    // an edge never both claim a pixel. Row 60 lies within kBig but past a last row of 49, so it
    // counts as outside. For the extreme rows, INT_MAX minus a first row of -32768 would not fit
    // an int.
    const Row rows[] = {
        {"square middle", &kSquare, 5, 5, true},
        {"square left edge", &kSquare, 0, 5, true},
        {"square top edge", &kSquare, 5, 0, true},
        {"square corner", &kSquare, 0, 0, true},
        {"square last inner pixel", &kSquare, 9, 9, true},
        {"square right edge", &kSquare, 10, 5, false},
        {"square bottom edge", &kSquare, 5, 10, false},
        {"square left of it", &kSquare, -1, 5, false},
        {"square above it", &kSquare, 5, -1, false},
        {"concave left arm", &kConcave, 5, 20, true},
        {"concave right arm", &kConcave, 25, 20, true},
        {"concave notch", &kConcave, 15, 20, false},
        {"concave bar over notch", &kConcave, 15, 5, true},
        {"concave notch floor", &kConcave, 15, 10, false},
        {"bow tie left loop", &kBowTie, 2, 10, true},
        {"bow tie right loop", &kBowTie, 18, 10, true},
        {"bow tie top gap", &kBowTie, 10, 2, false},
        {"bow tie bottom gap", &kBowTie, 10, 17, false},
        {"walked twice counts as outside", &kTwice, 5, 5, false},
        {"no vertex", &none, 0, 0, false},
        {"one vertex", &one, 5, 5, false},
        {"two vertices", &two, 5, 5, false},
        {"two vertices off the line", &two, 4, 6, false},
        {"diagonal line on it", &kDiagonalLine, 5, 5, false},
        {"diagonal line beside it", &kDiagonalLine, 4, 5, false},
        {"flat line", &kFlatLine, 5, 5, false},
        {"flat line above", &kFlatLine, 5, 4, false},
        {"rows limited: inside them", &kBig, 5, 5, true, 0, 49},
        {"rows limited: x not limited", &kBig, -90, 10, true, 0, 49},
        {"rows limited: below them", &kBig, 5, 60, false, 0, 49},
        {"rows limited: above them", &kBig, 5, -1, false, 0, 49},
        {"huge vertices", &kHuge, 0, 50, true, 0, 99},
        {"huge vertices far right", &kHuge, 2000000000, 50, false, 0, 99},
        {"extreme row numbers", &kSquare, 5, INT_MIN, false},
        {"extreme row numbers high", &kSquare, 5, INT_MAX, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const LassoRegion region(*row.polygon, row.firstRow, row.lastRow);
        EXPECT_EQ(region.Contains(row.px, row.py), row.inside);
    }
}

TEST(LassoRegion, EnclosesNothingBelowThreeVerticesOrOnALine)
{
    const Polygon two = {{0, 0}, {10, 10}};
    for (const Polygon* p : {&two, &kDiagonalLine, &kFlatLine}) {
        const LassoRegion region(*p);
        // From -2 to 12, so the scan covers every vertex of the three outlines with a margin
        // around them.
        for (int y = -2; y < 13; ++y)
            for (int x = -2; x < 13; ++x)
                EXPECT_FALSE(region.Contains(x, y)) << x << "," << y;
    }
    // IsEmpty is asked only of the two vertices and the flat line. The diagonal line does cross
    // rows, twice at the same x, so it is held only to containing no pixel.
    EXPECT_TRUE(LassoRegion(two).IsEmpty());
    EXPECT_TRUE(LassoRegion(kFlatLine).IsEmpty());
}

TEST(LassoRegion, SquareCoversExactlyItsPixels)
{
    const LassoRegion region(kSquare);
    int count = 0;
    for (int y = -5; y < 15; ++y)
        for (int x = -5; x < 15; ++x)
            count += region.Contains(x, y) ? 1 : 0;
    // Ten columns by ten rows, 0 to 9 each way; counting both far edges would give 121.
    EXPECT_EQ(count, 100);
}

TEST(LassoRegion, AgreesWithTheCrossingWalkOnAScribble)
{
    // A self-crossing scribble of 60 vertices: every pixel around it.
    Polygon scribble;
    // A fixed seed gives the same scribble on every run. The arithmetic is unsigned so that it may
    // wrap, and the shift leaves at most 65,535, so the remainder is never negative and vertices
    // stay within 0 to 119.
    unsigned seed = 12345;
    for (int i = 0; i < 60; ++i) {
        seed = seed * 1103515245u + 12345u;
        const int x = int(seed >> 16) % 120;
        seed = seed * 1103515245u + 12345u;
        scribble.push_back({x, int(seed >> 16) % 120});
    }
    const LassoRegion region(scribble);
    int mismatches = 0;
    for (int y = -3; y < 124; ++y)
        for (int x = -3; x < 124; ++x)
            mismatches += region.Contains(x, y) != LassoReferenceInside(scribble, x, y);
    // One total instead of a check per pixel, which could report up to 127 * 127 = 16,129
    // failures.
    EXPECT_EQ(mismatches, 0);
}

TEST(LassoRegion, OutlineWithBillionsOfCrossingsStaysBounded)
{
    // 65,538 vertices swinging between y = -40000 and +40000 cross each of the
    // 65,536 prepared rows once per edge: more than 2^32 crossings, which once
    // wrapped a 32-bit row table and overran the heap.
    Polygon zigzag;
    // The number of vertices must be even, so that the closing edge also runs from +40000 to
    // -40000. That makes 65,538 * 65,536 = 4,295,098,368 crossings, 131,072 more than 2^32; with
    // 65,537 vertices the closing edge would be flat and the total exactly 2^32.
    for (int i = 0; i < 65538; ++i)
        zigzag.push_back({i, i % 2 == 0 ? -40000 : 40000});
    const LassoRegion region(zigzag);
    ASSERT_FALSE(region.IsEmpty());
    // Takes in the first and last prepared rows, and the columns reach past both ends of the
    // outline, whose x runs from 0 to 65,537.
    for (const int py : {-32768, -20000, -1, 0, 7, 31999, 32767}) {
        for (const int px : {-5, 0, 1, 2, 100, 32768, 65535, 65536, 65600}) {
            SCOPED_TRACE(testing::Message() << px << "," << py);
            EXPECT_EQ(region.Contains(px, py), LassoReferenceInside(zigzag, px, py));
        }
    }
    // Rows beyond the prepared ones are outside, as for a small outline.
    EXPECT_FALSE(region.Contains(100, 32768));
    EXPECT_FALSE(region.Contains(100, -32769));
}

} // namespace
