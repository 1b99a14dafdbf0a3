#pragma once

#include "data/PointColumns.h"
#include "graph/AxisRange.h"

#include <cmath>
#include <cstddef>
#include <vector>

// Window position of a drawn point, tagged with the index of the point it
// belongs to, so that points that are not drawn never shift the pairing.
// x and y are window coordinates with the origin at the bottom left of the
// viewport (as OpenGL reports them), depth runs from 0 (near) to 1 (far).
struct ProjectedPoint {
    int index;
    float x;
    float y;
    float depth;
};

// Projects object coordinates to window coordinates the way OpenGL does for a
// vertex (and gluProject computes): clip = projection * modelView * (x, y, z, 1),
// then perspective division and the viewport transform with depth range 0..1.
// Matrices are column-major, as glGetDoublev returns them; the viewport is
// (x, y, width, height) as glGetIntegerv(GL_VIEWPORT) returns it.
class PointProjector {
public:
    PointProjector(const double modelView[16], const double projection[16], const int viewport[4]);

    // False when the vertex lies outside the view volume (-w <= x, y, z <= w
    // with w > 0), where OpenGL would clip the point away, or when a coordinate
    // is not a number; wx, wy and depth are then left alone.
    bool Project(double x, double y, double z, float& wx, float& wy, float& depth) const;

    // Appends, in index order, every one of the count points that passes the
    // in-range test of the three axes and survives the clip test, projected from
    // its position in the drawing cube (the vertex the scene draws for it).
    void ProjectInRange(const PointColumns& points, const AxisRange& x, const AxisRange& y,
                        const AxisRange& z, std::vector<ProjectedPoint>& drawn) const;
    // The same points, handed to visit(const ProjectedPoint&) one by one
    // instead of kept: no memory a point.
    template <class Visit>
    void ForEachInRange(const PointColumns& points, const AxisRange& x, const AxisRange& y,
                        const AxisRange& z, Visit&& visit) const
    {
        // With ordinary spans the in-range test and the cube mapping are
        // written out here, the very float operations of AxisRange, so that a
        // million points cost no function calls; a test holds both to the
        // same bits.
        const auto plain = [](const AxisRange& r) { return r.span != 0.0f && std::isfinite(r.span); };
        const bool fast = plain(x) && plain(y) && plain(z);
        const std::size_t count = points.size();
        for (std::size_t i = 0; i < count; ++i) {
            const PlotPoint p = points[i];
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
            ProjectedPoint out{int(i), 0.0f, 0.0f, 0.0f};
            if (Project(c.x, c.y, c.z, out.x, out.y, out.depth))
                visit(static_cast<const ProjectedPoint&>(out));
        }
    }

    // The combined projection * modelView matrix, column-major.
    const double* Matrix() const { return m_m; }

private:
    double m_m[16];
    double m_viewport[4];
};
