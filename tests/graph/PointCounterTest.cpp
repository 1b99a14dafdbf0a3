// PointCounter: counting covers the pixels drawing does, at every depth, on
// any number of threads, up to the colour cap and across the grid's edges.
#include "graph/PointCounter.h"

#include "graph/DensityCounts.h"
#include "graph/PointRasteriser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace {

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

// Points given in clip space (the view's matrix is the identity), -1 .. 1
// across a 40 x 30 picture.
struct Scene {
    std::vector<float> x, y, z;
    std::vector<COLORREF> colours;
    void Add(double px, double py, double pz, COLORREF colour)
    {
        x.push_back(float(px)), y.push_back(float(py)), z.push_back(float(pz));
        colours.push_back(colour);
    }
    PointRasteriser::Points Points(std::size_t count) const
    {
        PointRasteriser::Points points;
        points.x = x.data(), points.y = y.data(), points.z = z.data();
        points.colours = colours.data();
        points.count = count;
        return points;
    }
    PointRasteriser::Points Points() const { return Points(colours.size()); }
};

constexpr int kWidth = 40, kHeight = 30;

PointRasteriser::View FrontView()
{
    PointRasteriser::View view;
    view.viewport[2] = kWidth, view.viewport[3] = kHeight;
    return view;
}

TEST(PointCounterTest, CountingAddsEveryPointAtEveryDepth)
{
    Scene scene;
    // Ten points on one spot, nearest first and farthest first: a depth test
    // would keep one; counting keeps all.
    for (int i = 0; i < 10; ++i)
        scene.Add(0.0, 0.0, i % 2 ? -0.5 + i * 0.1 : 0.5 - i * 0.1, i % 2 ? kRed : kBlue);
    std::vector<DensityCounts> grids(1);
    DensityCounts& counts = grids[0];
    ASSERT_TRUE(counts.Reset(kWidth, kHeight));
    const PointRasteriser rasteriser(FrontView(), 1.0f, false);
    const PointCounter counter(rasteriser);
    counter.Count(grids, 0, 0, scene.Points(), 1);
    EXPECT_EQ(counts.Top(), 10u);
    const DensityCounts::Cell& cell = counts.At(kWidth / 2, kHeight / 2);
    EXPECT_EQ(cell.count, 10u);
    EXPECT_EQ(cell.red, 5u * 255u);
    EXPECT_EQ(cell.blue, 5u * 255u);
    // Counts add up over runs until the grid is reset.
    counter.Count(grids, 0, 0, scene.Points(3), 1);
    EXPECT_EQ(counts.At(kWidth / 2, kHeight / 2).count, 13u);
}

TEST(PointCounterTest, CountingCoversExactlyThePixelsDrawingDoesOnAnyNumberOfThreads)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<double> at(-1.1, 1.1); // some past the edges
    Scene scene;
    for (int i = 0; i < 20000; ++i)
        scene.Add(at(random), at(random), at(random) * 0.9, RGB(std::uint8_t(i), 0, 0));
    for (const bool smooth : {true, false})
        for (const float size : {1.0f, 2.0f, 5.0f, 9.0f}) {
            SCOPED_TRACE(testing::Message() << "size " << size << (smooth ? " smooth" : " square"));
            const PointRasteriser rasteriser(FrontView(), size, smooth);
            const PointCounter counter(rasteriser);
            // What drawing changes, one point at a time, against what counting counts.
            std::vector<int> drawn(kWidth * kHeight, 0);
            std::vector<std::uint32_t> reds(drawn.size(), 0);
            std::vector<std::uint32_t> colour(drawn.size()), depth(drawn.size());
            for (std::size_t i = 0; i < scene.colours.size(); ++i) {
                std::fill(colour.begin(), colour.end(), 0u);
                std::fill(depth.begin(), depth.end(), 0xFFFFFFFFu);
                PointRasteriser::Picture picture{colour.data(), depth.data(), 0, 0, kWidth, kHeight};
                PointRasteriser::Points one = scene.Points();
                one.first = i, one.count = 1;
                rasteriser.Draw(picture, one, 1);
                for (std::size_t p = 0; p < drawn.size(); ++p)
                    if (colour[p] != 0u)
                        ++drawn[p], reds[p] += GetRValue(scene.colours[i]);
            }
            for (const int threads : {1, 2}) {
                std::vector<DensityCounts> grids(2);
                DensityCounts& counts = grids[0];
                ASSERT_TRUE(counts.Reset(kWidth, kHeight));
                counter.Count(grids, 0, 0, scene.Points(), threads);
                for (int y = 0; y < kHeight; ++y)
                    for (int x = 0; x < kWidth; ++x) {
                        ASSERT_EQ(counts.At(x, y).count, std::uint32_t(drawn[std::size_t(y * kWidth + x)]))
                            << x << "," << y << " threads " << threads;
                        ASSERT_EQ(counts.At(x, y).red, reds[std::size_t(y * kWidth + x)]) << x << "," << y;
                    }
            }
        }
}

TEST(PointCounterTest, CountingAPixelAtTheColourCapTakesNoMoreColourButCountsOn)
{
    // A 16 x 16 view; pixel (8, 8) holds all but two points of the cap
    // before five points are counted over it, so only the first two of them
    // add their colour there, while the pixels beside it (the same rows, the
    // same group of cells) take all five.
    constexpr int kSide = 16, kTarget = 8;
    constexpr std::uint32_t kBefore = DensityCounts::kColourCap - 2;
    PointRasteriser::View view;
    view.viewport[2] = kSide, view.viewport[3] = kSide;
    const COLORREF before = RGB(1, 2, 3), counted = RGB(10, 20, 30);
    struct Case {
        bool smooth;
        float size;
        double x, y; // the points' pixel position
    } const cases[] = {
        {true, 1.0f, 8.5, 8.5},  {true, 3.0f, 8.5, 8.5},  {true, 5.0f, 8.5, 8.5},
        {true, 9.0f, 8.5, 8.5},  {true, 8.0f, 8.0, 8.0},  {true, 29.0f, 8.5, 8.5}, // past the grid's edges
        {false, 1.0f, 8.5, 8.5}, {false, 4.0f, 8.0, 8.0}, {false, 20.0f, 8.5, 8.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "size " << c.size << (c.smooth ? " smooth" : " square"));
        Scene scene;
        for (int i = 0; i < 5; ++i)
            scene.Add(c.x / kSide * 2.0 - 1.0, c.y / kSide * 2.0 - 1.0, 0.0, counted);
        const PointRasteriser rasteriser(view, c.size, c.smooth);
        const PointCounter counter(rasteriser);
        std::vector<DensityCounts> fresh(1), filled(1);
        ASSERT_TRUE(fresh[0].Reset(kSide, kSide));
        ASSERT_TRUE(filled[0].Reset(kSide, kSide));
        for (std::uint32_t i = 0; i < kBefore; ++i)
            filled[0].Add(kTarget, kTarget, before);
        counter.Count(fresh, 0, 0, scene.Points(), 1);
        counter.Count(filled, 0, 0, scene.Points(), 1);
        ASSERT_EQ(fresh[0].At(kTarget, kTarget).count, 5u);
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                const DensityCounts::Cell& got = filled[0].At(x, y);
                const DensityCounts::Cell& alone = fresh[0].At(x, y);
                if (x != kTarget || y != kTarget) {
                    ASSERT_EQ(got.count, alone.count) << x << "," << y;
                    ASSERT_EQ(got.red, alone.red) << x << "," << y;
                    ASSERT_EQ(got.blue, alone.blue) << x << "," << y;
                    continue;
                }
                EXPECT_EQ(got.count, kBefore + 5u);
                EXPECT_EQ(got.red, kBefore * 1u + 2u * 10u);
                EXPECT_EQ(got.green, kBefore * 2u + 2u * 20u);
                EXPECT_EQ(got.blue, kBefore * 3u + 2u * 30u);
            }
    }
}

// A pass is counted in runs of a few million points, each run asking the
// grid whether it can reach the colour cap: every point counts once, and
// the colours stop at the cap where a later run crosses it, though an
// earlier run of the same pass took the unchecked add.
TEST(PointCounterTest, RunsOfALongPassCountEveryPointAndStopTheirColoursAtTheCap)
{
    constexpr std::size_t kPoints = 5000000; // more than one run
    constexpr std::uint32_t kBefore = DensityCounts::kColourCap - 4500000;
    const COLORREF before = RGB(1, 2, 3), counted = RGB(10, 20, 30);
    Scene scene;
    scene.x.assign(kPoints, 0.0f), scene.y.assign(kPoints, 0.0f), scene.z.assign(kPoints, 0.0f);
    scene.colours.assign(kPoints, counted);
    const PointRasteriser rasteriser(FrontView(), 1.0f, false);
    const PointCounter counter(rasteriser);
    std::vector<DensityCounts> fresh(1), filled(1);
    ASSERT_TRUE(fresh[0].Reset(kWidth, kHeight));
    ASSERT_TRUE(filled[0].Reset(kWidth, kHeight));
    for (std::uint32_t i = 0; i < kBefore; ++i)
        filled[0].Add(kWidth / 2, kHeight / 2, before);
    counter.Count(filled, 0, 0, scene.Points(), 1);
    // Point i on pixel i mod the picture's pixels, row by row: a run read
    // twice or passed over moves the counts (a run is no whole number of
    // pictures).
    std::vector<std::size_t> expected(std::size_t(kWidth) * kHeight, 0);
    for (std::size_t i = 0; i < kPoints; ++i) {
        const std::size_t pixel = i % expected.size();
        scene.x[i] = float(2.0 * (double(pixel % kWidth) + 0.5) / kWidth - 1.0);
        scene.y[i] = float(2.0 * (double(pixel / kWidth) + 0.5) / kHeight - 1.0);
        ++expected[pixel];
    }
    counter.Count(fresh, 0, 0, scene.Points(), 1);
    for (std::size_t pixel = 0; pixel < expected.size(); ++pixel) {
        const DensityCounts::Cell& cell = fresh[0].At(int(pixel % kWidth), int(pixel / kWidth));
        ASSERT_EQ(cell.count, expected[pixel]) << pixel;
        ASSERT_EQ(cell.red, expected[pixel] * 10u) << pixel;
    }
    const DensityCounts::Cell& got = filled[0].At(kWidth / 2, kHeight / 2);
    const std::uint32_t taken = DensityCounts::kColourCap - kBefore;
    EXPECT_EQ(got.count, kBefore + kPoints);
    EXPECT_EQ(got.red, kBefore * 1u + taken * 10u);
    EXPECT_EQ(got.green, kBefore * 2u + taken * 20u);
    EXPECT_EQ(got.blue, kBefore * 3u + taken * 30u);
}

// Smooth and square points of every size the counting pass has a fixed box
// for (and beyond), counted into a grid whose edges cut their boxes at every
// offset, against a pixel-by-pixel reference: a smooth point counts on every
// pixel whose centre lies strictly within the radius, a square one of side s
// on the centres in (p - s/2, p + s/2] on both axes. Positions are steps of
// 1/32 pixel, so the reference's arithmetic is exact. A grid with a pixel
// near the colour cap takes the pass that compares every cell with it.
TEST(PointCounterTest, CountingMatchesAPixelByPixelReferenceAtEveryEdge)
{
    constexpr int kViewport = 32, kLeft = 5, kBottom = 7, kGridWidth = 21, kGridHeight = 13;
    constexpr int kNearX = 10, kNearY = 6;
    constexpr std::uint32_t kNear = DensityCounts::kColourCap - 2;
    const COLORREF nearColour = RGB(3, 5, 7);
    PointRasteriser::View view;
    view.viewport[2] = view.viewport[3] = kViewport;
    std::mt19937 random(33);
    std::uniform_int_distribution<int> step(-512, 512), rgb(0, 0xFFFFFF);
    const std::size_t n = 9000; // enough for three threads' parts
    std::vector<float> x(n), y(n), z(n, 0.0f);
    std::vector<COLORREF> colours(n);
    for (std::size_t i = 0; i < n; ++i) {
        // ndc steps of 1/512: window steps of 1/32 pixel over the whole viewport.
        x[i] = float(step(random)) / 512.0f, y[i] = float(step(random)) / 512.0f;
        colours[i] = COLORREF(rgb(random));
    }
    const PointRasteriser::Points points{x.data(), y.data(), z.data(), colours.data(), nullptr, 0, n};
    DensityCounts nearGrid;
    ASSERT_TRUE(nearGrid.Reset(kGridWidth, kGridHeight));
    for (std::uint32_t i = 0; i < kNear; ++i)
        nearGrid.Add(kNearX, kNearY, nearColour);
    struct Row {
        bool smooth;
        float size;
        int threads;
        bool nearCap; // one thread only: the parts' grids would share the cap out
    } const rows[] = {
        {true, 1.0f, 1, false},   {true, 2.5f, 1, false},  {true, 3.0f, 1, false},  {true, 3.0f, 3, false},
        {true, 4.0f, 1, false},   {true, 5.0f, 2, false},  {true, 6.0f, 1, false},  {true, 7.0f, 1, false},
        {true, 8.0f, 1, false},   {true, 9.0f, 1, false},  {true, 9.0f, 3, false},  {true, 11.0f, 1, false},
        {true, 1.0f, 1, true},    {true, 3.0f, 1, true},   {true, 4.0f, 1, true},   {true, 6.0f, 1, true},
        {true, 7.0f, 1, true},    {true, 9.0f, 1, true},   {false, 1.0f, 1, false}, {false, 2.0f, 1, false},
        {false, 3.0f, 1, false},  {false, 3.5f, 2, false}, {false, 4.0f, 1, false}, {false, 5.0f, 1, false},
        {false, 6.0f, 1, false},  {false, 7.0f, 3, false}, {false, 8.0f, 1, false}, {false, 9.0f, 1, false},
        {false, 10.0f, 1, false}, {false, 1.0f, 1, true},  {false, 2.0f, 1, true},  {false, 5.0f, 1, true},
        {false, 8.0f, 1, true},   {false, 9.0f, 1, true},
    };
    const std::size_t cells = std::size_t(kGridWidth) * kGridHeight;
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message()
                     << "size " << row.size << (row.smooth ? " smooth" : " square") << ", threads "
                     << row.threads << (row.nearCap ? ", near the cap" : ""));
        // The reference, one point after the other with the cap's rule.
        std::vector<DensityCounts::Cell> expected(cells);
        if (row.nearCap) {
            DensityCounts::Cell& cell = expected[std::size_t(kNearY) * kGridWidth + kNearX];
            cell.count = kNear;
            cell.red = kNear * GetRValue(nearColour), cell.green = kNear * GetGValue(nearColour);
            cell.blue = kNear * GetBValue(nearColour);
        }
        const float r = std::max(row.size, 2.0f) * 0.5f;
        const double h = std::max(1, int(row.size)) * 0.5;
        for (std::size_t i = 0; i < n; ++i) {
            const double wx = kViewport / 2 + double(x[i]) * (kViewport / 2) - kLeft;
            const double wy = kViewport / 2 + double(y[i]) * (kViewport / 2) - kBottom;
            for (int py = 0; py < kGridHeight; ++py)
                for (int px = 0; px < kGridWidth; ++px) {
                    bool inside = false;
                    if (row.smooth) {
                        const float dx = float(px) + 0.5f - float(wx), dy = float(py) + 0.5f - float(wy);
                        inside = dx * dx + dy * dy < r * r;
                    } else {
                        inside = px + 0.5 > wx - h && px + 0.5 <= wx + h && py + 0.5 > wy - h &&
                                 py + 0.5 <= wy + h;
                    }
                    if (!inside)
                        continue;
                    DensityCounts::Cell& cell = expected[std::size_t(py) * kGridWidth + std::size_t(px)];
                    if (cell.count < DensityCounts::kColourCap) {
                        cell.red += GetRValue(colours[i]), cell.green += GetGValue(colours[i]);
                        cell.blue += GetBValue(colours[i]);
                    }
                    ++cell.count;
                }
        }
        std::vector<DensityCounts> grids(std::size_t(row.threads));
        if (row.nearCap)
            grids[0] = nearGrid;
        else
            ASSERT_TRUE(grids[0].Reset(kGridWidth, kGridHeight));
        const PointRasteriser::Rect touched = PointCounter(PointRasteriser(view, row.size, row.smooth))
                                                  .Count(grids, kLeft, kBottom, points, row.threads);
        int wrong = 0;
        for (int py = 0; py < kGridHeight; ++py)
            for (int px = 0; px < kGridWidth; ++px) {
                const DensityCounts::Cell& want = expected[std::size_t(py) * kGridWidth + std::size_t(px)];
                const DensityCounts::Cell& got = grids[0].At(px, py);
                if (got.count != want.count || got.red != want.red || got.green != want.green ||
                    got.blue != want.blue)
                    ADD_FAILURE() << "pixel " << px << ", " << py << ": " << got.count << " points, not "
                                  << want.count,
                        ++wrong;
                const bool counted = want.count != (row.nearCap && px == kNearX && py == kNearY ? kNear : 0u);
                if (counted &&
                    !(touched.left <= px && px < touched.right && touched.bottom <= py && py < touched.top))
                    ADD_FAILURE() << "pixel " << px << ", " << py << " outside the changed part", ++wrong;
            }
        EXPECT_EQ(wrong, 0);
        if (row.nearCap) { // the pixel near the cap was reached, and passed it
            EXPECT_GT(grids[0].At(kNearX, kNearY).count, DensityCounts::kColourCap);
        }
    }
}

} // namespace
