#pragma once

#include "data/Colour.h"
#include "data/PlotPoint.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// The points as OpenGL draws them, and the ways of drawing them: all at once,
// a run of them (a slice of a picture completed in steps), or a stable
// representative part (while the view moves).
//
// Memory: one cube position a point, in index order, is all that is kept for a
// full picture: four 16-bit numbers (8 bytes) x, y, z, w with the position
// x/w, y/w, z/w. A point in range has w = kScale and lies within 1/kScale of
// a cube unit (a thirtieth of a pixel in a 1000-pixel window) of its exact
// position; a point outside the axis ranges (or with a NaN coordinate) has
// w = 1 and lies tens of thousands of units away, far beyond the view volume,
// where OpenGL clips it, so no separate list of drawn points is needed. The colours are read from the
// caller's colour array as they stand (its red, green and blue bytes), so a
// colour changed in place shows at the next picture without a copy. A part
// keeps its own small copy of positions and colours (16 bytes a point of the
// part), rebuilt when its size, the data or the ranges change.
//
// The draw calls need a current context; the rest does not.
class ScatterPointArrays {
public:
    // The w of a point in range: the cube's -0.5 .. 0.5 are -kScale/2 .. kScale/2.
    static constexpr std::int16_t kScale = 32766;
    // A point outside the ranges: (kOutside, kOutside, kOutside) with w = 1.
    static constexpr std::int16_t kOutside = 32767;
    // The largest run handed to OpenGL in one call: the driver copies the
    // client arrays of each call, so a bounded run bounds that copy.
    static constexpr std::size_t kMaxRun = std::size_t(1) << 16;
    // The numbers of one position.
    static constexpr std::size_t kStride = 4;

    // Makes the positions fit the points, colours and ranges (ranges as
    // minX, maxX, minY, maxY, minZ, maxZ); rebuilt only when one of them changed
    // or after Invalidate. Without points or colours nothing is drawn, and
    // neither when the positions' memory cannot be had (see Short).
    void Update(const PlotPoint* points, const COLORREF* colours, int count, const float ranges[6]);
    // True when the last Update had points but no memory for their positions:
    // a picture then lacks its points, and the next Update tries again.
    bool Short() const { return m_bShort; }
    // The point or colour arrays were changed in place.
    void Invalidate() { m_bDirty = true; }

    // The points a full picture hands to OpenGL (every point, in range or not).
    std::size_t Count() const { return m_pColours != nullptr ? m_cube.size() / kStride : 0; }

    // Points handed over together: kStride positions and one colour (red,
    // green, blue bytes; the fourth is not read) a point.
    struct Slice {
        const std::int16_t* positions = nullptr;
        const COLORREF* colours = nullptr;
        std::size_t count = 0;
    };
    // Points first .. first + count - 1, in index order (empty past the end).
    Slice Run(std::size_t first, std::size_t count) const;
    // The part of about wanted points (see PointSubset), in index order; empty
    // when its copy cannot get its memory.
    Slice Part(std::size_t wanted);

    // Draws the slice's points (those in range) in the current matrices and
    // point size, in order. Returns the number handed over.
    static std::size_t Draw(const Slice& slice);

    // The index of every point a full picture draws, in drawing order.
    std::vector<std::int32_t> DrawOrder() const;

private:
    void BuildPart(std::uint32_t limit);
    bool Inside(std::size_t i) const { return m_cube[i * kStride + 3] == kScale; }

    std::vector<std::int16_t> m_cube;
    const PlotPoint* m_pPoints = nullptr;
    const COLORREF* m_pColours = nullptr;
    int m_nPoints = -1;
    float m_ranges[6] = {};
    bool m_bDirty = true;
    bool m_bShort = false;

    // The part drawn while the view moves, and the rank limit it was made for.
    std::vector<std::int16_t> m_partCube;
    std::vector<std::uint32_t> m_partColours;
    std::uint32_t m_partLimit = 0;
    bool m_bPartValid = false;
};
