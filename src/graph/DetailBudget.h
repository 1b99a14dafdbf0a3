#pragma once

#include <cstddef>

// How many points one frame may draw so that it stays within a time budget,
// learnt from the measured cost of the frames drawn before.
//
// The cost of a frame is taken as proportional to the points it drew; fixed
// costs (the clear, the box, handing the picture over) are thereby counted per
// point, which makes small frames look dear. The next frame then draws fewer
// points than would fit, costs less, and the estimate climbs back: the size
// settles where a frame fills the budget. Before the first measurement a
// cost of a software renderer is assumed, so a large table never starts with
// a frame that freezes the program.
class DetailBudget {
public:
    // The assumed cost before anything was measured: a software renderer
    // drawing smoothed, blended dots.
    static constexpr double kAssumedMsPerPoint = 0.002;
    // Never fewer than this many points a frame: below it a frame costs its
    // fixed part and no more points would make it cheaper.
    static constexpr std::size_t kMinimumPoints = 1000;

    explicit DetailBudget(double budgetMs = 40.0) : m_budgetMs(budgetMs) {}

    double BudgetMs() const { return m_budgetMs; }
    // A budget of zero or less is taken as the smallest frame.
    void SetBudgetMs(double ms) { m_budgetMs = ms; }

    // A frame, or a slice of one, drew points in ms milliseconds. Frames of no
    // points, or of an unmeasurable time, teach nothing and are ignored.
    void Record(std::size_t points, double ms);

    // The points a frame may draw within the budget (at least kMinimumPoints).
    std::size_t PointsWithinBudget() const;
    // True when a frame of points is expected to stay within the budget.
    bool Fits(std::size_t points) const;
    // The expected time of a frame of points, in milliseconds.
    double ExpectedMs(std::size_t points) const { return double(points) * m_msPerPoint; }

private:
    double m_budgetMs;
    double m_msPerPoint = kAssumedMsPerPoint;
    bool m_measured = false;
};
