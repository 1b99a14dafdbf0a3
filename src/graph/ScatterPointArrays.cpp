/*
 * Turns table columns and a colour array into OpenGL point draws without copying the whole table.
 * Update stores the views and the mapping; Run and Part then describe which points to draw as a
 * Slice, and Draw tests, maps and sends them in batches. A Slice only points into this object and
 * the caller's arrays, so it must be used before the next Update, or before a Part call that
 * rebuilds the index list.
 */
#include "graph/ScatterPointArrays.h"

#include "graph/PointSubset.h"

#include <GL/gl.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

// A COLORREF (0x00BBGGRR) lies in memory as red, green, blue, 0: OpenGL reads
// the first three bytes of each as the colour.
static_assert(std::endian::native == std::endian::little);
static_assert(sizeof(COLORREF) == 4);

void ScatterPointArrays::Update(const PointColumns& points, const COLORREF* colours, const float ranges[6])
{
    // The ranges are compared as bytes, so a NaN limit equals itself and does not force a rebuild
    // at each call.
    if (points.SameView(m_points) && colours == m_pColours &&
        std::memcmp(ranges, m_ranges, sizeof m_ranges) == 0)
        return;
    m_bPartValid = false;
    // Swapping with an empty vector gives the memory back, which clear() would not do.
    std::vector<std::uint32_t>().swap(m_part);
    // Points and colours are kept together or dropped together, so Count() is 0 when either is
    // lacking.
    m_points = colours != nullptr ? points : PointColumns();
    m_pColours = m_points.empty() ? nullptr : colours;
    std::memcpy(m_ranges, ranges, sizeof m_ranges);
    m_mapping = CubeMapping(AxisRange(ranges[0], ranges[1]), AxisRange(ranges[2], ranges[3]),
                            AxisRange(ranges[4], ranges[5]));
}

ScatterPointArrays::Slice ScatterPointArrays::Run(std::size_t first, std::size_t count) const
{
    const std::size_t n = Count();
    // This test also keeps n - first below from wrapping round. With 100 points, first 90 and
    // count 50 give a slice of 10.
    if (first >= n)
        return {};
    Slice slice;
    slice.points = {
        m_points.x.data(),         m_points.y.data(), m_points.z.data(), m_pColours, nullptr, first,
        std::min(count, n - first)};
    slice.mapping = &m_mapping;
    return slice;
}

ScatterPointArrays::Slice ScatterPointArrays::Part(std::size_t wanted)
{
    if (Count() == 0)
        return {};
    if (!m_bPartValid || wanted != m_partWanted)
        BuildPart(wanted);
    Slice slice;
    slice.points = {m_points.x.data(), m_points.y.data(), m_points.z.data(), m_pColours, m_part.data(), 0,
                    m_part.size()};
    slice.mapping = &m_mapping;
    return slice;
}

void ScatterPointArrays::BuildPart(std::size_t wanted)
{
    // Marked valid before the work, so a part that failed for memory stays empty and is not tried
    // again at each frame, until the size, data or ranges change or Invalidate is called.
    m_bPartValid = true;
    m_partWanted = wanted;
    const PointSubset order(Count());
    const float* x = m_points.x.data();
    const float* y = m_points.y.data();
    const float* z = m_points.z.data();
    try {
        // Only points in range: a part of points that are not drawn would draw
        // less than its size promises.
        m_part.reserve(std::min(wanted, Count()));
        const PointSubset::Cost cost = order.Choose(
            wanted, [&](std::uint32_t i) { return m_mapping.Inside(x[i], y[i], z[i]); }, m_part);
        // With 1,000,000 points and 50,000 places visited, each point of the part stands for 20.
        m_partScale = cost.visited == 0 ? 1.0 : double(Count()) / double(cost.visited);
    } catch (const std::bad_alloc&) {
        // No part while the view moves: the whole picture follows when it rests.
        std::vector<std::uint32_t>().swap(m_part);
    }
}

std::size_t ScatterPointArrays::Draw(const Slice& slice)
{
    const PointRasteriser::Points& p = slice.points;
    if (p.Empty() || p.colours == nullptr || slice.mapping == nullptr)
        return 0;
    if (m_run.size() != kMaxRun) {
        try {
            m_run.resize(kMaxRun);
        } catch (const std::bad_alloc&) {
            m_bShort = true;
            return 0;
        }
    }
    m_bShort = false;
    const CubeMapping& m = *slice.mapping;
    const AxisRange rx(m.low[0], m.high[0]), ry(m.low[1], m.high[1]), rz(m.low[2], m.high[2]);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    // The pointers are set once for all batches: m_run is not resized in the loop, and
    // glDrawArrays has read the client memory when it returns, so each batch can overwrite the
    // last.
    glVertexPointer(3, GL_FLOAT, sizeof(Vertex), &m_run[0].x);
    glColorPointer(3, GL_UNSIGNED_BYTE, sizeof(Vertex), &m_run[0].colour);
    std::size_t filled = 0;
    auto flush = [&] {
        if (filled > 0)
            glDrawArrays(GL_POINTS, 0, GLsizei(filled));
        filled = 0;
    };
    const std::size_t end = p.first + p.count;
    for (std::size_t k = p.first; k < end; ++k) {
        // For a part, k is a place in the index list; for a run it is the point's own index.
        const std::size_t i = p.indices != nullptr ? p.indices[k] : k;
        const PlotPoint v{p.x[i], p.y[i], p.z[i]};
        if (!m.Inside(v.x, v.y, v.z))
            continue;
        // The cube position as the mapping of the axes gives it, in single
        // precision as OpenGL takes it.
        const PlotPoint c = AxisRange::MapToCube(v, rx, ry, rz);
        m_run[filled++] = {c.x, c.y, c.z, p.colours[i] | 0xFF000000u};
        if (filled == kMaxRun)
            flush();
    }
    // Sends the remainder: 150,000 points in range make two batches of 65,536 and this one of
    // 18,928.
    flush();
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    // Points skipped as out of range count too, so the result measures progress through the slice,
    // not dots drawn.
    return p.count;
}

std::vector<std::int32_t> ScatterPointArrays::DrawOrder() const
{
    std::vector<std::int32_t> order;
    const std::size_t n = Count();
    for (std::size_t i = 0; i < n; ++i)
        if (m_mapping.Inside(m_points.x[i], m_points.y[i], m_points.z[i]))
            order.push_back(std::int32_t(i));
    return order;
}
