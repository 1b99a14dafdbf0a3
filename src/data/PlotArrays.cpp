/*
 * Turns a column-wise feature table into the per-point coordinates and colours a plot draws.
 * Positions count dimensions from 1, so column index is position minus 1, and colour position 0
 * means no dimension. Both fill routines clamp positions before indexing, and write into
 * caller-owned arrays that need room for the table's point count.
 */
#include "data/PlotArrays.h"

#include "data/ColourScale.h"
#include "data/ColumnRange.h"

#include <algorithm>

const COLORREF PlotArrays::kDefaultColours[kDefaultPoints] = {
    0x0000FF, // red
    0x00FFFF, // yellow
    0xFFFF00, // cyan
    0xFF00FF, // magenta
};

bool PlotArrays::FillDefaultTable(FeatureTable& table)
{
    // One row per dimension, one column per point: the third point reads down as (0.5, 1, 0).
    static constexpr float kValues[kDefaultDims][kDefaultPoints] = {
        {0.0f, 1.0f, 0.5f, 0.5f},
        {0.0f, 1.0f, 1.0f, 0.5f},
        {0.0f, 1.0f, 0.0f, 0.5f},
    };
    if (!table.Allocate(kDefaultDims, kDefaultPoints))
        return false;
    for (int d = 0; d < kDefaultDims; ++d)
        std::copy(std::begin(kValues[d]), std::end(kValues[d]), table.MutableColumn(std::size_t(d)).begin());
    return true;
}

PlotArrays::Positions PlotArrays::DefaultPositions(int dimCount)
{
    Positions p;
    p.x = 1;
    p.y = dimCount >= 2 ? 2 : 1;
    p.z = dimCount >= 3 ? 3 : (dimCount == 2 ? 2 : 1);
    p.colour = 0;
    return p;
}

// The inner max keeps the upper bound from dropping below 1, as std::clamp requires. With no
// dimensions the result is still 1, so callers must rule out an empty table before indexing.
int PlotArrays::ClampAxis(int position, int dimCount)
{
    return std::clamp(position, 1, std::max(1, dimCount));
}

int PlotArrays::ClampColour(int position, int dimCount)
{
    return std::clamp(position, 0, std::max(0, dimCount));
}

void PlotArrays::FillPlotPoints(const FeatureTable& table, int px, int py, int pz, PlotPoint* points)
{
    const int dims = int(table.columns.size());
    // Returns with points untouched; clamping alone would still index column 0 here.
    if (dims == 0 || points == nullptr)
        return;
    // With two columns, pz = 3 clamps to 2 and reads index 1, so z repeats the second column.
    const std::span<const float> cx = table.columns[std::size_t(ClampAxis(px, dims) - 1)];
    const std::span<const float> cy = table.columns[std::size_t(ClampAxis(py, dims) - 1)];
    const std::span<const float> cz = table.columns[std::size_t(ClampAxis(pz, dims) - 1)];
    const std::size_t n = table.columns.PointCount();
    for (std::size_t i = 0; i < n; ++i)
        points[i] = PlotPoint{cx[i], cy[i], cz[i]};
}

void PlotArrays::FillColours(const FeatureTable& table, int c, COLORREF* colours)
{
    if (colours == nullptr)
        return;
    const int dims = int(table.columns.size());
    const std::size_t n = table.columns.PointCount();
    // Clamping first sends negative positions, and every position on a table without columns, to
    // the plain red branch.
    c = ClampColour(c, dims);
    if (c == 0) {
        std::fill(colours, colours + n, kRed);
        return;
    }
    const std::span<const float> column = table.Column(std::size_t(c - 1));
    const std::size_t count = column.size();
    if (count == 0)
        return;
    // NaN values are never an end of the range; a column of NaN only is
    // coloured against the widest range (every index then comes out the same).
    const ColumnRange range = ColumnRange::Of(std::span<const float>(column.data(), count));
    const float lo = range.found ? range.min : 3.4028235e38f;
    const float hi = range.found ? range.max : -3.4028235e38f;
    for (std::size_t i = 0; i < count; ++i)
        colours[i] = ColourScale::Entry(ColourScale::IndexOf(column[i], lo, hi));
}
