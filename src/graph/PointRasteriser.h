#pragma once

#include "data/Colour.h"
#include "data/Intrinsics.h"
#include "data/WorkerThreads.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Draws points into a copy of a framebuffer's colour and depth the way a
// software OpenGL renderer (Mesa's llvmpipe) draws them with a depth test of
// GL_LESS, at a tenth of its cost. The caller reads the picture back, lets
// this draw, and writes it back.
//
// The points come straight from the table's columns: a point whose values
// lie outside the view's low .. high bounds (or are NaN) is passed over, the
// others are transformed by the matrix from their values (the mapping into
// the drawing cube folded in, see CubeMapping). The rules followed, as
// measured on llvmpipe: a point is dropped when its clip-space w is not
// positive or x, y or z lies outside -w .. w (a wide point whose centre lies
// outside the view is not drawn at all, even where it would reach into it),
// divided by w and put through the viewport and depth range. A smooth point
// covers the pixels whose centres lie strictly within size / 2 of its window
// position (a size below 2 counts as 2), fully: llvmpipe gives its rim no
// partial coverage, so blending leaves the colour as it is. A square point
// covers the pixels whose centres lie in (p - s/2, p + s/2] on both axes, s
// the size cut to whole pixels (at least 1). Each pixel of a point that
// passes the depth test (GL_LESS) takes the point's colour (alpha 255) and
// depth. Points are drawn in the order given, so at equal depth the first one
// stays.
//
// Work splits into consecutive parts of the points, one thread each, drawn
// into copies of the picture that are laid over it in order where nearer (or,
// without memory for the copies, into horizontal bands of the picture, every
// band drawing in order the points that reach into it), so the picture is the
// same for any number of threads. No pixel outside the picture is touched.
//
// The per-pixel work is a seam: ForEachPlaced hands each placed point (its
// window position, depth and index) of one band to any splat, so another
// kind of picture (PointCounter's, counting instead of the depth test) reuses
// the transform, the in-range and clip tests and the bands; the point size,
// the rounding and the rule of how many parts are worth their threads are
// public for it.
class PointRasteriser {
public:
    // Where the pictures come from: what OpenGL reports for the points' pass.
    struct View {
        // From the points' values to clip space, column by column as
        // glGetDoublev gives a matrix.
        double matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        // The in-range bounds of x, y, z, both ends included.
        float low[3] = {-std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                        -std::numeric_limits<float>::infinity()};
        float high[3] = {std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
                         std::numeric_limits<float>::infinity()};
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

    // The points of a pass: columns x, y, z and one colour each (red, green,
    // blue bytes; the fourth is ignored: points are opaque), read at positions
    // first .. first + count - 1, or, when indices is given, at indices[first]
    // .. indices[first + count - 1] (ascending indices read fastest).
    struct Points {
        const float* x = nullptr;
        const float* y = nullptr;
        const float* z = nullptr;
        const COLORREF* colours = nullptr;
        const std::uint32_t* indices = nullptr;
        std::size_t first = 0;
        std::size_t count = 0;
        bool Empty() const { return x == nullptr || y == nullptr || z == nullptr || count == 0; }
        // Part k of parts consecutive parts of these points, as even as whole
        // points make them.
        Points Part(std::size_t k, std::size_t parts) const
        {
            Points part = *this;
            part.first = first + count * k / parts;
            part.count = first + count * (k + 1) / parts - part.first;
            return part;
        }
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
        // Grows to take r in as well (an empty r changes nothing). Defined here
        // so that the splats of both passes, each in its own source, inline
        // it: they add every point's box, and a call would cost more than that.
        void Add(const Rect& r)
        {
            if (r.Empty())
                return;
            if (Empty()) {
                *this = r;
                return;
            }
            left = std::min(left, r.left), bottom = std::min(bottom, r.bottom);
            right = std::max(right, r.right), top = std::max(top, r.top);
        }
    };

    // Draws the points with the depth test in threads bands (1 or more; few
    // points use one). Returns the part of the picture that may have changed,
    // empty when nothing was drawn (an empty picture or no points, or no
    // colours). A band whose thread cannot be had (startThread, empty for
    // std::jthread, fails) is drawn on the calling thread, to the same picture.
    Rect Draw(const Picture& picture, const Points& points, int threads,
              const WorkerThreads::StartFunction& startThread = {}) const;

    // The threads worth running on this machine: the processors this process
    // may use, up to a few. Draw and PointCounter::Count then take as many as
    // the points and the picture make worth it.
    static int DefaultThreads();

    // The points that make another part worth its thread: at least this many,
    // and as many as the part's copy of the picture costs to make and lay over
    // it (or its grid to empty and add up), about a point an eighth of a pixel
    // (a quarter for a grid's wider cells), as measured at 800 x 600.
    static constexpr std::size_t kPointsPerExtraThread = 4096;
    static std::size_t PointsPerExtraPart(std::size_t pixels, std::size_t pixelsPerPoint)
    {
        return std::max(kPointsPerExtraThread, pixels / pixelsPerPoint);
    }

    // floor and ceil of values well within int's range, without a call into the
    // library (the processors this is built for have no rounding instruction).
    static int FloorInt(double v)
    {
        const int i = int(v);
        return i > v ? i - 1 : i;
    }
    static int CeilInt(double v)
    {
        const int i = int(v);
        return i < v ? i + 1 : i;
    }

    // False when no point can cover a pixel: a size of 0 or less, or a
    // viewport of no width or height.
    bool Covers() const { return m_radius > 0.0f && m_scaleX > 0.0 && m_scaleY > 0.0; }
    // How a point covers pixels: a smooth point's disc of Radius() (at least
    // 1), else a square of Side() pixels (at least 1); both 0 for a size of 0
    // or less.
    bool Smooth() const { return m_smooth; }
    float Radius() const { return m_radius; }
    int Side() const { return m_square; }

    // A point placed in a picture: its window position relative to the
    // picture's lower-left corner, its depth in the buffer's 24 bits, and its
    // index in the columns.
    struct Placed {
        double x, y;
        std::uint32_t z24;
        std::size_t index;
    };

    // Calls splat(const Placed&) for every point of points, in order, that is in range,
    // survives the clip test and may reach rows rowBegin .. rowEnd - 1 of the
    // picture (its centre within the point's reach of them): the transform of
    // a pass without its pixels. A splat must itself keep to the band's rows.
    template <class Splat>
    void ForEachPlaced(const Picture& picture, int rowBegin, int rowEnd, const Points& points,
                       Splat&& splat) const
    {
        double lowY = 0.0, highY = 0.0;
        BandLimits(picture, rowBegin, rowEnd, lowY, highY);
        const float* const xs = points.x;
        const float* const ys = points.y;
        const float* const zs = points.z;
        Placed placed;
#if defined(__SSE2__)
        // Locals the compiler may keep in registers: the splat's writes to
        // the picture could otherwise be taken to change them.
        const Paired m = Pair(picture, lowY, highY);
        auto visit = [&](std::size_t i) {
            const float x = xs[i], y = ys[i], z = zs[i];
            if (!Place(m, x, y, z, placed))
                return;
            placed.index = i;
            splat(placed);
        };
#else
        // A copy the compiler may keep in registers: the splat's writes to
        // the picture could otherwise be taken to change the matrix.
        double m[16];
        std::copy(std::begin(m_matrix), std::end(m_matrix), m);
        auto visit = [&](std::size_t i) {
            const float x = xs[i], y = ys[i], z = zs[i];
            if (!(m_low[0] <= x && x <= m_high[0] && m_low[1] <= y && y <= m_high[1] && m_low[2] <= z &&
                  z <= m_high[2]))
                return;
            if (!Place(m, x, y, z, lowY, highY, placed))
                return;
            placed.x -= picture.left;
            placed.y -= picture.bottom;
            placed.index = i;
            splat(placed);
        };
#endif
        const std::size_t end = points.first + points.count;
        if (points.indices != nullptr) {
            // Points picked from all over the table lie in cache lines of
            // their own: their values are asked for some points ahead, so
            // that many are on their way at once instead of one at a time.
            constexpr std::size_t kAhead = 16;
            const COLORREF* const colours = points.colours;
            for (std::size_t k = points.first; k < end; ++k) {
                if (k + kAhead < end) {
                    const std::size_t ahead = points.indices[k + kAhead];
                    __builtin_prefetch(xs + ahead);
                    __builtin_prefetch(ys + ahead);
                    __builtin_prefetch(zs + ahead);
                    if (colours != nullptr)
                        __builtin_prefetch(colours + ahead);
                }
                visit(points.indices[k]);
            }
        } else
            for (std::size_t i = points.first; i < end; ++i)
                visit(i);
    }

    // Whether this processor has the 512-bit lanes ForEachPlaced8 is built for.
    static bool PlacesEight();

#if defined(__x86_64__) && defined(__GNUC__)
    // ForEachPlaced for a pass built for 512-bit registers (and only called
    // from one: the caller asks the processor): the points' transform, range
    // and clip tests eight at a time, one point to a lane, each lane doing
    // the operations of Place in the same order, so every point is placed
    // where Place puts it; the splats follow in the points' order. Points
    // picked by index, and the last few, are placed one at a time.
    template <class Splat>
    [[gnu::target("avx512f,avx512dq,avx512vl")]] void ForEachPlaced8(const Picture& picture, int rowBegin,
                                                                     int rowEnd, const Points& points,
                                                                     Splat&& splat) const
    {
        const std::size_t end = points.first + points.count;
        if (points.indices != nullptr || points.count < 8) {
            ForEachPlaced(picture, rowBegin, rowEnd, points, splat);
            return;
        }
        double lowY = 0.0, highY = 0.0;
        BandLimits(picture, rowBegin, rowEnd, lowY, highY);
        const float* const xs = points.x;
        const float* const ys = points.y;
        const float* const zs = points.z;
        __m512d m[16];
        for (int k = 0; k < 16; ++k)
            m[k] = _mm512_set1_pd(m_matrix[k]);
        const __m256 lowX = _mm256_set1_ps(m_low[0]), highX = _mm256_set1_ps(m_high[0]);
        const __m256 lowYf = _mm256_set1_ps(m_low[1]), highYf = _mm256_set1_ps(m_high[1]);
        const __m256 lowZ = _mm256_set1_ps(m_low[2]), highZ = _mm256_set1_ps(m_high[2]);
        const __m512d bandLow = _mm512_set1_pd(lowY), bandHigh = _mm512_set1_pd(highY);
        const __m512d offsetX = _mm512_set1_pd(m_offsetX), offsetY = _mm512_set1_pd(m_offsetY);
        const __m512d scaleX = _mm512_set1_pd(m_scaleX), scaleY = _mm512_set1_pd(m_scaleY);
        const __m512d cornerX = _mm512_set1_pd(picture.left), cornerY = _mm512_set1_pd(picture.bottom);
        const __m512d offsetZ = _mm512_set1_pd(m_offsetZ), scaleZ = _mm512_set1_pd(m_scaleZ);
        const __m512d one = _mm512_set1_pd(1.0), zero = _mm512_setzero_pd();
        const __m512d depthScale = _mm512_set1_pd(16777215.0), half = _mm512_set1_pd(0.5);
        const __m512d negative = _mm512_set1_pd(-0.0);
        alignas(64) double spotX[8], spotY[8];
        alignas(32) std::uint32_t spotZ[8];
        Placed placed;
        std::size_t i = points.first;
        for (; i + 8 <= end; i += 8) {
            const __m256 fx = _mm256_loadu_ps(xs + i), fy = _mm256_loadu_ps(ys + i),
                         fz = _mm256_loadu_ps(zs + i);
            __mmask8 in =
                _mm256_cmp_ps_mask(lowX, fx, _CMP_LE_OQ) & _mm256_cmp_ps_mask(fx, highX, _CMP_LE_OQ) &
                _mm256_cmp_ps_mask(lowYf, fy, _CMP_LE_OQ) & _mm256_cmp_ps_mask(fy, highYf, _CMP_LE_OQ) &
                _mm256_cmp_ps_mask(lowZ, fz, _CMP_LE_OQ) & _mm256_cmp_ps_mask(fz, highZ, _CMP_LE_OQ);
            if (in == 0)
                continue;
            const __m512d x = _mm512_cvtps_pd(fx), y = _mm512_cvtps_pd(fy), z = _mm512_cvtps_pd(fz);
            const __m512d w = Row8(m, 3, x, y, z), cy = Row8(m, 1, x, y, z);
            const __m512d cx = Row8(m, 0, x, y, z), cz = Row8(m, 2, x, y, z);
            const __m512d minusW = _mm512_xor_pd(w, negative);
            in &= _mm512_cmp_pd_mask(_mm512_mul_pd(bandLow, w), cy, _CMP_LE_OQ) &
                  _mm512_cmp_pd_mask(cy, _mm512_mul_pd(bandHigh, w), _CMP_LE_OQ) &
                  _mm512_cmp_pd_mask(minusW, cx, _CMP_LE_OQ) & _mm512_cmp_pd_mask(cx, w, _CMP_LE_OQ) &
                  _mm512_cmp_pd_mask(minusW, cz, _CMP_LE_OQ) & _mm512_cmp_pd_mask(cz, w, _CMP_LE_OQ) &
                  _mm512_cmp_pd_mask(w, zero, _CMP_GT_OQ);
            if (in == 0)
                continue;
            const __m512d inv = m_orthographic ? one : _mm512_div_pd(one, w);
            _mm512_store_pd(
                spotX, _mm512_sub_pd(_mm512_add_pd(offsetX, _mm512_mul_pd(_mm512_mul_pd(scaleX, cx), inv)),
                                     cornerX));
            _mm512_store_pd(
                spotY, _mm512_sub_pd(_mm512_add_pd(offsetY, _mm512_mul_pd(_mm512_mul_pd(scaleY, cy), inv)),
                                     cornerY));
            // As std::clamp to 0 .. 1 for every depth a lane that passed can hold.
            const __m512d depth = _mm512_max_pd(
                _mm512_min_pd(_mm512_add_pd(offsetZ, _mm512_mul_pd(_mm512_mul_pd(scaleZ, cz), inv)), one),
                zero);
            _mm256_store_si256(reinterpret_cast<__m256i*>(spotZ),
                               _mm512_cvttpd_epu32(_mm512_add_pd(_mm512_mul_pd(depth, depthScale), half)));
            for (unsigned lanes = in; lanes != 0; lanes &= lanes - 1) {
                const int k = __builtin_ctz(lanes);
                placed.x = spotX[k];
                placed.y = spotY[k];
                placed.z24 = spotZ[k];
                placed.index = i + std::size_t(k);
                splat(placed);
            }
        }
        if (i < end) {
            Points rest = points;
            rest.first = i;
            rest.count = end - i;
            ForEachPlaced(picture, rowBegin, rowEnd, rest, splat);
        }
    }
#endif

private:
#if defined(__x86_64__) && defined(__GNUC__)
    // Row r of the matrix (column-major m) times (x, y, z, 1), summed in
    // Place's order, in eight lanes.
    [[gnu::target("avx512f,avx512dq,avx512vl")]] static __m512d Row8(const __m512d* m, int r, __m512d x,
                                                                     __m512d y, __m512d z)
    {
        return _mm512_add_pd(_mm512_add_pd(_mm512_add_pd(_mm512_mul_pd(m[r], x), _mm512_mul_pd(m[4 + r], y)),
                                           _mm512_mul_pd(m[8 + r], z)),
                             m[12 + r]);
    }
#endif

    // The rows of a band, widened by a point's reach, as normalised device y
    // within the view (a point whose centre is outside it is clipped).
    void BandLimits(const Picture& picture, int rowBegin, int rowEnd, double& lowY, double& highY) const;

    // The window position and depth of a point in the view whose normalised
    // device y lies within lowY .. highY; false for any other.
    bool Place(const double* m, double x, double y, double z, double lowY, double highY, Placed& spot) const
    {
        // w and y first: most points of a band's pass lie in another band, and
        // they are passed over without a division.
        const double cw = m[3] * x + m[7] * y + m[11] * z + m[15];
        const double cy = m[1] * x + m[5] * y + m[9] * z + m[13];
        // Written so that NaN fails too.
        if (!(cw > 0.0) || !(cy >= lowY * cw && cy <= highY * cw))
            return false;
        const double cx = m[0] * x + m[4] * y + m[8] * z + m[12];
        const double cz = m[2] * x + m[6] * y + m[10] * z + m[14];
        if (!(cx >= -cw && cx <= cw) || !(cz >= -cw && cz <= cw))
            return false;
        // Where w is always 1 (an orthographic view) a division by it would
        // change nothing.
        const double inv = m_orthographic ? 1.0 : 1.0 / cw;
        spot.x = m_offsetX + m_scaleX * cx * inv;
        spot.y = m_offsetY + m_scaleY * cy * inv;
        const double depth = std::clamp(m_offsetZ + m_scaleZ * cz * inv, 0.0, 1.0);
        spot.z24 = std::uint32_t(depth * 16777215.0 + 0.5);
        return true;
    }

#if defined(__SSE2__)
    // Place's numbers two at a time: clip-space w and y are worked out as one
    // pair and x and z as another, each lane by the same operations in the
    // same order as Place's, so the results are the same to the last bit.
    struct Paired {
        __m128d wy[4];    // the matrix's w and y rows: x, y, z and constant terms
        __m128d xz[4];    // its x and z rows
        __m128 low, high; // the in-range bounds of x, y, z, z
        __m128d bandY;    // lowY, highY
        __m128d offset;   // m_offsetX, m_offsetY
        __m128d scale;    // m_scaleX, m_scaleY
        __m128d corner;   // the picture's left, bottom
        double offsetZ, scaleZ;
        bool orthographic;
    };

    Paired Pair(const Picture& picture, double lowY, double highY) const
    {
        Paired p;
        for (int k = 0; k < 4; ++k) {
            p.wy[k] = _mm_setr_pd(m_matrix[4 * k + 3], m_matrix[4 * k + 1]);
            p.xz[k] = _mm_setr_pd(m_matrix[4 * k], m_matrix[4 * k + 2]);
        }
        p.low = _mm_setr_ps(m_low[0], m_low[1], m_low[2], m_low[2]);
        p.high = _mm_setr_ps(m_high[0], m_high[1], m_high[2], m_high[2]);
        p.bandY = _mm_setr_pd(lowY, highY);
        p.offset = _mm_setr_pd(m_offsetX, m_offsetY);
        p.scale = _mm_setr_pd(m_scaleX, m_scaleY);
        p.corner = _mm_setr_pd(picture.left, picture.bottom);
        p.offsetZ = m_offsetZ, p.scaleZ = m_scaleZ;
        p.orthographic = m_orthographic;
        return p;
    }

    // The in-range test, the transform, the clip test and the window
    // position relative to the picture's corner of the scalar Place below,
    // with one branch for all the tests (NaN fails every one of them).
    static bool Place(const Paired& m, float x, float y, float z, Placed& spot)
    {
        const __m128 values = _mm_setr_ps(x, y, z, z);
        const int inRange =
            _mm_movemask_ps(_mm_and_ps(_mm_cmple_ps(m.low, values), _mm_cmple_ps(values, m.high)));
        const __m128d px = _mm_set1_pd(x), py = _mm_set1_pd(y), pz = _mm_set1_pd(z);
        const __m128d wy = _mm_add_pd(
            _mm_add_pd(_mm_add_pd(_mm_mul_pd(m.wy[0], px), _mm_mul_pd(m.wy[1], py)), _mm_mul_pd(m.wy[2], pz)),
            m.wy[3]);
        const __m128d xz = _mm_add_pd(
            _mm_add_pd(_mm_add_pd(_mm_mul_pd(m.xz[0], px), _mm_mul_pd(m.xz[1], py)), _mm_mul_pd(m.xz[2], pz)),
            m.xz[3]);
        const __m128d w = _mm_unpacklo_pd(wy, wy);
        const __m128d bounds = _mm_mul_pd(m.bandY, w); // lowY * w, highY * w
        // lowY * w <= y and y <= highY * w; -w <= x, z <= w; w > 0.
        const __m128d inBand = _mm_cmple_pd(_mm_move_sd(wy, bounds), _mm_unpackhi_pd(wy, bounds));
        const __m128d inView =
            _mm_and_pd(_mm_cmple_pd(_mm_xor_pd(w, _mm_set1_pd(-0.0)), xz), _mm_cmple_pd(xz, w));
        const int clipped = _mm_movemask_pd(_mm_and_pd(inBand, inView)) |
                            ((_mm_movemask_pd(_mm_cmpgt_sd(wy, _mm_setzero_pd())) & 1) << 2);
        if ((inRange & 7) != 7 || clipped != 7)
            return false;
        // Where w is always 1 (an orthographic view) a division by it would
        // change nothing.
        const __m128d inv = m.orthographic ? _mm_set1_pd(1.0) : _mm_div_pd(_mm_set1_pd(1.0), w);
        const __m128d xy = _mm_sub_pd(
            _mm_add_pd(m.offset, _mm_mul_pd(_mm_mul_pd(m.scale, _mm_move_sd(wy, xz)), inv)), m.corner);
        _mm_storel_pd(&spot.x, xy);
        _mm_storeh_pd(&spot.y, xy);
        const double cz = _mm_cvtsd_f64(_mm_unpackhi_pd(xz, xz));
        const double depth = std::clamp(m.offsetZ + m.scaleZ * cz * _mm_cvtsd_f64(inv), 0.0, 1.0);
        spot.z24 = std::uint32_t(depth * 16777215.0 + 0.5);
        return true;
    }
#endif

    void DrawBand(const Picture& picture, int rowBegin, int rowEnd, const Points& points,
                  Rect& touched) const;
    Rect DrawInBands(const Picture& picture, const Points& points, int bands,
                     const WorkerThreads::StartFunction& startThread) const;

    double m_matrix[16];
    float m_low[3], m_high[3];
    // Window position = offset + scale * normalised device position.
    double m_scaleX, m_scaleY, m_offsetX, m_offsetY, m_scaleZ, m_offsetZ;
    float m_radius;
    int m_square; // the side of a square point in pixels
    bool m_smooth;
    // The matrix's last row is 0, 0, 0, 1: clip-space w is always 1.
    bool m_orthographic;
};
