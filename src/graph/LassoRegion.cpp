#include "graph/LassoRegion.h"

#include <algorithm>
#include <cstdint>

LassoRegion::LassoRegion(std::span<const Vertex> lasso, int firstRow, int lastRow)
{
    if (lasso.size() < 3)
        return;
    int minY = lasso[0].y;
    int maxY = lasso[0].y;
    for (const Vertex& v : lasso) {
        minY = std::min(minY, v.y);
        maxY = std::max(maxY, v.y);
    }
    // Row r's centre line y = r + 0.5 meets an edge from y0 to y1 exactly when
    // min(y0, y1) <= r < max(y0, y1).
    const std::int64_t top = std::max<std::int64_t>(minY, firstRow);
    const std::int64_t bottom = std::min<std::int64_t>(std::int64_t(maxY) - 1, lastRow);
    if (top > bottom)
        return;
    const std::size_t rows = std::size_t(bottom - top + 1);

    // Counting pass, then a fill pass, so the crossings of each row sit together.
    std::vector<std::uint32_t> start(rows + 1, 0);
    const std::size_t n = lasso.size();
    auto forEachCrossing = [&](auto&& visit) {
        for (std::size_t i = 0; i < n; ++i) {
            const Vertex a = lasso[i];
            const Vertex b = lasso[(i + 1) % n];
            if (a.y == b.y)
                continue; // a horizontal edge never meets a centre line
            const std::int64_t lo = std::max<std::int64_t>(std::min(a.y, b.y), top);
            const std::int64_t hi = std::min<std::int64_t>(std::int64_t(std::max(a.y, b.y)) - 1, bottom);
            const double slope = double(std::int64_t(b.x) - a.x) / double(std::int64_t(b.y) - a.y);
            for (std::int64_t r = lo; r <= hi; ++r)
                visit(std::size_t(r - top), a.x + (double(r) + 0.5 - a.y) * slope);
        }
    };
    forEachCrossing([&](std::size_t row, double) { ++start[row + 1]; });
    for (std::size_t r = 0; r < rows; ++r)
        start[r + 1] += start[r];
    if (start[rows] == 0)
        return;
    std::vector<double> crossings(start[rows]);
    std::vector<std::uint32_t> fill(start.begin(), start.end() - 1);
    forEachCrossing([&](std::size_t row, double x) { crossings[fill[row]++] = x; });
    for (std::size_t r = 0; r < rows; ++r)
        std::sort(crossings.begin() + start[r], crossings.begin() + start[r + 1]);

    m_firstRow = int(top);
    m_rowStart = std::move(start);
    m_crossings = std::move(crossings);
}

bool LassoRegion::Contains(int px, int py) const
{
    if (IsEmpty() || py < m_firstRow)
        return false;
    const std::size_t row = std::size_t(std::int64_t(py) - m_firstRow);
    if (row + 1 >= m_rowStart.size())
        return false;
    const auto first = m_crossings.begin() + m_rowStart[row];
    const auto last = m_crossings.begin() + m_rowStart[row + 1];
    // Even-odd: inside when an odd number of crossings lie left of the centre.
    const double centre = double(px) + 0.5;
    const auto left = std::lower_bound(first, last, centre) - first;
    return (left & 1) != 0;
}
