// PointRasteriser: where points land, what covers what, and what is never drawn.
#include "graph/PointRasteriser.h"

#include "graph/DensityCounts.h"
#include "graph/PointCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <new>
#include <random>
#include <system_error>
#include <thread>
#include <vector>

namespace {

constexpr int kWidth = 20;
constexpr int kHeight = 20;   // with kW, every pixel centre has an exact position
constexpr float kW = 1000.0f; // positions are steps of 1 / kW in -1 .. 1
constexpr std::uint32_t kBackground = 0xFF302010u;
constexpr std::uint32_t kFar = 0xFFFFFFFFu; // the cleared depth
// Cells before and after the picture that no point may touch.
constexpr std::size_t kGuard = 64;
constexpr std::uint32_t kCanary = 0xDEADBEEFu;

struct Point {
    float x, y, z;
    COLORREF colour;
};

// The normalised position of the centre of pixel (px, py).
float At(int p, int size)
{
    return float(2.0 * (p + 0.5) / size - 1.0);
}

// A matrix that gives every point this clip-space w.
PointRasteriser::View WithW(double w)
{
    PointRasteriser::View view;
    view.matrix[15] = w;
    return view;
}

class PointRasteriserTest : public testing::Test {
protected:
    void SetUp() override { Reset(); }

    // A cleared picture between its guards.
    void Reset()
    {
        m_colour.assign(kWidth * kHeight + 2 * kGuard, kCanary);
        m_depth.assign(m_colour.size(), kCanary);
        for (std::size_t i = kGuard; i < kGuard + kWidth * kHeight; ++i)
            m_colour[i] = kBackground, m_depth[i] = kFar;
    }

    // The points as columns, drawn in view (its viewport set here).
    void Draw(const std::vector<Point>& points, float size, bool smooth, int threads = 1,
              const WorkerThreads::StartFunction& startThread = {},
              PointRasteriser::View view = PointRasteriser::View(),
              const std::vector<std::uint32_t>* indices = nullptr)
    {
        view.viewport[2] = kWidth, view.viewport[3] = kHeight;
        m_x.clear(), m_y.clear(), m_z.clear(), m_colours.clear();
        for (const Point& p : points) {
            m_x.push_back(p.x), m_y.push_back(p.y), m_z.push_back(p.z);
            m_colours.push_back(p.colour);
        }
        PointRasteriser::Points columns{m_x.data(), m_y.data(), m_z.data(),   m_colours.data(),
                                        nullptr,    0,          points.size()};
        if (indices != nullptr)
            columns.indices = indices->data(), columns.count = indices->size();
        m_touched = PointRasteriser(view, size, smooth).Draw(Picture(), columns, threads, startThread);
    }

    PointRasteriser::Picture Picture()
    {
        PointRasteriser::Picture picture;
        picture.colour = m_colour.data() + kGuard;
        picture.depth = m_depth.data() + kGuard;
        picture.width = kWidth, picture.height = kHeight;
        return picture;
    }

    std::uint32_t Colour(int x, int y) const { return m_colour[kGuard + std::size_t(y * kWidth + x)]; }
    std::uint32_t Depth(int x, int y) const { return m_depth[kGuard + std::size_t(y * kWidth + x)]; }
    int Changed() const
    {
        int n = 0;
        for (std::size_t i = kGuard; i < kGuard + kWidth * kHeight; ++i)
            n += m_colour[i] != kBackground || m_depth[i] != kFar;
        return n;
    }
    bool GuardsIntact() const
    {
        for (std::size_t i = 0; i < kGuard; ++i)
            if (m_colour[i] != kCanary || m_depth[i] != kCanary ||
                m_colour[m_colour.size() - 1 - i] != kCanary || m_depth[m_depth.size() - 1 - i] != kCanary)
                return false;
        return true;
    }

    // True when every changed pixel lies within the rectangle Draw returned.
    bool ChangesWithinTouched() const
    {
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                if ((Colour(x, y) != kBackground || Depth(x, y) != kFar) &&
                    (x < m_touched.left || x >= m_touched.right || y < m_touched.bottom ||
                     y >= m_touched.top))
                    return false;
        return true;
    }

    std::vector<std::uint32_t> m_colour;
    std::vector<std::uint32_t> m_depth;
    PointRasteriser::Rect m_touched;
    std::vector<float> m_x, m_y, m_z;
    std::vector<COLORREF> m_colours;
};

TEST_F(PointRasteriserTest, DrawsOnlyWhatLiesInTheViewVolume)
{
    const float cx = At(10, kWidth), cy = At(8, kHeight);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const PointRasteriser::View plain;
    // In range: the centres of pixels 2 .. 17 on x and y, -1 .. 1 on z, the ends included.
    const float lowEnd = At(2, kWidth), highEnd = At(17, kWidth);
    PointRasteriser::View ranged;
    ranged.low[0] = ranged.low[1] = lowEnd, ranged.high[0] = ranged.high[1] = highEnd;
    ranged.low[2] = -1.0f, ranged.high[2] = 1.0f;
    struct Row {
        const char* name;
        Point point;
        PointRasteriser::View view;
        int changed; // pixels drawn by a smooth point of size 3
    } rows[] = {
        {"inside", {cx, cy, 0, 0xFFu}, plain, 9},
        {"in front of the near plane", {cx, cy, -1.0f - 1 / kW, 0xFFu}, plain, 0},
        {"behind the far plane", {cx, cy, 1.0f + 1 / kW, 0xFFu}, plain, 0},
        {"w of zero", {0, 0, 0, 0xFFu}, WithW(0.0), 0},
        {"negative w", {-cx, -cy, 0, 0xFFu}, WithW(-1.0), 0},
        {"far to the left", {-2.0f, cy, 0, 0xFFu}, plain, 0},
        // A point is clipped by its centre alone, as OpenGL clips it.
        {"centre just beyond the left edge", {-1.0f - 1.0f / kWidth, cy, 0, 0xFFu}, plain, 0},
        {"centre just beyond the top edge", {cx, 1.0f + 1.0f / kHeight, 0, 0xFFu}, plain, 0},
        // Reaching out of the picture: only the pixels inside are drawn.
        {"centre in the first column", {At(0, kWidth), cy, 0, 0xFFu}, plain, 6},
        {"centre in the top corner", {At(kWidth - 1, kWidth), At(kHeight - 1, kHeight), 0, 0xFFu}, plain, 4},
        // The in-range test on the values themselves, one column at a time;
        // NaN in any column is never in range, whatever the others hold.
        {"in range", {cx, cy, 0, 0xFFu}, ranged, 9},
        {"on the low end of x", {lowEnd, cy, 0, 0xFFu}, ranged, 9},
        {"on the high end of y", {cx, highEnd, 0, 0xFFu}, ranged, 9},
        {"just beyond the range in x", {std::nextafter(highEnd, 1.0f), cy, 0, 0xFFu}, ranged, 0},
        {"just beyond the range in y", {cx, std::nextafter(lowEnd, -1.0f), 0, 0xFFu}, ranged, 0},
        {"beyond the range in z only", {cx, cy, std::nextafter(1.0f, 2.0f), 0xFFu}, ranged, 0},
        {"in view but out of range", {At(18, kWidth), cy, 0, 0xFFu}, ranged, 0},
        {"NaN in x", {nan, cy, 0, 0xFFu}, ranged, 0},
        {"NaN in y", {cx, nan, 0, 0xFFu}, ranged, 0},
        {"NaN in z", {cx, cy, nan, 0xFFu}, ranged, 0},
        {"NaN in z with no bounds", {cx, cy, nan, 0xFFu}, plain, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Reset();
        Draw({row.point}, 3.0f, true, 1, {}, row.view);
        EXPECT_EQ(Changed(), row.changed);
        EXPECT_EQ(m_touched.Empty(), row.changed == 0);
        EXPECT_TRUE(ChangesWithinTouched());
        EXPECT_TRUE(GuardsIntact());
    }
}

TEST_F(PointRasteriserTest, SmoothPointIsAFullDisc)
{
    struct Row {
        float size;
        int changed; // pixel centres strictly within the radius
        int outside; // the first pixel to the right that is left alone
    } rows[] = {{1.0f, 1, 1}, {2.0f, 1, 1}, {3.0f, 9, 2}, {5.0f, 21, 3}, {9.0f, 69, 5}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.size);
        Reset();
        Draw({{At(10, kWidth), At(8, kHeight), 0, RGB(10, 20, 30)}}, row.size, true);
        EXPECT_EQ(Changed(), row.changed);
        EXPECT_EQ(Colour(10, 8), 0xFF1E140Au);
        EXPECT_EQ(Colour(10 + row.outside - 1, 8), 0xFF1E140Au);
        EXPECT_EQ(Colour(10 + row.outside, 8), kBackground);
        // The middle of the depth range in 24 bits, widened to 32 as glReadPixels does.
        EXPECT_EQ(Depth(10, 8), 0x80000080u);
    }
}

TEST_F(PointRasteriserTest, PixelCentresOnTheRadiusAreLeftOut)
{
    // Centres on a pixel's centre, on its lower edge and on its corner: for
    // some sizes pixel centres then lie exactly on the radius, and are not
    // drawn. The point sits far enough left that every box from 5 pixels on
    // is drawn in whole rows of 8 or 16 pixels where the processor has them.
    struct Row {
        float size;
        float dx, dy; // pixels from the centre of pixel (5, 8)
        int changed;  // pixel centres strictly within the radius
    } rows[] = {{3.0f, 0, 0, 9},      {3.0f, 0, -0.5f, 6},  {3.0f, -0.5f, -0.5f, 4},
                {5.0f, 0, 0, 21},     {5.0f, 0, -0.5f, 16}, {5.0f, -0.5f, -0.5f, 16},
                {6.0f, 0, 0, 25},     {6.0f, 0, -0.5f, 26}, {6.0f, -0.5f, -0.5f, 32},
                {7.0f, 0, -0.5f, 38}, {8.0f, 0, 0, 45},     {8.0f, -0.5f, -0.5f, 52},
                {9.0f, 0, 0, 69},     {9.0f, 0, -0.5f, 60}, {9.0f, -0.5f, -0.5f, 60}};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "size " << row.size << " at " << row.dx << ", " << row.dy);
        Reset();
        const float x = At(5, kWidth) + row.dx * 2.0f / kWidth, y = At(8, kHeight) + row.dy * 2.0f / kHeight;
        Draw({{x, y, 0, RGB(10, 20, 30)}}, row.size, true);
        EXPECT_EQ(Changed(), row.changed);
        EXPECT_TRUE(GuardsIntact());
    }
}

TEST_F(PointRasteriserTest, SquarePointCoversSizeBySizePixels)
{
    struct Row {
        float size;
        int changed;
    } rows[] = {{0.5f, 1}, {1.0f, 1}, {2.0f, 4}, {3.0f, 9}, {4.9f, 16}, {5.0f, 25}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.size);
        Reset();
        Draw({{At(10, kWidth), At(8, kHeight), 0, RGB(1, 2, 3)}}, row.size, false);
        EXPECT_EQ(Changed(), row.changed);
        EXPECT_EQ(Colour(10, 8), 0xFF030201u);
    }
}

TEST_F(PointRasteriserTest, NearerPointsWinAndEqualDepthKeepsTheFirst)
{
    const float x = At(10, kWidth), y = At(8, kHeight);
    struct Row {
        const char* name;
        float firstZ, secondZ;
        COLORREF expected;
    } rows[] = {
        {"second nearer", 0.1f, -0.1f, RGB(0, 255, 0)},
        {"second farther", -0.1f, 0.1f, RGB(255, 0, 0)},
        {"same depth", 0, 0, RGB(255, 0, 0)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Reset();
        Draw({{x, y, row.firstZ, RGB(255, 0, 0)}, {x, y, row.secondZ, RGB(0, 255, 0)}}, 3.0f, true);
        EXPECT_EQ(Colour(10, 8) & 0xFFFFFFu, row.expected);
    }
}

TEST_F(PointRasteriserTest, BehindTheDepthAlreadyThereNothingIsDrawn)
{
    for (std::size_t i = kGuard; i < kGuard + kWidth * kHeight; ++i)
        m_depth[i] = 0x40000000u; // a quarter of the way in
    Draw({{At(5, kWidth), At(5, kHeight), 0, 0xFFu}, {At(12, kWidth), At(9, kHeight), -1.0f, 0xFFu}}, 3.0f,
         true);
    EXPECT_EQ(Colour(5, 5), kBackground);
    EXPECT_EQ(Colour(12, 9) & 0xFFu, 0xFFu);
    EXPECT_EQ(Depth(12, 9), 0u);
}

TEST_F(PointRasteriserTest, BandsGiveThePictureOfOneThread)
{
    std::mt19937 random(3);
    std::uniform_int_distribution<int> position(-1100, 1100), colour(0, 0xFFFFFF);
    std::vector<Point> points;
    for (int i = 0; i < 20000; ++i)
        points.push_back({position(random) / kW, position(random) / kW, float(position(random) / 2) / kW,
                          COLORREF(colour(random))});
    Draw(points, 5.0f, true, 1);
    const std::vector<std::uint32_t> colour1 = m_colour, depth1 = m_depth;
    for (const int threads : {2, 3, 7}) {
        SCOPED_TRACE(threads);
        Reset();
        Draw(points, 5.0f, true, threads);
        EXPECT_EQ(m_colour, colour1);
        EXPECT_EQ(m_depth, depth1);
        EXPECT_TRUE(ChangesWithinTouched());
        EXPECT_TRUE(GuardsIntact());
    }
}

TEST_F(PointRasteriserTest, BandsWhoseThreadCannotBeHadAreDrawnHere)
{
    std::mt19937 random(5);
    std::uniform_int_distribution<int> position(-1100, 1100), colour(0, 0xFFFFFF);
    std::vector<Point> points;
    for (int i = 0; i < 30000; ++i)
        points.push_back({position(random) / kW, position(random) / kW, float(position(random) / 2) / kW,
                          COLORREF(colour(random))});
    Draw(points, 4.0f, false, 1);
    const std::vector<std::uint32_t> colour1 = m_colour, depth1 = m_depth;

    // Starts that fail as the system (no thread) or the memory (no room for
    // one) makes them fail, from the given start on; those before it start.
    enum class Failure { System, Memory };
    struct Row {
        const char* name;
        Failure failure;
        int firstFailing; // counted from 0
    };
    const Row rows[] = {
        {"no thread at all", Failure::System, 0},
        {"no memory at all", Failure::Memory, 0},
        {"threads until the system says no", Failure::System, 2},
        {"threads until the memory runs out", Failure::Memory, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        int starts = 0, started = 0;
        const WorkerThreads::StartFunction start = [&](std::function<void()> work) {
            if (starts++ >= row.firstFailing) {
                if (row.failure == Failure::Memory)
                    throw std::bad_alloc();
                throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
            }
            ++started;
            return std::jthread(std::move(work));
        };
        Reset();
        Draw(points, 4.0f, false, 7, start);
        EXPECT_EQ(starts, 6) << "every band after the first asks for a thread";
        EXPECT_EQ(started, std::min(row.firstFailing, 6));
        EXPECT_EQ(m_colour, colour1);
        EXPECT_EQ(m_depth, depth1);
        EXPECT_TRUE(ChangesWithinTouched());
        EXPECT_TRUE(GuardsIntact());
    }
}

TEST_F(PointRasteriserTest, NothingToDrawLeavesThePicture)
{
    Draw({}, 5.0f, true);
    EXPECT_TRUE(m_touched.Empty());
    Draw({{0, 0, 0, 0xFFu}}, 0.0f, true);
    EXPECT_TRUE(m_touched.Empty());
    Draw({{0, 0, 0, 0xFFu}}, -1.0f, false);
    EXPECT_TRUE(m_touched.Empty());
    EXPECT_EQ(Changed(), 0);
}

} // namespace

namespace {

TEST_F(PointRasteriserTest, PointsByIndexDrawAsTheSamePointsInARow)
{
    std::mt19937 random(9);
    std::uniform_int_distribution<int> position(-1100, 1100), colour(0, 0xFFFFFF);
    std::vector<Point> points, chosen;
    std::vector<std::uint32_t> indices;
    for (std::uint32_t i = 0; i < 12000; ++i) {
        points.push_back({position(random) / kW, position(random) / kW, float(position(random) / 2) / kW,
                          COLORREF(colour(random))});
        if (i % 3 == 1)
            indices.push_back(i), chosen.push_back(points.back());
    }
    Draw(chosen, 5.0f, true, 2);
    const std::vector<std::uint32_t> colour1 = m_colour, depth1 = m_depth;
    Reset();
    Draw(points, 5.0f, true, 2, {}, PointRasteriser::View(), &indices);
    EXPECT_EQ(m_colour, colour1);
    EXPECT_EQ(m_depth, depth1);
}

// The seam another kind of picture draws through: every point that is in
// range and in view is placed once, at its window position, with its index.
TEST_F(PointRasteriserTest, EveryPlacedPointReachesTheSplatOnce)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    PointRasteriser::View view;
    view.viewport[2] = kWidth, view.viewport[3] = kHeight;
    view.high[0] = 0.5f;
    const std::vector<float> x = {At(3, kWidth), 0.9f, At(5, kWidth), nan, -2.0f, At(0, kWidth)};
    const std::vector<float> y = {At(4, kHeight), 0.0f, At(19, kHeight), 0.0f, 0.0f, At(0, kHeight)};
    const std::vector<float> z = {0.0f, 0.0f, -1.0f, 0.0f, 0.0f, 0.5f};
    const PointRasteriser::Points points{x.data(), y.data(), z.data(), nullptr, nullptr, 0, x.size()};
    std::vector<PointRasteriser::Placed> placed;
    PointRasteriser(view, 3.0f, true)
        .ForEachPlaced(Picture(), 0, kHeight, points,
                       [&](const PointRasteriser::Placed& p) { placed.push_back(p); });
    ASSERT_EQ(placed.size(), 3u); // beyond the range, NaN and out of view are left out
    const int expected[3][3] = {{0, 3, 4}, {2, 5, 19}, {5, 0, 0}};
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(placed[std::size_t(k)].index, std::size_t(expected[k][0]));
        EXPECT_NEAR(placed[std::size_t(k)].x, expected[k][1] + 0.5, 1e-5);
        EXPECT_NEAR(placed[std::size_t(k)].y, expected[k][2] + 0.5, 1e-5);
    }
    EXPECT_EQ(placed[1].z24, 0u);
    // A band sees only the points that may reach its rows.
    std::size_t inTopBand = 0;
    PointRasteriser(view, 3.0f, true).ForEachPlaced(Picture(), 15, kHeight, points, [&](const auto&) {
        ++inTopBand;
    });
    EXPECT_EQ(inTopBand, 1u);
}

} // namespace

namespace {

// The window position and depth of a point worked out plainly from the
// matrix, one value at a time (clip space, division by w, viewport, depth
// range), to compare the pass's placing with to the last bit.
struct PlainPlace {
    bool placed = false;
    double x = 0, y = 0;
    std::uint32_t z24 = 0;
};
PlainPlace PlaceByHand(const PointRasteriser::View& view, int left, int bottom, float fx, float fy, float fz)
{
    const double* m = view.matrix;
    const double x = fx, y = fy, z = fz;
    const double cx = m[0] * x + m[4] * y + m[8] * z + m[12];
    const double cy = m[1] * x + m[5] * y + m[9] * z + m[13];
    const double cz = m[2] * x + m[6] * y + m[10] * z + m[14];
    const double cw = m[3] * x + m[7] * y + m[11] * z + m[15];
    PlainPlace p;
    if (!(cw > 0.0 && -cw <= cx && cx <= cw && -cw <= cy && cy <= cw && -cw <= cz && cz <= cw))
        return p;
    const bool orthographic = m[3] == 0.0 && m[7] == 0.0 && m[11] == 0.0 && m[15] == 1.0;
    const double inv = orthographic ? 1.0 : 1.0 / cw;
    const double halfWidth = view.viewport[2] * 0.5, halfHeight = view.viewport[3] * 0.5;
    const double halfDepth = (view.depthFar - view.depthNear) * 0.5;
    p.placed = true;
    p.x = (view.viewport[0] + halfWidth) + halfWidth * cx * inv - left;
    p.y = (view.viewport[1] + halfHeight) + halfHeight * cy * inv - bottom;
    const double depth = std::clamp((view.depthNear + halfDepth) + halfDepth * cz * inv, 0.0, 1.0);
    p.z24 = std::uint32_t(depth * 16777215.0 + 0.5);
    return p;
}

TEST(PointRasteriserPlacingTest, PlacesEveryPointAsThePlainTransformDoes)
{
    PointRasteriser::View ortho; // a slanted orthographic view
    const double orthoMatrix[16] = {0.8, 0.3,  -0.2, 0, -0.25, 0.9,  0.35, 0,
                                    0.1, -0.4, 0.7,  0, 0.05,  -0.1, 0.2,  1};
    std::copy(std::begin(orthoMatrix), std::end(orthoMatrix), ortho.matrix);
    PointRasteriser::View perspective; // w grows with depth
    const double perspectiveMatrix[16] = {1.3, 0.1, 0,    0,  -0.2, 1.1, 0.05, 0,
                                          0.3, 0.2, -1.2, -1, 0,    0,   2.5,  3};
    std::copy(std::begin(perspectiveMatrix), std::end(perspectiveMatrix), perspective.matrix);
    perspective.depthNear = 0.2, perspective.depthFar = 0.9;
    struct Row {
        const char* name;
        PointRasteriser::View view;
        int viewport[4];
        int left, bottom; // the picture's corner
    } rows[] = {
        {"orthographic", ortho, {0, 0, 640, 480}, 0, 0},
        {"orthographic in a picture off the corner", ortho, {-30, 17, 301, 199}, 13, 29},
        {"perspective", perspective, {0, 0, 800, 600}, 0, 0},
        {"perspective in a picture off the corner", perspective, {5, -40, 517, 383}, 71, 3},
    };
    std::mt19937 random(17);
    std::uniform_real_distribution<float> value(-1.5f, 1.5f);
    std::vector<float> x(5000), y(x.size()), z(x.size());
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] = value(random), y[i] = value(random), z[i] = value(random);
    for (Row row : rows) {
        SCOPED_TRACE(row.name);
        std::copy(std::begin(row.viewport), std::end(row.viewport), row.view.viewport);
        PointRasteriser::Picture picture;
        picture.left = row.left, picture.bottom = row.bottom;
        picture.width = row.viewport[2] + row.viewport[0] - row.left;
        picture.height = row.viewport[3] + row.viewport[1] - row.bottom;
        const PointRasteriser::Points points{x.data(), y.data(), z.data(), nullptr, nullptr, 0, x.size()};
        std::vector<PointRasteriser::Placed> placed;
        PointRasteriser(row.view, 1.0f, true)
            .ForEachPlaced(picture, 0, picture.height, points,
                           [&](const PointRasteriser::Placed& p) { placed.push_back(p); });
        std::size_t k = 0, expectedCount = 0;
        for (std::size_t i = 0; i < x.size(); ++i) {
            const PlainPlace expected = PlaceByHand(row.view, row.left, row.bottom, x[i], y[i], z[i]);
            if (!expected.placed)
                continue;
            ++expectedCount;
            // A point more than a pixel beyond the picture's rows may be
            // left out (it cannot reach them); the others come in order,
            // placed exactly.
            while (k < placed.size() && placed[k].index < i)
                ++k;
            if (k == placed.size() || placed[k].index != i) {
                EXPECT_TRUE(expected.y < -1.0 || expected.y > picture.height + 1.0) << i;
                continue;
            }
            EXPECT_EQ(placed[k].x, expected.x) << i;
            EXPECT_EQ(placed[k].y, expected.y) << i;
            EXPECT_EQ(placed[k].z24, expected.z24) << i;
        }
        EXPECT_GT(expectedCount, x.size() / 10);
        EXPECT_GE(placed.size(), expectedCount * 9 / 10);
#if defined(__x86_64__) && defined(__GNUC__)
        // Eight at a time, where the processor has the lanes for it: the
        // same points in the same order, placed to the last bit, whatever
        // the first point (the last few are placed one at a time).
        if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
            __builtin_cpu_supports("avx512vl")) {
            // And with the range of each axis cut on both sides.
            PointRasteriser::View bounded = row.view;
            const float low[3] = {-1.0f, -1.2f, -0.9f}, high[3] = {1.1f, 1.0f, 0.8f};
            std::copy(std::begin(low), std::end(low), bounded.low);
            std::copy(std::begin(high), std::end(high), bounded.high);
            for (const std::size_t first : {std::size_t(0), std::size_t(3), std::size_t(4)}) {
                SCOPED_TRACE(first);
                PointRasteriser::Points from = points;
                from.first = first;
                from.count = points.count - first;
                std::vector<PointRasteriser::Placed> eight, one;
                const PointRasteriser rasteriser(first == 4 ? bounded : row.view, 1.0f, true);
                rasteriser.ForEachPlaced8(picture, 0, picture.height, from,
                                          [&](const PointRasteriser::Placed& p) { eight.push_back(p); });
                rasteriser.ForEachPlaced(picture, 0, picture.height, from,
                                         [&](const PointRasteriser::Placed& p) { one.push_back(p); });
                ASSERT_EQ(eight.size(), one.size());
                for (std::size_t i = 0; i < one.size(); ++i) {
                    ASSERT_EQ(eight[i].index, one[i].index) << i;
                    EXPECT_EQ(eight[i].x, one[i].x) << one[i].index;
                    EXPECT_EQ(eight[i].y, one[i].y) << one[i].index;
                    EXPECT_EQ(eight[i].z24, one[i].z24) << one[i].index;
                }
            }
        }
#endif
    }
}

// Smooth points of every size the pass has a fixed-size box for (and one
// beyond), drawn into a picture whose edges cut their boxes at every offset,
// against a pixel-by-pixel reference: every pixel of the picture whose centre
// lies strictly within the radius, the depth test GL_LESS, the first point
// kept at equal depth. Positions are steps of 1/32 pixel and depths eighths,
// so the reference's arithmetic is exact.
TEST(PointRasteriserReferenceTest, SmoothPointsMatchAPixelByPixelReference)
{
    constexpr int kViewport = 32, kLeft = 5, kBottom = 7, kPictureWidth = 21, kPictureHeight = 13;
    constexpr std::size_t kGuardCells = 16;
    constexpr std::uint32_t kGuardValue = 0xDEADBEEFu;
    constexpr std::uint32_t kClear = 0xFF102030u;
    PointRasteriser::View view;
    view.viewport[2] = view.viewport[3] = kViewport;
    std::mt19937 random(21);
    std::uniform_int_distribution<int> step(-512, 512), eighth(-7, 7), rgb(0, 0xFFFFFF);
    const std::size_t n = 9000; // enough for three threads' parts
    std::vector<float> x(n), y(n), z(n);
    std::vector<COLORREF> colours(n);
    for (std::size_t i = 0; i < n; ++i) {
        // ndc steps of 1/512: window steps of 1/32 pixel over the whole viewport.
        x[i] = float(step(random)) / 512.0f, y[i] = float(step(random)) / 512.0f;
        z[i] = float(eighth(random)) / 8.0f;
        colours[i] = COLORREF(rgb(random));
    }
    const PointRasteriser::Points points{x.data(), y.data(), z.data(), colours.data(), nullptr, 0, n};
    struct Row {
        float size;
        int threads;
    } rows[] = {{1.0f, 1}, {2.0f, 1},  {2.5f, 1}, {3.0f, 1}, {3.0f, 3}, {3.75f, 1},
                {4.0f, 1}, {5.0f, 1},  {5.0f, 2}, {6.0f, 1}, {6.5f, 1}, {7.0f, 1},
                {8.0f, 1}, {8.25f, 1}, {9.0f, 1}, {9.0f, 3}, {11.0f, 1}};
    const std::size_t pixels = std::size_t(kPictureWidth) * kPictureHeight;
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "size " << row.size << ", threads " << row.threads);
        // The reference.
        std::vector<std::uint32_t> colour(pixels, kClear), depth(pixels, 0xFFFFFFFFu);
        const float r = std::max(row.size, 2.0f) * 0.5f;
        for (std::size_t i = 0; i < n; ++i) {
            const float cx = float(kViewport / 2 + double(x[i]) * (kViewport / 2) - kLeft);
            const float cy = float(kViewport / 2 + double(y[i]) * (kViewport / 2) - kBottom);
            const std::uint32_t z24 = std::uint32_t((0.5 + 0.5 * double(z[i])) * 16777215.0 + 0.5);
            for (int py = 0; py < kPictureHeight; ++py)
                for (int px = 0; px < kPictureWidth; ++px) {
                    const float dx = float(px) + 0.5f - cx, dy = float(py) + 0.5f - cy;
                    const std::size_t at = std::size_t(py) * kPictureWidth + std::size_t(px);
                    if (dx * dx + dy * dy < r * r && z24 < (depth[at] >> 8)) {
                        depth[at] = (z24 << 8) | (z24 >> 16);
                        colour[at] = (colours[i] & 0xFFFFFFu) | 0xFF000000u;
                    }
                }
        }
        // The pass, between guards.
        std::vector<std::uint32_t> drawnColour(pixels + 2 * kGuardCells, kGuardValue),
            drawnDepth(drawnColour.size(), kGuardValue);
        std::fill_n(drawnColour.begin() + kGuardCells, pixels, kClear);
        std::fill_n(drawnDepth.begin() + kGuardCells, pixels, 0xFFFFFFFFu);
        PointRasteriser::Picture picture{drawnColour.data() + kGuardCells,
                                         drawnDepth.data() + kGuardCells,
                                         kLeft,
                                         kBottom,
                                         kPictureWidth,
                                         kPictureHeight};
        PointRasteriser(view, row.size, true).Draw(picture, points, row.threads);
        int wrong = 0;
        for (std::size_t at = 0; at < pixels; ++at)
            if (picture.colour[at] != colour[at] || picture.depth[at] != depth[at])
                ADD_FAILURE() << "pixel " << at % kPictureWidth << ", " << at / kPictureWidth, ++wrong;
        EXPECT_EQ(wrong, 0);
        for (std::size_t k = 0; k < kGuardCells; ++k) {
            EXPECT_EQ(drawnColour[k], kGuardValue);
            EXPECT_EQ(drawnDepth[k], kGuardValue);
            EXPECT_EQ(drawnColour[drawnColour.size() - 1 - k], kGuardValue);
            EXPECT_EQ(drawnDepth[drawnDepth.size() - 1 - k], kGuardValue);
        }
    }
}

} // namespace

namespace {

// How many parts a pass splits its points into: its threads, as far as the
// points make another part worth its copy of the picture (at least 4096, and
// a point for every eight pixels) and the copies fit in 16 MiB (one copy
// always); the counting pass likewise, a point for every four cells, up to
// the grids it is given.
TEST(PointRasteriserPartsTest, PartsAreWorthTheirCopiesAndFitTheirMemory)
{
    struct Row {
        const char* name;
        bool count; // the counting pass, else the depth test
        int width, height;
        std::size_t points;
        int threads;
        std::size_t grids; // for counting
        int parts;
    };
    const Row rows[] = {
        {"few points, one thread", false, 20, 20, 4095, 8, 0, 1},
        {"4096 points a part", false, 20, 20, 3 * 4096, 8, 0, 4},
        {"no more parts than threads", false, 20, 20, 100 * 4096, 2, 0, 2},
        {"a point an eighth of a pixel", false, 800, 600, 59999, 8, 0, 1},
        {"two parts' worth at 800 x 600", false, 800, 600, 120000, 8, 0, 3},
        {"copies within 16 MiB beyond one", false, 800, 600, 1000000, 8, 0, 5},
        {"one copy however large", false, 2000, 1500, 3000000, 8, 0, 2},
        {"counting, few points", true, 40, 30, 4095, 8, 4, 1},
        {"counting, no more parts than grids", true, 40, 30, 10 * 4096, 8, 4, 4},
        {"counting, a point a quarter of a cell", true, 400, 300, 3 * 30000, 8, 8, 4},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Every point at the centre: what is decided is how the work is split.
        const std::vector<float> zero(row.points, 0.0f);
        const std::vector<COLORREF> colours(row.points, RGB(200, 100, 50));
        const PointRasteriser::Points points{zero.data(), zero.data(), zero.data(), colours.data(),
                                             nullptr,     0,           row.points};
        PointRasteriser::View view;
        view.viewport[2] = row.width, view.viewport[3] = row.height;
        const PointRasteriser rasteriser(view, 3.0f, true);
        int starts = 0;
        const WorkerThreads::StartFunction start = [&](std::function<void()> work) {
            ++starts;
            return std::jthread(std::move(work));
        };
        if (row.count) {
            std::vector<DensityCounts> grids(row.grids);
            ASSERT_TRUE(grids[0].Reset(row.width, row.height));
            PointCounter(rasteriser).Count(grids, 0, 0, points, row.threads, start);
            EXPECT_EQ(grids[0].At(row.width / 2, row.height / 2).count, row.points);
        } else {
            const std::size_t pixels = std::size_t(row.width) * std::size_t(row.height);
            std::vector<std::uint32_t> colour(pixels, kBackground), depth(pixels, kFar);
            const PointRasteriser::Picture picture{colour.data(), depth.data(), 0, 0, row.width, row.height};
            rasteriser.Draw(picture, points, row.threads, start);
            EXPECT_NE(
                colour[std::size_t(row.height / 2) * std::size_t(row.width) + std::size_t(row.width / 2)],
                kBackground);
        }
        EXPECT_EQ(starts + 1, row.parts);
    }
}

} // namespace
