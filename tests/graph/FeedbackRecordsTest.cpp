/*
 * Checks the walk over an OpenGL feedback buffer that pairs each projected point with the index
 * sent ahead of it as a pass-through tag. The table feeds hand-built buffers to ReadTaggedPoints
 * and compares both its result and the points it collected, since a walk that fails partway still
 * leaves the points found before the failure.
 */
#include "graph/FeedbackRecords.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using R = FeedbackRecords;

struct Expected {
    int index;
    float x, y;
};

TEST(FeedbackRecords, PairsPointRecordsByTag)
{
    const float tag = R::kPassThroughToken;
    const float point = R::kPointToken;
    struct Row {
        std::string name;
        std::vector<float> buffer;
        int count; // -2: the whole buffer
        // Valid tags run from 0 to pointCount - 1, so tag 5 with a count of 5 is dropped.
        int pointCount;
        bool ok;
        std::vector<Expected> points;
    };
    // A tag record is two floats and a point record four, token included. A count of 9 therefore
    // covers tag, point and tag (2 + 4 + 2 = 8) and then only the token of the second point, so
    // the walk fails with one point collected. An unknown token ends the walk too, as its length
    // cannot be known. A dropped point or tag, by contrast, is no failure.
    const Row rows[] = {
        {"tagged points",
         {tag, 0, point, 1, 2, 0.5f, tag, 1, point, 3, 4, 0.5f},
         -2,
         2,
         true,
         {{0, 1, 2}, {1, 3, 4}}},
        {"clipped point leaves its tag only",
         {tag, 0, tag, 1, point, 3, 4, 0.5f, tag, 2, point, 5, 6, 0.5f},
         -2,
         3,
         true,
         {{1, 3, 4}, {2, 5, 6}}},
        {"other records skipped",
         {R::kLineResetToken,
          0,
          0,
          0,
          1,
          1,
          1,
          R::kLineToken,
          1,
          1,
          1,
          2,
          2,
          2,
          R::kBitmapToken,
          7,
          7,
          7,
          R::kPolygonToken,
          2,
          0,
          0,
          0,
          1,
          1,
          1,
          R::kDrawPixelToken,
          0,
          0,
          0,
          R::kCopyPixelToken,
          0,
          0,
          0,
          tag,
          0,
          point,
          9,
          8,
          0.25f},
         -2,
         1,
         true,
         {{0, 9, 8}}},
        {"untagged point dropped", {point, 1, 1, 0, tag, 0, point, 2, 2, 0}, -2, 1, true, {{0, 2, 2}}},
        {"tag used once", {tag, 0, point, 1, 1, 0, point, 2, 2, 0}, -2, 1, true, {{0, 1, 1}}},
        {"tag out of range dropped", {tag, 5, point, 1, 1, 0, tag, -1, point, 2, 2, 0}, -2, 5, true, {}},
        {"fractional tag dropped", {tag, 0.5f, point, 1, 1, 0}, -2, 5, true, {}},
        {"empty", {}, -2, 0, true, {}},
        {"count stops the walk", {tag, 0, point, 1, 2, 0, tag, 1, point, 3, 4, 0}, 6, 2, true, {{0, 1, 2}}},
        {"overflow means no records", {tag, 0, point, 1, 2, 0}, -1, 1, false, {}},
        {"record cut by the count",
         {tag, 0, point, 1, 2, 0, tag, 1, point, 3, 4, 0},
         9,
         2,
         false,
         {{0, 1, 2}}},
        {"polygon longer than the count", {R::kPolygonToken, 5, 0, 0, 0}, -2, 0, false, {}},
        {"polygon count negative", {R::kPolygonToken, -1, 0, 0, 0}, -2, 0, false, {}},
        {"unknown token", {tag, 0, point, 1, 2, 0, 42, 0, 0}, -2, 1, false, {{0, 1, 2}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<ProjectedPoint> points;
        // Only -2 is replaced by the buffer's size; -1 goes through as it is, the negative count
        // OpenGL reports when the feedback buffer overflowed.
        const int count = row.count == -2 ? int(row.buffer.size()) : row.count;
        EXPECT_EQ(R::ReadTaggedPoints(row.buffer.data(), count, row.pointCount, points), row.ok);
        // Must stop the test on a mismatch, because the loop below indexes both vectors by the
        // size of one.
        ASSERT_EQ(points.size(), row.points.size());
        for (std::size_t i = 0; i < points.size(); ++i) {
            EXPECT_EQ(points[i].index, row.points[i].index);
            EXPECT_EQ(points[i].x, row.points[i].x);
            EXPECT_EQ(points[i].y, row.points[i].y);
        }
    }
}

} // namespace
