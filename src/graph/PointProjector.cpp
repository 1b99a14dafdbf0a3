#include "graph/PointProjector.h"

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
    const double nx = cx / cw;
    const double ny = cy / cw;
    const double nz = cz / cw;
    wx = float(m_viewport[0] + (nx + 1.0) * 0.5 * m_viewport[2]);
    wy = float(m_viewport[1] + (ny + 1.0) * 0.5 * m_viewport[3]);
    depth = float((nz + 1.0) * 0.5);
    return true;
}

void PointProjector::ProjectInRange(const PlotPoint* points, int count, const AxisRange& x, const AxisRange& y,
                                    const AxisRange& z, std::vector<ProjectedPoint>& drawn) const
{
    for (int i = 0; i < count; ++i) {
        const PlotPoint& p = points[i];
        if (!AxisRange::InRange(p, x, y, z))
            continue;
        const PlotPoint c = AxisRange::MapToCube(p, x, y, z);
        ProjectedPoint out{i, 0.0f, 0.0f, 0.0f};
        if (Project(c.x, c.y, c.z, out.x, out.y, out.depth))
            drawn.push_back(out);
    }
}
