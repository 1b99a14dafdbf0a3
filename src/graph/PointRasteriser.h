#pragma once

#include "data/Colour.h"
#include "data/WorkerThreads.h"

class DensityCounts;

#include <cstddef>
#include <cstdint>

// Draws points into a copy of a framebuffer's colour and depth the way a
// software OpenGL renderer (Mesa's llvmpipe) draws them with a depth test of
// GL_LESS, at a tenth of its cost. The caller reads the picture back, lets
// this draw, and writes it back.
//
// The rules followed, as measured on llvmpipe: a point is transformed by the
// matrix, dropped when its clip-space w is not positive or x, y or z lies
// outside -w .. w (a wide point whose centre lies outside the view is not
// drawn at all, even where it would reach into it), divided by w and put
// through the viewport and depth range. A smooth point covers the pixels whose centres lie strictly
// within size / 2 of its window position (a size below 2 counts as 2), fully:
// llvmpipe gives its rim no partial coverage, so blending leaves the colour
// as it is. A square point covers the pixels whose centres lie in
// (p - s/2, p + s/2] on both axes, s the size cut to whole pixels (at least
// 1). Each pixel of a point that passes the depth test (GL_LESS) takes the
// point's colour (alpha 255) and depth. Points are drawn in the order given,
// so at equal depth the first one stays.
//
// Work splits into horizontal bands of the picture, one thread each; every
// band draws, in order, the points that reach into it, so the picture is the
// same for any number of threads. No pixel outside the picture is touched.
class PointRasteriser {
public:
    // Where the pictures come from: what OpenGL reports for the points' pass.
    struct View {
        // Projection times model-view, column by column as glGetDoublev gives it.
        double matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        // x, y, width, height of the viewport in window pixels.
        int viewport[4] = {0, 0, 0, 0};
        double depthNear = 0.0;
        double depthFar = 1.0;
    };

    // The picture drawn into: width x height window pixels from (left, bottom),
    // rows bottom-up. Colour as glReadPixels gives GL_RGBA, GL_UNSIGNED_BYTE
    // (red, green, blue, alpha bytes); depth as GL_DEPTH_COMPONENT,
    // GL_UNSIGNED_INT, of which a 24-bit depth buffer fills the top 24 bits.
    struct Picture {
        std::uint32_t* colour = nullptr;
        std::uint32_t* depth = nullptr;
        int left = 0;
        int bottom = 0;
        int width = 0;
        int height = 0;
    };

    // A size of 0 or less draws nothing (OpenGL refuses such a size).
    PointRasteriser(const View& view, float pointSize, bool smooth);

    // Pixels [left, right) x [bottom, top) of a picture.
    struct Rect {
        int left = 0;
        int bottom = 0;
        int right = 0;
        int top = 0;
        bool Empty() const { return right <= left || top <= bottom; }
        void Add(const Rect& r);
    };

    // Draws count points: positions are x, y, z, w of each (homogeneous, 16-bit),
    // colours the red, green and blue bytes of each (the fourth byte is
    // ignored: points are opaque). threads bands (1 or more; few points use
    // one). Returns the part of the picture that may have changed, empty when
    // nothing was drawn (an empty picture or empty arrays). A band whose
    // thread cannot be had (startThread, empty for std::jthread, fails) is
    // drawn on the calling thread, to the same picture.
    Rect Draw(const Picture& picture, const std::int16_t* positions, const COLORREF* colours,
              std::size_t count, int threads, const WorkerThreads::StartFunction& startThread = {}) const;

    // Counts the points as Draw would place them, but at every depth: each
    // pixel a point covers gets one more point of its colour in counts, whose
    // grid is the picture of width x height pixels from (left, bottom). The
    // grid is not emptied first, so runs of a picture add up. Returns the part
    // of the grid that may have changed.
    Rect Count(DensityCounts& counts, int left, int bottom, const std::int16_t* positions,
               const COLORREF* colours, std::size_t count, int threads,
               const WorkerThreads::StartFunction& startThread = {}) const;

    // The number of bands worth running on this machine.
    static int DefaultThreads();

private:
    struct Spot;
    // The window position and depth of a point in the view whose normalised
    // device y lies within lowY .. highY; false for any other.
    bool Place(const std::int16_t* position, double lowY, double highY, Spot& spot) const;
    // The bands of a picture height rows high, each on its own thread, each
    // calling band(rowBegin, rowEnd, touched); the rectangles joined.
    template <typename Band>
    Rect RunBands(int height, std::size_t count, int threads, const WorkerThreads::StartFunction& startThread,
                  const Band& band) const;
    // Every pixel (x, y) of rows rowBegin..rowEnd-1 of a picture width wide
    // that a point covers, in the points' order: cover(x, y, spot, colour).
    // Adds the pixels it may have reached to touched.
    template <typename Cover>
    void CoverBand(int left, int bottom, int width, int rowBegin, int rowEnd, const std::int16_t* positions,
                   const COLORREF* colours, std::size_t count, Rect& touched, const Cover& cover) const;
    template <typename Cover>
    void CoverSmooth(int width, int rowBegin, int rowEnd, const Spot& spot, COLORREF colour, Rect& touched,
                     const Cover& cover) const;
    template <typename Cover>
    void CoverSquare(int width, int rowBegin, int rowEnd, const Spot& spot, COLORREF colour, Rect& touched,
                     const Cover& cover) const;

    double m_matrix[16];
    // Window position = offset + scale * normalised device position.
    double m_scaleX, m_scaleY, m_offsetX, m_offsetY, m_scaleZ, m_offsetZ;
    float m_radius;
    int m_square; // the side of a square point in pixels
    bool m_smooth;
};
