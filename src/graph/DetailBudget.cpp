#include "graph/DetailBudget.h"

#include <algorithm>
#include <cmath>

void DetailBudget::Record(std::size_t points, double ms)
{
    if (points == 0 || !(ms > 0.0) || !std::isfinite(ms))
        return;
    const double cost = ms / double(points);
    // Half the weight to the newest frame: quick to follow a change of view or
    // of load on the machine, steady against one slow frame.
    m_msPerPoint = m_measured ? 0.5 * (m_msPerPoint + cost) : cost;
    m_measured = true;
}

std::size_t DetailBudget::PointsWithinBudget() const
{
    const double points = m_budgetMs / m_msPerPoint;
    if (!(points > double(kMinimumPoints)))
        return kMinimumPoints;
    // Far beyond any table: a renderer that costs next to nothing.
    if (points > 1e15)
        return std::size_t(1e15);
    return std::size_t(points);
}

bool DetailBudget::Fits(std::size_t points) const
{
    return ExpectedMs(points) <= m_budgetMs;
}
