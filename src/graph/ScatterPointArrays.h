#pragma once

#include "data/Colour.h"
#include "data/PointColumns.h"
#include "graph/CubeMapping.h"
#include "graph/PointRasteriser.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// The points as a pass draws them, and the ways of drawing them: all at once,
// a run of them (a slice of a picture completed in steps), or a stable
// representative part (while the view moves).
//
// Memory: nothing a point. The positions are the table's columns as they
// stand, tested against the ranges and mapped into the drawing cube as they
// are drawn (CubeMapping), and the colours are read from the caller's colour
// array (its red, green and blue bytes), so a value or colour changed in
// place shows at the next picture without a copy. OpenGL gets its vertices
// run by run from a buffer of at most kMaxRun points; a part keeps the list
// of its points' indices (4 bytes a point of the part), made again when its
// size, the data or the ranges change.
//
// The draw calls need a current context; the rest does not.
class ScatterPointArrays {
public:
    // The most points handed to OpenGL in one call: the driver copies the
    // client arrays of each call, and the buffer they are made in is bounded.
    static constexpr std::size_t kMaxRun = std::size_t(1) << 16;

    // Takes the points, colours and ranges (minX, maxX, minY, maxY, minZ,
    // maxZ); the part is made again only when one of them changed or after
    // Invalidate. Without points or colours nothing is drawn.
    void Update(const PointColumns& points, const COLORREF* colours, const float ranges[6]);
    // True when the last draw had points but no memory for the buffer OpenGL
    // draws from: a picture then lacks its points, and the next draw tries again.
    bool Short() const { return m_bShort; }
    // The point or colour arrays were changed in place.
    void Invalidate() { m_bPartValid = false; }

    // The points a full picture hands over (every point, in range or not).
    std::size_t Count() const { return m_pColours != nullptr ? m_points.size() : 0; }

    // Points handed over together, and the mapping they are drawn in.
    struct Slice {
        PointRasteriser::Points points;
        const CubeMapping* mapping = nullptr;
        std::size_t Size() const { return points.count; }
    };
    // Points first .. first + count - 1, in index order (empty past the end).
    Slice Run(std::size_t first, std::size_t count) const;
    // The part of about wanted points (see PointSubset), in index order; empty
    // when its list cannot get its memory.
    Slice Part(std::size_t wanted);

    // How many points of the table each point of the last part stands for:
    // the table's size over the places its choice visited (1 for the whole).
    double PartScale() const { return m_partScale; }

    // Draws the slice's points that are in range through OpenGL in the
    // current matrices and point size, in order. Returns the number handed over.
    std::size_t Draw(const Slice& slice);

    // The index of every point a full picture draws, in drawing order.
    std::vector<std::int32_t> DrawOrder() const;

private:
    void BuildPart(std::size_t wanted);

    PointColumns m_points;
    const COLORREF* m_pColours = nullptr;
    float m_ranges[6] = {};
    CubeMapping m_mapping{AxisRange(0.0f, 1.0f), AxisRange(0.0f, 1.0f), AxisRange(0.0f, 1.0f)};
    bool m_bShort = false;

    // The part drawn while the view moves, and the size it was made for.
    std::vector<std::uint32_t> m_part;
    std::size_t m_partWanted = 0;
    double m_partScale = 1.0;
    bool m_bPartValid = false;

    // One run of vertices as OpenGL takes them: cube position and colour.
    struct Vertex {
        float x, y, z;
        std::uint32_t colour;
    };
    std::vector<Vertex> m_run;
};
