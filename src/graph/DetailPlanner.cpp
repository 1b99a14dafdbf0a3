/*
 * Picks a paint's plan through ordered early returns, each test relying on the earlier ones having
 * failed, and limits the size of a moving view's part.
 */
#include "graph/DetailPlanner.h"

#include "graph/PointSubset.h"

#include <algorithm>

DetailPlanner::Plan DetailPlanner::Choose(const State& s)
{
    if (s.points <= kAlwaysWhole || s.fitsBudget)
        return Plan::Whole;
    if (s.moving && !s.overdrawn)
        return Plan::Part;
    if (!s.pictureCurrent)
        return Plan::FirstStep;
    if (s.pictureNext >= s.points) {
        if (s.framebufferClean)
            return Plan::Nothing;
        return s.keptValid && s.keptNext >= s.points ? Plan::Kept : Plan::FirstStep;
    }
    if (s.framebufferClean)
        return Plan::NextStep;
    // A copy kept at 40,000 under a picture drawn to 60,000 would lack 20,000 points, so the
    // picture starts again.
    return s.keptValid && s.keptNext == s.pictureNext ? Plan::KeptStep : Plan::FirstStep;
}

std::size_t DetailPlanner::PartPoints(std::size_t withinBudget, std::size_t pixels, std::size_t minimum)
{
    return PointSubset::Step(std::min(withinBudget, kPartPointsPerPixel * pixels), minimum);
}
