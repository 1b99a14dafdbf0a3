#pragma once

#include "data/Colour.h"
#include "graph/DensityCounts.h"
#include "graph/ScatterPointArrays.h"

#include <cstdint>
#include <vector>

// The density view's point pass: the points are counted on the processor
// (DensityCounts, whatever the renderer) in the current matrices, viewport,
// point size and smoothing, and the counts shown as colours over what the
// viewport holds (pixels without points keep it).
//
// Every call needs the context current with the framebuffer bound.
class DensityPass {
public:
    // Empties the counts for a new picture of the current viewport; false when
    // their memory cannot be had (nothing is counted or shown then).
    bool Begin();
    // True when the counts belong to a picture of the current viewport's size.
    bool Fits() const;
    // Counts the slice's points. Returns the number handed over.
    std::size_t Add(const ScatterPointArrays::Slice& slice);
    // The largest count so far.
    std::uint32_t Top() const { return Counts().Top(); }
    // Writes the counts (each times scale) as colours under top over
    // background into the viewport.
    void Show(COLORREF background, double top, double scale);
    // Gives the counts and the copy of the viewport back.
    void Release();

private:
    const DensityCounts& Counts() const { return m_grids.front(); }

    // The picture's counts first, then one scratch grid for each further thread.
    std::vector<DensityCounts> m_grids = std::vector<DensityCounts>(1);
    std::vector<std::uint32_t> m_colour;
};
