#include "graph/LassoRegion.h"

#include <algorithm>
#include <cstdint>

namespace {

// Rows r with min(y0, y1) <= r < max(y0, y1), clipped to top..bottom: the rows
// whose centre line y = r + 0.5 meets the edge. Empty (lo > hi) for a
// horizontal edge or one outside the rows.
struct EdgeRows {
    std::int64_t lo;
    std::int64_t hi;
};

EdgeRows RowsOf(LassoRegion::Vertex a, LassoRegion::Vertex b, std::int64_t top, std::int64_t bottom)
{
    return {std::max<std::int64_t>(std::min(a.y, b.y), top),
            std::min<std::int64_t>(std::int64_t(std::max(a.y, b.y)) - 1, bottom)};
}

// x of the edge a-b on the centre line of row r; the table and the walk both
// use this one formula, so they agree to the last bit.
double CrossingX(LassoRegion::Vertex a, LassoRegion::Vertex b, std::int64_t r)
{
    const double slope = double(std::int64_t(b.x) - a.x) / double(std::int64_t(b.y) - a.y);
    return a.x + (double(r) + 0.5 - a.y) * slope;
}

} // namespace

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
    const std::int64_t top = std::max<std::int64_t>(minY, firstRow);
    const std::int64_t bottom = std::min<std::int64_t>(std::int64_t(maxY) - 1, lastRow);
    if (top > bottom)
        return;
    const std::size_t n = lasso.size();

    // The number of crossings, edge by edge, stopping once past the table's limit.
    std::size_t total = 0;
    for (std::size_t i = 0; i < n && total <= kMaxTableCrossings; ++i) {
        const EdgeRows e = RowsOf(lasso[i], lasso[(i + 1) % n], top, bottom);
        if (lasso[i].y != lasso[(i + 1) % n].y && e.lo <= e.hi)
            total += std::size_t(e.hi - e.lo + 1);
    }
    if (total == 0)
        return;
    m_firstRow = top;
    m_lastRow = bottom;
    if (total > kMaxTableCrossings) {
        m_outline.assign(lasso.begin(), lasso.end());
        return;
    }

    const std::size_t rows = std::size_t(bottom - top + 1);
    auto forEachCrossing = [&](auto&& visit) {
        for (std::size_t i = 0; i < n; ++i) {
            const Vertex a = lasso[i];
            const Vertex b = lasso[(i + 1) % n];
            if (a.y == b.y)
                continue; // a horizontal edge never meets a centre line
            const EdgeRows e = RowsOf(a, b, top, bottom);
            for (std::int64_t r = e.lo; r <= e.hi; ++r)
                visit(std::size_t(r - top), CrossingX(a, b, r));
        }
    };
    // Counting pass, then a fill pass, so the crossings of each row sit together.
    std::vector<std::size_t> start(rows + 1, 0);
    forEachCrossing([&](std::size_t row, double) { ++start[row + 1]; });
    for (std::size_t r = 0; r < rows; ++r)
        start[r + 1] += start[r];
    std::vector<double> crossings(start[rows]);
    std::vector<std::size_t> fill(start.begin(), start.end() - 1);
    forEachCrossing([&](std::size_t row, double x) { crossings[fill[row]++] = x; });
    for (std::size_t r = 0; r < rows; ++r)
        std::sort(crossings.begin() + start[r], crossings.begin() + start[r + 1]);

    m_rowStart = std::move(start);
    m_crossings = std::move(crossings);
}

bool LassoRegion::Contains(int px, int py) const
{
    if (IsEmpty() || py < m_firstRow || py > m_lastRow)
        return false;
    // Even-odd: inside when an odd number of crossings lie left of the centre.
    const double centre = double(px) + 0.5;
    if (!m_outline.empty()) {
        std::size_t left = 0;
        const std::size_t n = m_outline.size();
        for (std::size_t i = 0; i < n; ++i) {
            const Vertex a = m_outline[i];
            const Vertex b = m_outline[(i + 1) % n];
            const EdgeRows e = RowsOf(a, b, py, py);
            if (a.y != b.y && e.lo <= e.hi && CrossingX(a, b, py) < centre)
                ++left;
        }
        return (left & 1) != 0;
    }
    const std::size_t row = std::size_t(std::int64_t(py) - m_firstRow);
    const auto first = m_crossings.begin() + std::ptrdiff_t(m_rowStart[row]);
    const auto last = m_crossings.begin() + std::ptrdiff_t(m_rowStart[row + 1]);
    return ((std::lower_bound(first, last, centre) - first) & 1) != 0;
}
