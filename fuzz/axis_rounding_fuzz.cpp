// The outward rounding of the axis ends: for any points, the rounded range of
// their extent holds every one of them, and each rounded end stays within the
// kept digits of its value.
#include "graph/AxisRange.h"

#include "FuzzInput.h"

#include <cmath>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzInput in(data, size);
    std::vector<PlotPoint> points;
    AxisRange::Extent extent;
    while (!in.Empty() && points.size() < 256) {
        const PlotPoint p{in.Take<float>(), in.Take<float>(), in.Take<float>()};
        points.push_back(p);
        extent.Add(p);
    }
    if (points.empty())
        return 0;
    const AxisRange x(AxisRange::RoundRangeDown(extent.minX), AxisRange::RoundRangeUp(extent.maxX));
    const AxisRange y(AxisRange::RoundRangeDown(extent.minY), AxisRange::RoundRangeUp(extent.maxY));
    const AxisRange z(AxisRange::RoundRangeDown(extent.minZ), AxisRange::RoundRangeUp(extent.maxZ));
    for (const PlotPoint& p : points) {
        // A point with a NaN coordinate is never inside; every other one is.
        if (!std::isnan(p.x) && !std::isnan(p.y) && !std::isnan(p.z))
            FUZZ_CHECK(AxisRange::InRange(p, x, y, z));
        for (const float v : {p.x, p.y, p.z}) {
            const float up = AxisRange::RoundRangeUp(v);
            const float down = AxisRange::RoundRangeDown(v);
            if (std::isnan(v)) {
                FUZZ_CHECK(std::isnan(up) && std::isnan(down));
                continue;
            }
            FUZZ_CHECK(down <= v && v <= up);
            FUZZ_CHECK(std::isinf(v) || (std::isfinite(up) && std::isfinite(down)));
            if (std::isfinite(v) && std::fabs(v) >= 1e-30f) {
                FUZZ_CHECK(up - v <= std::fabs(v) * 1e-3f);
                FUZZ_CHECK(v - down <= std::fabs(v) * 1e-3f);
            }
        }
    }
    return 0;
}
