#pragma once

#include "graph/ScatterPointArrays.h"

#include <cstdint>
#include <vector>

// The point pass on the processor (PointRasteriser) instead of OpenGL, for
// contexts whose renderer is itself a software one (Mesa's llvmpipe, softpipe,
// swrast), where it is many times quicker: the viewport's colour and depth
// are read back, the points drawn into them, and both written back. The
// environment variable KORDANE_GL_POINTS=1 keeps OpenGL's own points, for
// comparisons.
//
// Every call needs the context current with the framebuffer bound, the point
// state of ScatterSceneRenderer in force (depth test GL_LESS, src-alpha
// blending) and the matrices of the points set.
class SoftwarePointPass {
public:
    // True when the current context's points are drawn here.
    static bool Applies();
    // Draws the slice's points in the current matrices, viewport, depth range,
    // point size and smoothing (through OpenGL, by arrays' Draw, in a feedback
    // or selection pass). Returns the number handed over. When the copy of
    // the viewport cannot get its memory, OpenGL draws the slice's points itself.
    std::size_t Draw(const ScatterPointArrays::Slice& slice, ScatterPointArrays& arrays);
    // The rasteriser of the slice in the current matrices, viewport, depth
    // range, point size and smoothing, as OpenGL would draw its points now;
    // view gets what it was made from.
    static PointRasteriser CurrentRasteriser(const ScatterPointArrays::Slice& slice,
                                             PointRasteriser::View& view);
    // Gives the copy of the viewport back (the next Draw asks again).
    void Release();

private:
    // Kept between passes: a picture drawn in steps reads the same size again.
    std::vector<std::uint32_t> m_colour;
    std::vector<std::uint32_t> m_depth;
};
