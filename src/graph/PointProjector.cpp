/*
 * Multiplies the two matrices once at construction, so that each point afterwards costs one
 * matrix-vector product, a clip test, one division and the viewport mapping.
 */
#include "graph/PointProjector.h"

#include <cmath>

PointProjector::PointProjector(const double modelView[16], const double projection[16], const int viewport[4])
{
    for (int col = 0; col < 4; ++col)
        for (int row = 0; row < 4; ++row) {
            double sum = 0.0;
            // Entry (row, col) sits at col * 4 + row, so k runs along a row of projection and down
            // a column of modelView.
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
    // The clip test let only cw > 0 through, so this never divides by zero.
    const double inverse = 1.0 / cw;
    const double nx = cx * inverse;
    const double ny = cy * inverse;
    const double nz = cz * inverse;
    // Maps -1..1 onto the viewport: with origin 10 and width 200, nx = 0.5 gives 10 + 1.5 * 0.5 *
    // 200 = 160.
    wx = float(m_viewport[0] + (nx + 1.0) * 0.5 * m_viewport[2]);
    wy = float(m_viewport[1] + (ny + 1.0) * 0.5 * m_viewport[3]);
    depth = float((nz + 1.0) * 0.5);
    return true;
}

void PointProjector::ProjectInRange(const PointColumns& points, const AxisRange& x, const AxisRange& y,
                                    const AxisRange& z, std::vector<ProjectedPoint>& drawn) const
{
    ForEachInRange(points, x, y, z, [&](const ProjectedPoint& p) { drawn.push_back(p); });
}
