#pragma once

#include "data/PointColumns.h"
#include "graph/AxisRange.h"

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

    // The combined projection * modelView matrix, column-major.
    const double* Matrix() const { return m_m; }

private:
    double m_m[16];
    double m_viewport[4];
};
