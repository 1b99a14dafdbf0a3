#pragma once

#include "graph/LassoRegion.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// An independent even-odd test of pixel (px, py) at its centre: the classic
// crossing-number walk over every edge of the outline. Slow, but simple enough
// to trust as the reference the region's row spans are checked against.
inline bool LassoReferenceInside(const std::vector<LassoRegion::Vertex>& p, int px, int py)
{
    if (p.size() < 3)
        return false;
    const double cx = px + 0.5;
    const double cy = py + 0.5;
    bool inside = false;
    for (std::size_t i = 0; i < p.size(); ++i) {
        const LassoRegion::Vertex a = p[i];
        const LassoRegion::Vertex b = p[(i + 1) % p.size()];
        if ((a.y > cy) != (b.y > cy) &&
            a.x + (cy - a.y) * (double(std::int64_t(b.x) - a.x) / double(std::int64_t(b.y) - a.y)) < cx)
            inside = !inside;
    }
    return inside;
}
