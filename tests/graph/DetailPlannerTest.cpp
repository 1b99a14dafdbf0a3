// The level-of-detail decision alone, without a window: which picture a paint
// draws for what the graph knows before it.
#include "graph/DetailPlanner.h"
#include "graph/PointSubset.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

namespace {

using Plan = DetailPlanner::Plan;
using State = DetailPlanner::State;

// Well above the 20000 points that the table below still expects to be drawn whole, so size alone
// never decides for Plan::Whole in rows that keep this count.
constexpr std::size_t kLarge = 100000;

// A large table at rest with its picture half drawn and nothing over it.
State HalfDrawn()
{
    // Fields not set here keep what State starts with; rows that depend on moving, overdrawn or
    // the kept copy change those themselves.
    State s;
    s.points = kLarge;
    s.fitsBudget = false;
    s.pictureCurrent = true;
    // Points before this index are in the picture already: 50000 of 100000, so steps remain. A
    // value equal to points means finished.
    s.pictureNext = kLarge / 2;
    s.framebufferClean = true;
    return s;
}

struct Row {
    const char* name;
    State state;
    Plan plan;
};

// The state comes in by value, so a row's change touches its own copy alone. A plain function
// pointer takes only lambdas without captures.
State With(State s, void (*change)(State&))
{
    change(s);
    return s;
}

TEST(DetailPlanner, ChoosesThePictureForWhatTheGraphKnows)
{
    // Each row departs from HalfDrawn() in as few fields as it can, which shows what outranks
    // what: size and budget come before the half-drawn picture, and a changed scene restarts the
    // steps even though the framebuffer is clean.
    const Row rows[] = {
        {"a small table is whole however slow", With(HalfDrawn(), [](State& s) { s.points = 20000; }),
         Plan::Whole},
        {"a table that fits the budget is whole", With(HalfDrawn(), [](State& s) { s.fitsBudget = true; }),
         Plan::Whole},
        {"just above the always-whole size it is not",
         With(HalfDrawn(), [](State& s) { s.points = 20001, s.pictureNext = 0; }), Plan::NextStep},
        {"a moving view shows a part", With(HalfDrawn(), [](State& s) { s.moving = true; }), Plan::Part},
        {"a lasso over a moving view keeps the steps",
         With(HalfDrawn(), [](State& s) { s.moving = true, s.overdrawn = true; }), Plan::NextStep},
        {"a changed scene starts again", With(HalfDrawn(), [](State& s) { s.pictureCurrent = false; }),
         Plan::FirstStep},
        {"a clean framebuffer takes the next step", HalfDrawn(), Plan::NextStep},
        {"something drawn over: the kept copy of the same steps first",
         With(HalfDrawn(),
              [](State& s) { s.framebufferClean = false, s.keptValid = true, s.keptNext = kLarge / 2; }),
         Plan::KeptStep},
        {"a kept copy of other steps cannot be used",
         With(HalfDrawn(), [](State& s) { s.framebufferClean = false, s.keptValid = true, s.keptNext = 10; }),
         Plan::FirstStep},
        {"no kept copy: again from the start",
         With(HalfDrawn(), [](State& s) { s.framebufferClean = false; }), Plan::FirstStep},
        {"finished and clean: nothing to draw", With(HalfDrawn(), [](State& s) { s.pictureNext = kLarge; }),
         Plan::Nothing},
        {"finished, drawn over: the kept copy",
         With(HalfDrawn(),
              [](State& s) {
                  // The copy must hold as many points as the picture, here all 100000. With none
                  // left to add, the plan is Kept, not KeptStep as at 50000.
                  s.pictureNext = kLarge, s.framebufferClean = false, s.keptValid = true, s.keptNext = kLarge;
              }),
         Plan::Kept},
        {"finished, drawn over, no copy: again",
         With(HalfDrawn(), [](State& s) { s.pictureNext = kLarge, s.framebufferClean = false; }),
         Plan::FirstStep},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(DetailPlanner::Choose(row.state), row.plan);
    }
}

TEST(DetailPlanner, OnlyTheNextStepAndNothingKeepTheFramebuffer)
{
    // The plans are listed by hand, so a new one is tested only once it is added here.
    for (const Plan plan : {Plan::Whole, Plan::Part, Plan::FirstStep, Plan::NextStep, Plan::KeptStep,
                            Plan::Kept, Plan::Nothing})
        EXPECT_EQ(DetailPlanner::KeepsFramebuffer(plan), plan == Plan::NextStep || plan == Plan::Nothing)
            << int(plan);
}

TEST(DetailPlanner, TheViewMovesWhileItSpinsOrUntilItHasRested)
{
    using namespace std::chrono_literals;
    // A spin counts as moving even after 10 s of rest. Without one the delay is an exclusive
    // bound: 299 ms still moves, 300 ms rests.
    EXPECT_TRUE(DetailPlanner::Moving(true, 10s, 300ms));
    EXPECT_TRUE(DetailPlanner::Moving(false, 299ms, 300ms));
    EXPECT_FALSE(DetailPlanner::Moving(false, 300ms, 300ms));
    EXPECT_FALSE(DetailPlanner::Moving(false, 5s, 300ms));
}

} // namespace

// A moving view's part takes what the budget allows, up to two points a pixel
// of the plot, on the part's ladder of steps and never below its minimum.
TEST(DetailPlanner, ThePartTakesTheBudgetUpToTwoPointsAPixel)
{
    struct Row {
        const char* name;
        std::size_t withinBudget, pixels, minimum;
    };
    // The caps are 50000, 960000 (2 * 480000), 200 and 0. The last two lie below the minimum, so
    // the two bounds in the loop pin the part to exactly 1000.
    const Row rows[] = {
        {"the budget decides", 50000, 800 * 600, 1000},
        {"the pixels decide", 5000000, 800 * 600, 1000},
        {"a tiny plot keeps the minimum", 5000000, 10 * 10, 1000},
        {"no plot at all", 5000000, 0, 1000},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::size_t part = DetailPlanner::PartPoints(row.withinBudget, row.pixels, row.minimum);
        const std::size_t cap = std::min(row.withinBudget, 2 * row.pixels);
        EXPECT_EQ(part, PointSubset::Step(cap, row.minimum));
        // The larger of the two, because the minimum wins over a smaller cap.
        EXPECT_LE(part, std::max(cap, row.minimum));
        EXPECT_GE(part, row.minimum);
    }
    // Literal numbers check the pixel limit apart from the formula above: 2 * 800 * 600 is 960000,
    // and rounding down to a step must cost less than half of it.
    EXPECT_LE(DetailPlanner::PartPoints(5000000, 800 * 600, 1000), std::size_t(960000));
    EXPECT_GT(DetailPlanner::PartPoints(5000000, 800 * 600, 1000), std::size_t(960000) / 2);
}
