#include "view/ScatterScene.h"

#include <algorithm>
#include <bit>
#include <cstdint>

namespace {

// Bit for bit, so that a NaN end compares equal to itself and a picture with
// one is not started afresh at every paint.
bool Same(float a, float b)
{
    return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

} // namespace

bool ScatterScene::SamePicture(const ScatterScene& o) const
{
    for (int axis = 0; axis < 3; ++axis)
        if (!Same(Min(axis), o.Min(axis)) || !Same(Max(axis), o.Max(axis)))
            return false;
    return m_points.SameView(o.m_points) && m_colours.data() == o.m_colours.data() &&
           m_colours.size() == o.m_colours.size() && Same(m_fPointSize, o.m_fPointSize) &&
           Same(m_fAngleX, o.m_fAngleX) && Same(m_fAngleY, o.m_fAngleY) &&
           m_bPerspective == o.m_bPerspective && m_crBackground == o.m_crBackground &&
           m_bDensity == o.m_bDensity &&
           std::equal(std::begin(m_strAxisNames), std::end(m_strAxisNames), std::begin(o.m_strAxisNames)) &&
           m_legend == o.m_legend;
}
