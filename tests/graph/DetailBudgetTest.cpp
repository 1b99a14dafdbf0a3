/*
 * Checks how a frame budget in milliseconds becomes a number of points to draw. Record takes a
 * frame's point count and duration, and PointsWithinBudget answers from the cost per point they
 * give; until a usable frame arrives, an assumed cost stands in.
 */
#include "graph/DetailBudget.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(DetailBudgetTest, AssumesASoftwareRendererBeforeMeasuring)
{
    const DetailBudget budget(40.0);
    EXPECT_EQ(budget.PointsWithinBudget(), std::size_t(40.0 / DetailBudget::kAssumedMsPerPoint));
    // These two sizes bracket the assumed cost at 40 ms: 10,000 points fit only up to 0.004 ms
    // each, and 100,000 would need 0.0004 ms or less.
    EXPECT_TRUE(budget.Fits(10000));
    EXPECT_FALSE(budget.Fits(100000));
}

TEST(DetailBudgetTest, LearnsFromMeasuredFrames)
{
    struct Row {
        const char* name;
        double budgetMs;
        std::size_t points;
        double ms;
        std::size_t expected;
    };
    // The dear renderer costs 400 / 100,000 = 0.004 ms a point, so 40 ms buys 10,000. The same
    // cost under 0.5 ms would buy 125 and a zero budget none, hence the floor of kMinimumPoints.
    const Row rows[] = {
        {"cheap renderer", 40.0, 1000000, 10.0, 4000000},
        {"dear renderer", 40.0, 100000, 400.0, 10000},
        {"tiny budget", 0.5, 100000, 400.0, DetailBudget::kMinimumPoints},
        {"no budget", 0.0, 1000, 1.0, DetailBudget::kMinimumPoints},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        DetailBudget budget(row.budgetMs);
        budget.Record(row.points, row.ms);
        EXPECT_NEAR(double(budget.PointsWithinBudget()), double(row.expected), 1.0);
    }
}

TEST(DetailBudgetTest, IgnoresFramesThatTeachNothing)
{
    DetailBudget budget(40.0);
    const std::size_t before = budget.PointsWithinBudget();
    // No points means no cost per point, and a duration that is zero, negative or not finite would
    // spoil the estimate, so the earlier answer must survive each of these calls.
    budget.Record(0, 25.0);
    budget.Record(1000, 0.0);
    budget.Record(1000, -3.0);
    budget.Record(1000, std::numeric_limits<double>::quiet_NaN());
    budget.Record(1000, std::numeric_limits<double>::infinity());
    EXPECT_EQ(budget.PointsWithinBudget(), before);
}

// Frames that cost a fixed 10 ms plus 1 microsecond a point: drawing the size
// the budget names, frame after frame, settles where a frame fills 40 ms.
TEST(DetailBudgetTest, SettlesWhereAFrameFillsTheBudget)
{
    DetailBudget budget(40.0);
    std::size_t points = budget.PointsWithinBudget();
    for (int frame = 0; frame < 40; ++frame) {
        budget.Record(points, 10.0 + 0.001 * double(points));
        points = budget.PointsWithinBudget();
    }
    // At 30,000 points a frame takes 10 + 30 = 40 ms, so the measured cost per point names 30,000
    // again.
    EXPECT_NEAR(double(points), 30000.0, 300.0);
    EXPECT_LE(10.0 + 0.001 * double(points), 40.0 * 1.01);
}
