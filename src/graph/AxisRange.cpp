#include "graph/AxisRange.h"

#include "data/ColumnRange.h"

#include <cmath>

AxisRange::AxisRange(float minimum, float maximum) : min(minimum), max(maximum), span(maximum - minimum)
{
}

float AxisRange::ToCube(float v) const
{
    if (span == 0.0f)
        return 0.0f;
    if (std::isfinite(span))
        return float((v - min) / span) - 0.5f;
    // Finite ends whose difference overflows single precision: do it in double.
    return float((double(v) - double(min)) / (double(max) - double(min)) - 0.5);
}

namespace {

enum class Direction { Up, Down };

float RoundToStep(float x, Direction direction)
{
    if (x == 0.0f)
        return 0.0f;
    if (!std::isfinite(x))
        return x;
    const float l = std::log10(std::fabs(x));
    const float k = std::trunc(l + 1.0f) - 5.0f;
    const float step = float(std::pow(10.0f, k));
    if (!std::isfinite(step) || step == 0.0f)
        return x;
    const float q = x / step;
    if (!std::isfinite(q))
        return x;
    const float n = direction == Direction::Up ? std::ceil(q) : std::floor(q);
    const float result = n * step;
    if (!std::isfinite(result))
        return x;
    // q and the product are rounded to single precision, so ceil(q) * step can
    // land just below x (0.1 gives 0.099999994) and the floor form just above:
    // the data's own end would then fall outside its axis. x itself is the
    // tightest end on the right side.
    const bool wrongSide = direction == Direction::Up ? result < x : result > x;
    return wrongSide ? x : result;
}

} // namespace

float AxisRange::RoundRangeUp(float x)
{
    return RoundToStep(x, Direction::Up);
}

float AxisRange::RoundRangeDown(float x)
{
    return RoundToStep(x, Direction::Down);
}

bool AxisRange::InRange(const PlotPoint& p, const AxisRange& x, const AxisRange& y, const AxisRange& z)
{
    return x.Contains(p.x) && y.Contains(p.y) && z.Contains(p.z);
}

PlotPoint AxisRange::MapToCube(const PlotPoint& p, const AxisRange& x, const AxisRange& y, const AxisRange& z)
{
    return PlotPoint{x.ToCube(p.x), y.ToCube(p.y), -z.ToCube(p.z)};
}

AxisRange::Extent AxisRange::ExtentOf(const PointColumns& points)
{
    // Column by column, as Add would find them point by point: the column's
    // ends where they pass the extent's starting values, NaN never an end.
    Extent e;
    const std::span<const float> columns[3] = {points.x, points.y, points.z};
    float* const maxima[3] = {&e.maxX, &e.maxY, &e.maxZ};
    float* const minima[3] = {&e.minX, &e.minY, &e.minZ};
    for (int axis = 0; axis < 3; ++axis) {
        const ColumnRange range = ColumnRange::Of(columns[axis]);
        if (!range.found)
            continue;
        if (range.max > *maxima[axis])
            *maxima[axis] = range.max;
        if (range.min < *minima[axis])
            *minima[axis] = range.min;
    }
    return e;
}

void AxisRange::FitRanges(ScatterScene& scene, const Extent& e, bool everyAxis)
{
    const float maxima[3] = {e.maxX, e.maxY, e.maxZ};
    const float minima[3] = {e.minX, e.minY, e.minZ};
    for (int axis = 0; axis < 3; ++axis)
        if (everyAxis || scene.Scaling(axis) == AxisScaling::Auto) {
            scene.Max(axis) = RoundRangeUp(maxima[axis]);
            scene.Min(axis) = RoundRangeDown(minima[axis]);
        }
}

void AxisRange::FitAutoscaled(ScatterScene& scene, const PointColumns& points)
{
    if (scene.m_bAutoX == AxisScaling::Fixed && scene.m_bAutoY == AxisScaling::Fixed &&
        scene.m_bAutoZ == AxisScaling::Fixed)
        return; // no axis to fit: no scan of the points
    FitRanges(scene, ExtentOf(points), false);
}
