/*
 * Checks the rotation step for a given number of frames and the wrap of the angle after each step.
 * Single steps are compared exactly, a whole turn with a small tolerance.
 */
#include "movie/MovieTurn.h"

#include <gtest/gtest.h>

namespace {

TEST(MovieTurn, StepAndAnglesOverAWholeTurn)
{
    struct Row {
        int frames;
        float start;
        float step;
        float afterOne;
    };
    // The step is -360 / frames: 120 frames give -3 and 1440 give -0.25.
    const Row rows[] = {
        {120, -15.0f, -3.0f, -18.0f},    {10, -15.0f, -36.0f, -51.0f},
        {1440, -15.0f, -0.25f, -15.25f}, {10, 10.0f, -36.0f, -26.0f},
        {1440, 0.0f, -0.25f, -0.25f},    {7, 2.0f, float(-360.0 / 7), 2.0f + float(-360.0 / 7)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.frames << " frames from " << row.start);
        const float step = MovieTurn::Step(row.frames);
        EXPECT_EQ(step, row.step);
        float angle = MovieTurn::Next(row.start, step);
        EXPECT_EQ(angle, row.afterOne);
        for (int i = 1; i < row.frames; ++i) {
            angle = MovieTurn::Next(angle, step);
            // fmod keeps the sign of the sum: the angle never leaves (-360, 360).
            ASSERT_GT(angle, -360.0f);
            ASSERT_LT(angle, 360.0f);
        }
        // A whole turn later the view is back where it started, up to float rounding.
        const float back = angle <= row.start - 180.0f ? angle + 360.0f : angle;
        // From 10, ten steps of -36 end at -350 and need the 360 added. From -15 the angle wraps
        // on the way and ends near -15 by itself.
        EXPECT_NEAR(back, row.start, 1e-3f);
    }
}

TEST(MovieTurn, FmodKeepsTheSignOfTheSum)
{
    struct Row {
        float angle, step, expected;
    };
    // -358 - 3 = -361 wraps to -1, and 359 + 3 = 362 wraps to 2.
    const Row rows[] = {
        {-15.0f, -3.0f, -18.0f}, {-358.0f, -3.0f, -1.0f}, {359.0f, 3.0f, 2.0f},
        {1.0f, -3.0f, -2.0f},    {-360.0f, 0.0f, -0.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.angle << " + " << row.step);
        EXPECT_EQ(MovieTurn::Next(row.angle, row.step), row.expected);
    }
}

} // namespace
