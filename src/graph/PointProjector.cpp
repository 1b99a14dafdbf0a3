#include "graph/PointProjector.h"

#include <cmath>

PointProjector::PointProjector(const double modelView[16], const double projection[16], const int viewport[4])
{
    for (int col = 0; col < 4; ++col)
        for (int row = 0; row < 4; ++row) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k)
                sum += projection[k * 4 + row] * modelView[col * 4 + k];
            m_m[col * 4 + row] = sum;
        }
    for (int i = 0; i < 4; ++i)
        m_viewport[i] = viewport[i];
}

bool PointProjector::Project(double x, double y, double z, float& wx, float& wy, float& depth) const
{
    const double* m = m_m;
    const double cx = m[0] * x + m[4] * y + m[8] * z + m[12];
    const double cy = m[1] * x + m[5] * y + m[9] * z + m[13];
    const double cz = m[2] * x + m[6] * y + m[10] * z + m[14];
    const double cw = m[3] * x + m[7] * y + m[11] * z + m[15];
    // Written so that a NaN anywhere fails the test.
    if (!(cw > 0.0 && cx >= -cw && cx <= cw && cy >= -cw && cy <= cw && cz >= -cw && cz <= cw))
        return false;
    const double inverse = 1.0 / cw;
    const double nx = cx * inverse;
    const double ny = cy * inverse;
    const double nz = cz * inverse;
    wx = float(m_viewport[0] + (nx + 1.0) * 0.5 * m_viewport[2]);
    wy = float(m_viewport[1] + (ny + 1.0) * 0.5 * m_viewport[3]);
    depth = float((nz + 1.0) * 0.5);
    return true;
}

void PointProjector::ProjectInRange(const PointColumns& points, const AxisRange& x, const AxisRange& y,
                                    const AxisRange& z, std::vector<ProjectedPoint>& drawn) const
{
    const int count = int(points.size());
    // With ordinary spans the in-range test and the cube mapping are written
    // out here, the very float operations of AxisRange, so that a million
    // points cost no function calls; a test holds both to the same bits.
    const auto plain = [](const AxisRange& r) { return r.span != 0.0f && std::isfinite(r.span); };
    const bool fast = plain(x) && plain(y) && plain(z);
    for (int i = 0; i < count; ++i) {
        const PlotPoint p = points[std::size_t(i)];
        PlotPoint c;
        if (fast) {
            if (!(x.min <= p.x && p.x <= x.max && y.min <= p.y && p.y <= y.max && z.min <= p.z &&
                  p.z <= z.max))
                continue;
            c.x = (p.x - x.min) / x.span - 0.5f;
            c.y = (p.y - y.min) / y.span - 0.5f;
            c.z = -((p.z - z.min) / z.span - 0.5f);
        } else {
            if (!AxisRange::InRange(p, x, y, z))
                continue;
            c = AxisRange::MapToCube(p, x, y, z);
        }
        ProjectedPoint out{i, 0.0f, 0.0f, 0.0f};
        if (Project(c.x, c.y, c.z, out.x, out.y, out.depth))
            drawn.push_back(out);
    }
}
