/*
 * Checks PointProjector in two ways: single points against window positions and depths worked out
 * by hand, and whole columns of points against index, position and depth. The small matrix helpers
 * build the column-major model-view and projection arrays that a projector takes together with a
 * viewport of x, y, width and height. The last test joins the two paths: it maps each source point
 * to the cube itself, sends it through Project, and demands exactly the floats that ProjectInRange
 * gave.
 */
#include "graph/PointProjector.h"
#include "support/TestColumns.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <string>

namespace {

using Matrix = std::array<double, 16>; // column-major, as OpenGL keeps it

Matrix Identity()
{
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

// Returns a * b, so a point goes through b first and a second. The order matters to the callers:
// Multiply(projection, Translate(...)) moves the point before projecting it.
Matrix Multiply(const Matrix& a, const Matrix& b)
{
    // Has to start at zero, because the loops below add the four products of each element onto it.
    Matrix r{};
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row)
            for (int k = 0; k < 4; ++k)
                r[c * 4 + row] += a[k * 4 + row] * b[c * 4 + k];
    return r;
}

Matrix Translate(double x, double y, double z)
{
    Matrix m = Identity();
    // In column-major order elements 12 to 14 are the fourth column, which is added to x, y and z
    // when w is 1.
    m[12] = x;
    m[13] = y;
    m[14] = z;
    return m;
}

// glOrtho(-1, 1, -1, 1, 2, 10) followed by a translation of (0, 0, -4): the
// graph's orthographic projection.
Matrix GraphOrtho()
{
    // Starting from the identity is enough: left, right, bottom and top are -1 and 1, so x and y
    // keep their values, and only the depth terms -2 / (10 - 2) and -(10 + 2) / (10 - 2) differ.
    Matrix o = Identity();
    o[10] = -2.0 / 8.0;
    o[14] = -12.0 / 8.0;
    return Multiply(o, Translate(0, 0, -4));
}

// gluPerspective(25, aspect, 1, 15) followed by the same translation.
Matrix GraphPerspective(double aspect)
{
    // The cotangent of half the 25 degree field of view. Dividing it by the aspect for x makes a
    // window narrower than it is high show less to the sides.
    const double f = 1.0 / std::tan(12.5 * std::numbers::pi / 180.0);
    Matrix p{};
    p[0] = f / aspect;
    p[5] = f;
    p[10] = 16.0 / -14.0;
    // Makes clip-space w the negated eye z: a point at the origin, moved to z = -4, gets w = 4,
    // and one behind the eye gets a negative w.
    p[11] = -1.0;
    p[14] = 30.0 / -14.0;
    return Multiply(p, Translate(0, 0, -4));
}

// Rotation of 90 degrees about X: y goes to z.
Matrix RotateX90()
{
    return {1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1};
}

TEST(PointProjector, ProjectsAndClipsLikeOpenGL)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double f = 1.0 / std::tan(12.5 * std::numbers::pi / 180.0);
    struct Row {
        std::string name;
        Matrix modelView, projection;
        std::array<int, 4> viewport;
        double x, y, z;
        bool drawn;
        float wx = 0, wy = 0, depth = 0;
    };
    // Expected values follow from the matrices. For the ortho cube corner, z = -0.5 becomes -4.5
    // after the translation, -0.25 * -4.5 - 1.5 = -0.375 after projection, and (-0.375 + 1) / 2 =
    // 0.3125 as depth. In the tall window f / 0.5 is about 9.02, so x = 0.4 lands at 0.90 and
    // stays, while x = 0.5 lands at 1.13 and is clipped. Rows that are not drawn leave the
    // expected position at its default, which is not compared.
    const Row rows[] = {
        {"identity centre", Identity(), Identity(), {0, 0, 200, 100}, 0, 0, 0, true, 100, 50, 0.5f},
        {"identity far corner on the volume",
         Identity(),
         Identity(),
         {0, 0, 200, 100},
         1,
         1,
         1,
         true,
         200,
         100,
         1},
        {"identity near corner", Identity(), Identity(), {0, 0, 200, 100}, -1, -1, -1, true, 0, 0, 0},
        {"viewport offset", Identity(), Identity(), {10, 20, 200, 100}, 0, 0, 0, true, 110, 70, 0.5f},
        {"beyond right", Identity(), Identity(), {0, 0, 200, 100}, 1.01, 0, 0, false},
        {"beyond far", Identity(), Identity(), {0, 0, 200, 100}, 0, 0, -1.01, false},
        {"not a number", Identity(), Identity(), {0, 0, 200, 100}, nan, 0, 0, false},
        {"ortho cube corner",
         Identity(),
         GraphOrtho(),
         {0, 0, 400, 400},
         0.5,
         -0.5,
         -0.5,
         true,
         300,
         100,
         0.3125f},
        {"ortho in front of near plane", Identity(), GraphOrtho(), {0, 0, 400, 400}, 0, 0, 2.5, false},
        {"ortho rotated: y becomes depth",
         RotateX90(),
         GraphOrtho(),
         {0, 0, 400, 400},
         0,
         0.5,
         0,
         true,
         200,
         200,
         0.1875f},
        {"perspective centre",
         Identity(),
         GraphPerspective(1.0),
         {0, 0, 300, 300},
         0,
         0,
         0,
         true,
         150,
         150,
         float((34.0 / 56.0 + 1) / 2)},
        {"perspective tall window keeps",
         Identity(),
         GraphPerspective(0.5),
         {0, 0, 100, 200},
         0.4,
         0,
         0,
         true,
         float(50 + 50 * (f / 0.5 * 0.4 / 4)),
         100,
         float((34.0 / 56.0 + 1) / 2)},
        {"perspective tall window clips",
         Identity(),
         GraphPerspective(0.5),
         {0, 0, 100, 200},
         0.5,
         0,
         0,
         false},
        {"perspective behind the eye", Identity(), GraphPerspective(1.0), {0, 0, 300, 300}, 0, 0, 5, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const PointProjector projector(row.modelView.data(), row.projection.data(), row.viewport.data());
        // No drawn row expects -7, so finding it still there afterwards shows that a rejected
        // point left the outputs untouched.
        float wx = -7, wy = -7, depth = -7;
        ASSERT_EQ(projector.Project(row.x, row.y, row.z, wx, wy, depth), row.drawn);
        if (row.drawn) {
            EXPECT_NEAR(wx, row.wx, 1e-3);
            EXPECT_NEAR(wy, row.wy, 1e-3);
            EXPECT_NEAR(depth, row.depth, 1e-5);
        } else {
            EXPECT_EQ(wx, -7);
            EXPECT_EQ(wy, -7);
            EXPECT_EQ(depth, -7);
        }
    }
}

} // namespace

namespace {

TEST(PointProjector, DrawnPointsKeepTheirIndices)
{
    // Ranges 0..10 on each axis map onto the cube -0.5..0.5 (Z turned round).
    // Identity matrices and a 100 x 100 viewport: window = 50 + 50 * cube.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const PlotPoint points[] = {
        {0, 0, 0},     // 0: corner
        {11, 5, 5},    // 1: beyond the X range
        {5, nan, 5},   // 2: not a number
        {10, 10, 10},  // 3: far corner, ends included
        {5, 5, -0.1f}, // 4: below the Z range
        {2.5f, 7.5f, 5},
    };
    const Matrix identity = Identity();
    const int viewport[4] = {0, 0, 100, 100};
    const PointProjector projector(identity.data(), identity.data(), viewport);
    std::vector<ProjectedPoint> drawn;
    // All six points go in at once, and the rejected ones lie between the kept ones, so an index
    // counted over the results instead of the input would show up as 1 and 2 in place of 3 and 5.
    projector.ProjectInRange(TestColumns(std::vector<PlotPoint>(std::begin(points), std::end(points))),
                             AxisRange(0, 10), AxisRange(0, 10), AxisRange(0, 10), drawn);
    struct Row {
        int index;
        float x, y, depth;
    };
    // For point 5, x = 2.5 maps to -0.25 and so to 50 - 12.5 = 37.5, and y = 7.5 maps to 0.25 and
    // so to 62.5. Because Z is turned round, z = 0 becomes 0.5 in the cube and depth 0.75, while z
    // = 10 gives 0.25.
    const Row expected[] = {{0, 25, 25, 0.75f}, {3, 75, 75, 0.25f}, {5, 37.5f, 62.5f, 0.5f}};
    // Stops the test on a wrong count, since the loop below indexes expected by the size of drawn.
    ASSERT_EQ(drawn.size(), std::size(expected));
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(drawn[i].index, expected[i].index);
        EXPECT_NEAR(drawn[i].x, expected[i].x, 1e-4);
        EXPECT_NEAR(drawn[i].y, expected[i].y, 1e-4);
        EXPECT_NEAR(drawn[i].depth, expected[i].depth, 1e-6);
    }
}

} // namespace

namespace {

// The drawn points must sit at the very vertices the scene draws: the cube
// positions of AxisRange::MapToCube, bit for bit, whatever the ranges.
TEST(PointProjector, UsesTheScenesCubePositionsExactly)
{
    // A viewport of 2^20 pixels and identity matrices turn cube positions into
    // window positions exactly enough to tell single-precision neighbours apart.
    const Matrix identity = Identity();
    // The origin at minus half the size cancels the centre offset, leaving window = cube * 2^19; a
    // cube position of 0.25 lands at 131072.
    const int viewport[4] = {-(1 << 19), -(1 << 19), 1 << 20, 1 << 20};
    const PointProjector projector(identity.data(), identity.data(), viewport);
    struct Row {
        const char* name;
        float lo, hi;
    };
    // The spans cover the awkward cases of the mapping: the tiny one holds just two neighbouring
    // floats, the zero one has no width to divide by, and the width of the huge one, 6e38, does
    // not fit in a float.
    const Row rows[] = {
        {"unit", 0.0f, 1.0f},      {"odd ends", -3.3f, 7.123457f},   {"tiny span", 1.0f, 1.0000001f},
        {"zero span", 2.0f, 2.0f}, {"huge span", -3.0e38f, 3.0e38f}, {"negative", -9.7f, -0.13f}};
    std::mt19937 random(5);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const AxisRange range(row.lo, row.hi);
        // Drawn in double so that high minus low stays finite for the huge span; in float it would
        // overflow.
        std::uniform_real_distribution<double> inside(row.lo, row.hi);
        // Every value stays within the closed range after narrowing to float, which the count
        // check below relies on.
        auto value = [&] { return std::clamp(float(inside(random)), row.lo, row.hi); };
        TestColumns points;
        for (int i = 0; i < 2000; ++i)
            points.push_back({value(), value(), value()});
        // Random values may miss the ends, so one point puts both of them in: low on x and z, high
        // on y.
        points.push_back({row.lo, row.hi, row.lo});
        std::vector<ProjectedPoint> drawn;
        projector.ProjectInRange(points, range, range, range, drawn);
        // Nothing may be dropped, because the ends belong to the range and the whole cube lies
        // inside the view volume of identity matrices.
        ASSERT_EQ(drawn.size(), points.size());
        for (const ProjectedPoint& p : drawn) {
            // The index leads back to the source point, so a wrong index fails here as well as a
            // wrong position.
            const PlotPoint c = AxisRange::MapToCube(points[std::size_t(p.index)], range, range, range);
            float wx = 0, wy = 0, depth = 0;
            ASSERT_TRUE(projector.Project(c.x, c.y, c.z, wx, wy, depth));
            // Compared with exact equality, not a tolerance: a difference in the last bit between
            // the two paths is a failure.
            ASSERT_EQ(p.x, wx) << p.index;
            ASSERT_EQ(p.y, wy) << p.index;
            ASSERT_EQ(p.depth, depth) << p.index;
        }
    }
}

} // namespace
