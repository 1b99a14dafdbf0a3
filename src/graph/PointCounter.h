#pragma once

#include "data/WorkerThreads.h"
#include "graph/PointRasteriser.h"

#include <span>

class DensityCounts;

// The density view's counting pass: counts the points on a grid where a
// PointRasteriser would draw them, but at every depth, with no depth test.
// The placing (transform, in-range and clip tests), the point size and the
// split into parts are the rasteriser's own, so a pixel is counted for every
// point that would cover it in the depth test's picture.
//
// Holds a copy of the rasteriser (a few hundred bytes), so one may be made
// for every pass and outlive the rasteriser it came from.
class PointCounter {
public:
    explicit PointCounter(const PointRasteriser& placing) : m_placing(placing) {}

    // Counts the points as PointRasteriser::Draw would place them, but at every depth: each
    // pixel a point covers gets one more point of its colour in grids[0],
    // whose grid is the picture of its width x height pixels from (left,
    // bottom). That grid is not emptied first, so the runs of a picture add
    // up. Further grids of the same size are the other threads' scratch
    // (emptied here, then added to grids[0]); up to threads parts, no more
    // than there are grids (fewer when a scratch grid's memory cannot be had).
    // Returns the part of the grid that may have changed, empty when nothing
    // was counted (no grids, an empty grids[0], no points or no colours, or a
    // rasteriser that covers no pixel). A part whose thread cannot be had
    // (startThread, empty for std::jthread, fails) is counted on the calling
    // thread, to the same counts.
    PointRasteriser::Rect Count(std::span<DensityCounts> grids, int left, int bottom,
                                const PointRasteriser::Points& points, int threads,
                                const WorkerThreads::StartFunction& startThread = {}) const;

private:
    // One part's points into one grid, on the calling thread.
    void CountPart(DensityCounts& grid, int left, int bottom, const PointRasteriser::Points& points,
                   PointRasteriser::Rect& touched) const;

    PointRasteriser m_placing;
};
