#include "graph/ScatterPointArrays.h"

#include "graph/AxisRange.h"
#include "graph/PointSubset.h"

#include <GL/gl.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <new>

// A COLORREF (0x00BBGGRR) lies in memory as red, green, blue, 0: OpenGL reads
// the first three bytes of each as the colour.
static_assert(std::endian::native == std::endian::little);
static_assert(sizeof(COLORREF) == 4);

void ScatterPointArrays::Update(const PlotPoint* points, const COLORREF* colours, int count,
                                const float ranges[6])
{
    if (!m_bDirty && points == m_pPoints && colours == m_pColours && count == m_nPoints &&
        std::memcmp(ranges, m_ranges, sizeof m_ranges) == 0)
        return;
    m_bDirty = false;
    m_bShort = false;
    m_bPartValid = false;
    std::vector<std::int16_t>().swap(m_partCube);
    std::vector<std::uint32_t>().swap(m_partColours);
    m_pPoints = points;
    m_pColours = colours;
    m_nPoints = count;
    std::memcpy(m_ranges, ranges, sizeof m_ranges);

    if (points == nullptr || colours == nullptr || count <= 0) {
        std::vector<std::int16_t>().swap(m_cube);
        return;
    }
    const AxisRange rx(ranges[0], ranges[1]), ry(ranges[2], ranges[3]), rz(ranges[4], ranges[5]);
    const std::size_t n = std::size_t(count);
    if (m_cube.size() != n * kStride) {
        // No spare capacity left from a larger table, and the old positions
        // given back before the new ones are asked for.
        std::vector<std::int16_t>().swap(m_cube);
        try {
            std::vector<std::int16_t>(n * kStride).swap(m_cube);
        } catch (const std::bad_alloc&) {
            // Drawn without points; a later Update (new data, new ranges, or
            // PointsChanged) tries again.
            m_bShort = true;
            m_bDirty = true;
            return;
        }
    }
    // The cube's -0.5 .. 0.5 in steps of 1/kScale (MapToCube stays within it).
    auto fixed = [](float v) { return std::int16_t(std::lround(double(v) * kScale)); };
    std::int16_t* out = m_cube.data();
    for (std::size_t i = 0; i < n; ++i, out += kStride) {
        if (AxisRange::InRange(points[i], rx, ry, rz)) {
            const PlotPoint c = AxisRange::MapToCube(points[i], rx, ry, rz);
            out[0] = fixed(c.x), out[1] = fixed(c.y), out[2] = fixed(c.z), out[3] = kScale;
        } else {
            out[0] = out[1] = out[2] = kOutside, out[3] = 1;
        }
    }
}

ScatterPointArrays::Slice ScatterPointArrays::Run(std::size_t first, std::size_t count) const
{
    const std::size_t n = Count();
    if (first >= n)
        return {};
    return {m_cube.data() + first * kStride, m_pColours + first, std::min(count, n - first)};
}

ScatterPointArrays::Slice ScatterPointArrays::Part(std::size_t wanted)
{
    const std::size_t n = Count();
    if (n == 0)
        return {};
    const std::uint32_t limit = PointSubset::Limit(wanted, n);
    if (!m_bPartValid || limit != m_partLimit)
        BuildPart(limit);
    return {m_partCube.data(), m_partColours.data(), m_partColours.size()};
}

std::size_t ScatterPointArrays::Draw(const Slice& slice)
{
    if (slice.count == 0)
        return 0;
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    for (std::size_t done = 0; done < slice.count;) {
        const std::size_t run = std::min(kMaxRun, slice.count - done);
        glVertexPointer(4, GL_SHORT, 0, slice.positions + done * kStride);
        glColorPointer(3, GL_UNSIGNED_BYTE, sizeof(COLORREF), slice.colours + done);
        glDrawArrays(GL_POINTS, 0, GLsizei(run));
        done += run;
    }
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    return slice.count;
}

void ScatterPointArrays::BuildPart(std::uint32_t limit)
{
    m_bPartValid = true;
    m_partLimit = limit;
    m_partCube.clear();
    m_partColours.clear();
    const std::size_t n = Count();
    try {
        // Only points in range: a part of points that are not drawn would draw
        // less than its size promises.
        for (std::size_t i = 0; i < n; ++i) {
            if (!Inside(i) || !PointSubset::Contains(std::uint32_t(i), limit))
                continue;
            const std::int16_t* c = &m_cube[i * kStride];
            m_partCube.insert(m_partCube.end(), c, c + kStride);
            m_partColours.push_back(m_pColours[i] | 0xFF000000u);
        }
    } catch (const std::bad_alloc&) {
        // No part while the view moves: the whole picture follows when it rests.
        std::vector<std::int16_t>().swap(m_partCube);
        std::vector<std::uint32_t>().swap(m_partColours);
    }
}

std::vector<std::int32_t> ScatterPointArrays::DrawOrder() const
{
    std::vector<std::int32_t> order;
    const std::size_t n = Count();
    for (std::size_t i = 0; i < n; ++i)
        if (Inside(i))
            order.push_back(std::int32_t(i));
    return order;
}
