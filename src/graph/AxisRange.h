#pragma once

#include "data/PlotPoint.h"
#include "data/PointColumns.h"
#include "view/ScatterScene.h"

#include <span>

// One axis range of the scatter graph and the arithmetic on it: the in-range
// test, the mapping into the drawing cube (-0.5 to 0.5) and the outward rounding
// of autoscaled ends to a step that keeps five significant digits (four below 0.1).
class AxisRange {
public:
    AxisRange(float minimum, float maximum);

    // minimum <= v <= maximum, both ends included; NaN fails.
    bool Contains(float v) const { return min <= v && v <= max; }
    // (v - min) / (max - min) - 0.5 in single precision. A zero span (equal ends)
    // maps every value to 0, the middle of the axis, rather than to NaN.
    float ToCube(float v) const;

    // x rounded towards plus infinity (Up) or minus infinity (Down) to its range
    // step. 0 gives 0. The result never lies on the wrong side of x: where single
    // precision would put it there, x itself is returned. Where x, the step or the
    // result is not finite (infinities, NaN, steps that underflow below about
    // 1e-42, products that overflow near the largest float) x is returned unchanged.
    static float RoundRangeUp(float x);
    static float RoundRangeDown(float x);

    // The point-wise forms for the three axes of the graph; Z is negated so that
    // larger Z values lie further into the screen.
    static bool InRange(const PlotPoint& p, const AxisRange& x, const AxisRange& y, const AxisRange& z);
    static PlotPoint MapToCube(const PlotPoint& p, const AxisRange& x, const AxisRange& y,
                               const AxisRange& z);

    float min;
    float max;
    float span;

    // The running ends of the three coordinates over some points: a value
    // replaces an end only when strictly beyond it, so NaN never does. With no
    // point added the maxima stay at -FLT_MAX and the minima at +FLT_MAX.
    struct Extent {
        float maxX = -3.4028235e38f, maxY = -3.4028235e38f, maxZ = -3.4028235e38f;
        float minX = 3.4028235e38f, minY = 3.4028235e38f, minZ = 3.4028235e38f;

        void Add(const PlotPoint& p)
        {
            if (p.x > maxX)
                maxX = p.x;
            if (p.x < minX)
                minX = p.x;
            if (p.y > maxY)
                maxY = p.y;
            if (p.y < minY)
                minY = p.y;
            if (p.z > maxZ)
                maxZ = p.z;
            if (p.z < minZ)
                minZ = p.z;
        }
    };

    // The running ends over every one of points.
    static Extent ExtentOf(const PointColumns& points);
    // Sets the ends of scene's axes to e rounded outward: every axis, or only
    // those whose scaling is Auto. The one rule of autoscaling, whether it
    // covers every point or a lasso's.
    static void FitRanges(ScatterScene& scene, const Extent& e, bool everyAxis);
    // Autoscales scene on points: FitRanges over their extent, autoscaled axes only.
    static void FitAutoscaled(ScatterScene& scene, const PointColumns& points);
};
