#include "graph/PointRasteriser.h"

#include "graph/Pipelined.h"

#include <cmath>
#include <new>
#include <thread>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
// Eight pixels at a time where the processor has AVX2, found when the program
// runs (the build itself asks only for the baseline's SSE2).
#define KORDANE_WIDE_ROWS 1
#endif

namespace {

// The most a pass holds in the parts' copies of the picture beyond the first:
// beyond it fewer parts are drawn, so a table of gigabytes on a machine of
// many processors stays within the program's own memory.
constexpr std::size_t kCopyBytes = std::size_t(16) << 20;
// The most threads a pass runs, however many processors there are.
constexpr unsigned kMostThreads = 8;

// The 32-bit depth value glReadPixels gives for a 24-bit depth d.
inline std::uint32_t Depth32(std::uint32_t d24)
{
    return (d24 << 8) | (d24 >> 16);
}

// The depth test's pixel: written back as it was unless drawn is true and
// the point is nearer (GL_LESS), with no branch on either.
inline void Blend(std::uint32_t* depth, std::uint32_t* colour, bool drawn, std::uint32_t z24,
                  std::uint32_t z32, std::uint32_t opaque)
{
    const std::uint32_t d = *depth;
    const std::uint32_t c = *colour;
    const bool nearer = drawn & (z24 < (d >> 8));
    *depth = nearer ? z32 : d;
    *colour = nearer ? opaque : c;
}

// Asks for the pixels x0 .. x1 of rows y0 .. y1 of both buffers (none when
// y1 < y0). Both ends of a row: it may span two cache lines.
inline void PrefetchRows(const PointRasteriser::Picture& picture, int y0, int y1, int x0, int x1)
{
    for (int y = y0; y <= y1; ++y) {
        const std::size_t row = std::size_t(y) * std::size_t(picture.width);
        __builtin_prefetch(picture.depth + row + std::size_t(x0), 1);
        __builtin_prefetch(picture.colour + row + std::size_t(x0), 1);
        __builtin_prefetch(picture.depth + row + std::size_t(x1), 1);
        __builtin_prefetch(picture.colour + row + std::size_t(x1), 1);
    }
}

// The depth test's splat of a smooth point: the pixels whose centre lies
// strictly within radius r of the point, within rows rowBegin .. rowEnd - 1.
//
// Every pixel of the box that may hold such centres is visited and the disc
// and the depth test only choose what is written back: no branch depends on
// the data, since a mispredicted one costs more than a pixel. The box is at
// most ceil(2r) pixels a side (the centres in an open interval of length 2r);
// where it lies wholly in the band, a loop of that fixed count runs. With
// kWide, boxes of 5 to 8 pixels a side take their rows of 8 pixels as one
// AVX2 vector instead of two: the same lanes' arithmetic, the same picture.
template <bool kWide> struct SmoothSplat {
    const PointRasteriser::Picture& picture;
    const COLORREF* colours;
    int rowBegin, rowEnd;
    float r;
    int side; // ceil(2r)
    int span; // RowSpan(side)
    PointRasteriser::Rect& touched;

    template <int K>
    void Box(int x0, int y0, float cx, float cy, std::uint32_t z24, std::uint32_t z32,
             std::uint32_t opaque) const
    {
        const float r2 = r * r;
        for (int j = 0; j < K; ++j) {
            const float dy = float(y0 + j) + 0.5f - cy;
            const float dy2 = dy * dy;
            const std::size_t row = std::size_t(y0 + j) * std::size_t(picture.width) + std::size_t(x0);
            for (int i = 0; i < K; ++i) {
                const float dx = float(x0 + i) + 0.5f - cx;
                Blend(picture.depth + row + i, picture.colour + row + i, dx * dx + dy2 < r2, z24, z32,
                      opaque);
            }
        }
    }

#if defined(__SSE2__)
    // The vectors of four pixels a row of WideBox<K> takes (a half vector
    // for K = 2).
    static constexpr int WideVectors(int k)
    {
        return (k + 3) / 4;
    }
    // The pixels of a row that WideBox<K> reads and writes.
    static constexpr int WideRow(int k)
    {
        return k == 2 ? 2 : 4 * WideVectors(k);
    }

    // Box<K> four pixels at a time: each row of the box is read and written
    // as WideRow(K) pixels from the box's first column, which the caller has
    // found to lie in the picture. The pixels beyond the box are written back
    // as they were, by the thread that owns the row (the box lies in its
    // band). The disc test is Box's own float arithmetic, lane by lane; z24
    // and the stored depth's top 24 bits are below 2^24, so the signed
    // compare orders them as unsigned ones.
    template <int K>
    void WideBox(int x0, int y0, float cx, float cy, std::uint32_t z24, std::uint32_t z32,
                 std::uint32_t opaque) const
    {
        constexpr int kVectors = WideVectors(K);
        const __m128 r2 = _mm_set1_ps(r * r);
        const __m128 half = _mm_set1_ps(0.5f), centre = _mm_set1_ps(cx);
        const __m128i end = _mm_set1_epi32(x0 + K);
        // dx * dx of every lane, +inf beyond the box: no centre there counts.
        __m128 dx2[kVectors];
        for (int v = 0; v < kVectors; ++v) {
            const __m128i column = _mm_add_epi32(_mm_set1_epi32(x0 + 4 * v), _mm_setr_epi32(0, 1, 2, 3));
            const __m128 dx = _mm_sub_ps(_mm_add_ps(_mm_cvtepi32_ps(column), half), centre);
            const __m128i inBox = _mm_cmplt_epi32(column, end);
            dx2[v] = _mm_or_ps(
                _mm_mul_ps(dx, dx),
                _mm_andnot_ps(_mm_castsi128_ps(inBox), _mm_set1_ps(std::numeric_limits<float>::infinity())));
        }
        const __m128i depth24 = _mm_set1_epi32(int(z24)), depth32 = _mm_set1_epi32(int(z32)),
                      colour = _mm_set1_epi32(int(opaque));
        // Kept in registers: the pixels' stores could otherwise be taken to
        // change the picture's pointers and width.
        const std::size_t width = std::size_t(picture.width);
        std::uint32_t* depthRow = picture.depth + std::size_t(y0) * width + std::size_t(x0);
        std::uint32_t* colourRow = picture.colour + std::size_t(y0) * width + std::size_t(x0);
        for (int j = 0; j < K; ++j, depthRow += width, colourRow += width) {
            const float dy = float(y0 + j) + 0.5f - cy;
            const __m128 dy2 = _mm_set1_ps(dy * dy);
            for (int v = 0; v < kVectors; ++v) {
                std::uint32_t* const dp = depthRow + 4 * v;
                std::uint32_t* const cp = colourRow + 4 * v;
                const __m128i d = K == 2 ? _mm_loadl_epi64(reinterpret_cast<const __m128i*>(dp))
                                         : _mm_loadu_si128(reinterpret_cast<const __m128i*>(dp));
                const __m128i c = K == 2 ? _mm_loadl_epi64(reinterpret_cast<const __m128i*>(cp))
                                         : _mm_loadu_si128(reinterpret_cast<const __m128i*>(cp));
                const __m128i inside = _mm_castps_si128(_mm_cmplt_ps(_mm_add_ps(dx2[v], dy2), r2));
                const __m128i nearer = _mm_cmplt_epi32(depth24, _mm_srli_epi32(d, 8));
                const __m128i drawn = _mm_and_si128(inside, nearer);
                // old ^ (drawn & (old ^ new)): the mask is not overwritten,
                // as andnot's would be, so it needs no copies.
                const __m128i newDepth = _mm_xor_si128(d, _mm_and_si128(drawn, _mm_xor_si128(d, depth32)));
                const __m128i newColour = _mm_xor_si128(c, _mm_and_si128(drawn, _mm_xor_si128(c, colour)));
                if constexpr (K == 2) {
                    _mm_storel_epi64(reinterpret_cast<__m128i*>(dp), newDepth);
                    _mm_storel_epi64(reinterpret_cast<__m128i*>(cp), newColour);
                } else {
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(dp), newDepth);
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(cp), newColour);
                }
            }
        }
    }
#endif

#if defined(KORDANE_WIDE_ROWS)
    // The vectors of eight pixels a row of WideBox8<K> takes.
    static constexpr int Wide8Vectors(int k)
    {
        return (k + 7) / 8;
    }

    // WideBox<K> eight pixels at a time, for K of 5 to 9.
    template <int K>
    [[gnu::target("avx2")]] void WideBox8(int x0, int y0, float cx, float cy, std::uint32_t z24,
                                          std::uint32_t z32, std::uint32_t opaque) const
    {
        static_assert(K >= 5 && K <= 9);
        constexpr int kVectors = Wide8Vectors(K);
        const __m256 r2 = _mm256_set1_ps(r * r);
        const __m256 half = _mm256_set1_ps(0.5f), centre = _mm256_set1_ps(cx);
        const __m256i end = _mm256_set1_epi32(x0 + K);
        __m256 dx2[kVectors];
        for (int v = 0; v < kVectors; ++v) {
            const __m256i column =
                _mm256_add_epi32(_mm256_set1_epi32(x0 + 8 * v), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
            const __m256 dx = _mm256_sub_ps(_mm256_add_ps(_mm256_cvtepi32_ps(column), half), centre);
            const __m256i inBox = _mm256_cmpgt_epi32(end, column);
            dx2[v] = _mm256_or_ps(_mm256_mul_ps(dx, dx),
                                  _mm256_andnot_ps(_mm256_castsi256_ps(inBox),
                                                   _mm256_set1_ps(std::numeric_limits<float>::infinity())));
        }
        const __m256i depth24 = _mm256_set1_epi32(int(z24)), depth32 = _mm256_set1_epi32(int(z32)),
                      colour = _mm256_set1_epi32(int(opaque));
        const std::size_t width = std::size_t(picture.width);
        std::uint32_t* depthRow = picture.depth + std::size_t(y0) * width + std::size_t(x0);
        std::uint32_t* colourRow = picture.colour + std::size_t(y0) * width + std::size_t(x0);
        for (int j = 0; j < K; ++j, depthRow += width, colourRow += width) {
            const float dy = float(y0 + j) + 0.5f - cy;
            const __m256 dy2 = _mm256_set1_ps(dy * dy);
            for (int v = 0; v < kVectors; ++v) {
                __m256i* const dp = reinterpret_cast<__m256i*>(depthRow + 8 * v);
                __m256i* const cp = reinterpret_cast<__m256i*>(colourRow + 8 * v);
                const __m256i d = _mm256_loadu_si256(dp);
                const __m256i c = _mm256_loadu_si256(cp);
                const __m256i inside =
                    _mm256_castps_si256(_mm256_cmp_ps(_mm256_add_ps(dx2[v], dy2), r2, _CMP_LT_OQ));
                const __m256i nearer = _mm256_cmpgt_epi32(_mm256_srli_epi32(d, 8), depth24);
                const __m256i drawn = _mm256_and_si256(inside, nearer);
                _mm256_storeu_si256(
                    dp, _mm256_xor_si256(d, _mm256_and_si256(drawn, _mm256_xor_si256(d, depth32))));
                _mm256_storeu_si256(
                    cp, _mm256_xor_si256(c, _mm256_and_si256(drawn, _mm256_xor_si256(c, colour))));
            }
        }
    }
#endif

    // Whether boxes of side K take eight pixels at a time.
    static constexpr bool EightWide(int k)
    {
#if defined(KORDANE_WIDE_ROWS)
        return kWide && k >= 5 && k <= 9;
#else
        return k < 0;
#endif
    }

    // The box of side K wholly in the band: four (or eight) pixels at a time
    // where the picture has room for the wide rows, else one by one.
    template <int K>
    void FullBox(int x0, int y0, float cx, float cy, std::uint32_t z24, std::uint32_t z32,
                 std::uint32_t opaque) const
    {
#if defined(KORDANE_WIDE_ROWS)
        if constexpr (EightWide(K)) {
            if (x0 + 8 * Wide8Vectors(K) <= picture.width)
                return WideBox8<K>(x0, y0, cx, cy, z24, z32, opaque);
            return Box<K>(x0, y0, cx, cy, z24, z32, opaque);
        }
#endif
#if defined(__SSE2__)
        if (x0 + WideRow(K) <= picture.width)
            return WideBox<K>(x0, y0, cx, cy, z24, z32, opaque);
#endif
        Box<K>(x0, y0, cx, cy, z24, z32, opaque);
    }

    // The pixels of a row the splat reads from its box's first.
    static int RowSpan(int side)
    {
#if defined(KORDANE_WIDE_ROWS)
        if (EightWide(side))
            return 8 * Wide8Vectors(side);
#endif
#if defined(__SSE2__)
        if (side >= 2 && side <= 9)
            return WideRow(side);
#endif
        return side;
    }

    // Asks for the rows of the point's box, as far as they are in the band
    // and the picture.
    void Prefetch(const PointRasteriser::Placed& spot) const
    {
        const int bx = PointRasteriser::FloorInt(spot.x - r - 0.5) + 1;
        const int by = PointRasteriser::FloorInt(spot.y - r - 0.5) + 1;
        PrefetchRows(picture, std::max(rowBegin, by), std::min(rowEnd - 1, by + side - 1),
                     std::clamp(bx, 0, picture.width - 1), std::clamp(bx + span - 1, 0, picture.width - 1));
    }

    [[gnu::always_inline]] void operator()(const PointRasteriser::Placed& spot) const
    {
        // Centres strictly within r: pixels p with p + 0.5 in (c - r, c + r).
        const int bx = PointRasteriser::FloorInt(spot.x - r - 0.5) + 1;
        const int by = PointRasteriser::FloorInt(spot.y - r - 0.5) + 1;
        const int x0 = std::max(0, bx);
        const int x1 = std::min(picture.width - 1, bx + side - 1);
        const int y0 = std::max(rowBegin, by);
        const int y1 = std::min(rowEnd - 1, by + side - 1);
        if (x1 < x0 || y1 < y0)
            return;
        touched.Add({x0, y0, x1 + 1, y1 + 1});
        const float cx = float(spot.x), cy = float(spot.y);
        const std::uint32_t z32 = Depth32(spot.z24);
        const std::uint32_t opaque = (colours[spot.index] & 0x00FFFFFFu) | 0xFF000000u;
        if (x0 == bx && y0 == by && x1 - x0 + 1 == side && y1 - y0 + 1 == side) {
            switch (side) {
            case 2:
                return FullBox<2>(x0, y0, cx, cy, spot.z24, z32, opaque);
            case 3:
                return FullBox<3>(x0, y0, cx, cy, spot.z24, z32, opaque);
            case 4:
                return FullBox<4>(x0, y0, cx, cy, spot.z24, z32, opaque);
            case 5:
                return FullBox<5>(x0, y0, cx, cy, spot.z24, z32, opaque);
            case 6:
                return FullBox<6>(x0, y0, cx, cy, spot.z24, z32, opaque);
            case 7:
                return FullBox<7>(x0, y0, cx, cy, spot.z24, z32, opaque);
            case 8:
                return FullBox<8>(x0, y0, cx, cy, spot.z24, z32, opaque);
            case 9:
                return FullBox<9>(x0, y0, cx, cy, spot.z24, z32, opaque);
            default:
                break;
            }
        }
        const float r2 = r * r;
        for (int y = y0; y <= y1; ++y) {
            const float dy = float(y) + 0.5f - cy;
            const float dy2 = dy * dy;
            const std::size_t row = std::size_t(y) * std::size_t(picture.width);
            for (int x = x0; x <= x1; ++x) {
                const float dx = float(x) + 0.5f - cx;
                Blend(picture.depth + row + std::size_t(x), picture.colour + row + std::size_t(x),
                      dx * dx + dy2 < r2, spot.z24, z32, opaque);
            }
        }
    }
};

// The depth test's splat of a square point of side s: pixel centres in
// (p - s/2, p + s/2] on both axes, within rows rowBegin .. rowEnd - 1.
struct SquareSplat {
    const PointRasteriser::Picture& picture;
    const COLORREF* colours;
    int rowBegin, rowEnd;
    int side;
    PointRasteriser::Rect& touched;

    void Prefetch(const PointRasteriser::Placed& spot) const
    {
        const double h = side * 0.5;
        const int x0 = PointRasteriser::FloorInt(spot.x - h - 0.5) + 1,
                  y0 = PointRasteriser::FloorInt(spot.y - h - 0.5) + 1;
        PrefetchRows(picture, std::max(rowBegin, y0), std::min(rowEnd - 1, y0 + side - 1),
                     std::clamp(x0, 0, picture.width - 1), std::clamp(x0 + side - 1, 0, picture.width - 1));
    }

    void operator()(const PointRasteriser::Placed& spot) const
    {
        const double h = side * 0.5;
        const int x0 = std::max(0, PointRasteriser::FloorInt(spot.x - h - 0.5) + 1);
        const int x1 = std::min(picture.width, PointRasteriser::FloorInt(spot.x + h - 0.5) + 1);
        const int y0 = std::max(rowBegin, PointRasteriser::FloorInt(spot.y - h - 0.5) + 1);
        const int y1 = std::min(rowEnd, PointRasteriser::FloorInt(spot.y + h - 0.5) + 1);
        touched.Add({x0, y0, x1, y1});
        const std::uint32_t z32 = Depth32(spot.z24);
        const std::uint32_t opaque = (colours[spot.index] & 0x00FFFFFFu) | 0xFF000000u;
        for (int y = y0; y < y1; ++y) {
            const std::size_t row = std::size_t(y) * std::size_t(picture.width);
            std::uint32_t* depth = picture.depth + row;
            std::uint32_t* colour = picture.colour + row;
            for (int x = x0; x < x1; ++x)
                Blend(depth + x, colour + x, true, spot.z24, z32, opaque);
        }
    }
};

// The splats in order through the pipeline, for every point placed in the band.
template <class Splat>
void SplatAll(const PointRasteriser& rasteriser, const PointRasteriser::Picture& picture, int rowBegin,
              int rowEnd, const PointRasteriser::Points& points, const Splat& splat)
{
    Pipelined pipelined(splat);
    rasteriser.ForEachPlaced(picture, rowBegin, rowEnd, points,
                             [&](const PointRasteriser::Placed& p) { pipelined(p); });
    pipelined.Finish();
}

#if defined(KORDANE_WIDE_ROWS)
// The smooth points' pass built for AVX2, boxes of 5 to 9 pixels a side in
// rows of eight pixels, every call in the loop inlined (the rows' vectors
// could not cross a call, and the splat of every size is quicker without).
[[gnu::target("avx2"), gnu::flatten]] void SplatWide(const PointRasteriser& rasteriser,
                                                     const PointRasteriser::Picture& picture, int rowBegin,
                                                     int rowEnd, const PointRasteriser::Points& points,
                                                     const SmoothSplat<true>& splat)
{
    SplatAll(rasteriser, picture, rowBegin, rowEnd, points, splat);
}

bool HasWideRows()
{
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

// A pass with its points placed eight at a time in 512-bit lanes
// (ForEachPlaced8), where the processor has them: the transform, not the
// pixels, is most of a small point's cost.
template <class Splat>
[[gnu::target("avx2,avx512f,avx512dq,avx512vl"), gnu::flatten]] void
SplatEight(const PointRasteriser& rasteriser, const PointRasteriser::Picture& picture, int rowBegin,
           int rowEnd, const PointRasteriser::Points& points, const Splat& splat)
{
    Pipelined pipelined(splat);
    rasteriser.ForEachPlaced8(picture, rowBegin, rowEnd, points,
                              [&](const PointRasteriser::Placed& p) { pipelined(p); });
    pipelined.Finish();
}
#endif

} // namespace

PointRasteriser::PointRasteriser(const View& view, float pointSize, bool smooth)
{
    std::copy(std::begin(view.matrix), std::end(view.matrix), m_matrix);
    std::copy(std::begin(view.low), std::end(view.low), m_low);
    std::copy(std::begin(view.high), std::end(view.high), m_high);
    m_scaleX = view.viewport[2] * 0.5;
    m_offsetX = view.viewport[0] + m_scaleX;
    m_scaleY = view.viewport[3] * 0.5;
    m_offsetY = view.viewport[1] + m_scaleY;
    m_scaleZ = (view.depthFar - view.depthNear) * 0.5;
    m_offsetZ = view.depthNear + m_scaleZ;
    m_smooth = smooth;
    m_orthographic = m_matrix[3] == 0.0 && m_matrix[7] == 0.0 && m_matrix[11] == 0.0 && m_matrix[15] == 1.0;
    // A smooth point is never narrower than 2 pixels, a square one's side is
    // the size cut to whole pixels (at least 1).
    m_radius = pointSize > 0.0f ? std::max(pointSize, 2.0f) * 0.5f : 0.0f;
    m_square = pointSize > 0.0f ? std::max(1, int(pointSize)) : 0;
}

bool PointRasteriser::PlacesEight()
{
#if defined(__x86_64__) && defined(__GNUC__)
    static const bool has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
                            __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx2");
    return has;
#else
    return false;
#endif
}

int PointRasteriser::DefaultThreads()
{
    return int(std::min(WorkerThreads::Available(), kMostThreads));
}

void PointRasteriser::BandLimits(const Picture& picture, int rowBegin, int rowEnd, double& lowY,
                                 double& highY) const
{
    const double reach = m_smooth ? m_radius + 1.0 : m_square * 0.5 + 1.0;
    const double low = picture.bottom + rowBegin - reach, high = picture.bottom + rowEnd + reach;
    lowY = std::max(-1.0, (low - m_offsetY) / m_scaleY);
    highY = std::min(1.0, (high - m_offsetY) / m_scaleY);
}

PointRasteriser::Rect PointRasteriser::Draw(const Picture& picture, const Points& points, int threads,
                                            const WorkerThreads::StartFunction& startThread) const
{
    Rect touched;
    if (picture.colour == nullptr || picture.depth == nullptr || picture.width <= 0 || picture.height <= 0 ||
        points.Empty() || points.colours == nullptr || !Covers())
        return touched;
    const std::size_t pixels = std::size_t(picture.width) * std::size_t(picture.height);
    const std::size_t worth = 1 + points.count / PointsPerExtraPart(pixels, 8);
    // One copy as ever, more as they fit.
    const std::size_t room = std::max<std::size_t>(2, 1 + kCopyBytes / (2 * sizeof(std::uint32_t) * pixels));
    const int parts = int(std::clamp<std::size_t>(std::size_t(std::max(threads, 1)), 1,
                                                  std::min({worth, room, std::size_t(picture.height)})));
    if (parts == 1) {
        DrawBand(picture, 0, picture.height, points, touched);
        return touched;
    }
    // The points are split into consecutive parts, one thread each; part 0
    // draws into the picture, every later one into its own copy of it, and
    // the copies are laid over the picture in part order where they are
    // strictly nearer. That is the picture of one thread: at each pixel the
    // first point of the smallest depth wins. No point is transformed twice,
    // as it would be by bands of the picture. Without memory for the copies
    // the picture is drawn in bands instead, each thread drawing the points
    // that reach into its rows: the same picture again.
    std::vector<std::uint32_t> copies;
    try {
        copies.resize(std::size_t(parts - 1) * 2 * pixels);
    } catch (const std::bad_alloc&) {
        return DrawInBands(picture, points, parts, startThread);
    }
    std::vector<Rect> partTouched(static_cast<std::size_t>(parts));
    std::vector<Picture> pictures(static_cast<std::size_t>(parts), picture);
    for (int k = 1; k < parts; ++k) {
        Picture& copy = pictures[std::size_t(k)];
        copy.colour = copies.data() + std::size_t(k - 1) * 2 * pixels;
        copy.depth = copy.colour + pixels;
        std::copy(picture.colour, picture.colour + pixels, copy.colour);
        std::copy(picture.depth, picture.depth + pixels, copy.depth);
    }
    WorkerThreads::RunParts(
        std::size_t(parts),
        [&](std::size_t k) {
            DrawBand(pictures[k], 0, picture.height, points.Part(k, std::size_t(parts)), partTouched[k]);
        },
        startThread);
    touched = partTouched[0];
    for (int k = 1; k < parts; ++k) {
        const Rect& r = partTouched[std::size_t(k)];
        const Picture& copy = pictures[std::size_t(k)];
        for (int y = r.bottom; y < r.top; ++y) {
            const std::size_t row = std::size_t(y) * std::size_t(picture.width);
            for (int x = r.left; x < r.right; ++x) {
                const std::size_t at = row + std::size_t(x);
                if ((copy.depth[at] >> 8) < (picture.depth[at] >> 8)) {
                    picture.depth[at] = copy.depth[at];
                    picture.colour[at] = copy.colour[at];
                }
            }
        }
        touched.Add(r);
    }
    return touched;
}

PointRasteriser::Rect PointRasteriser::DrawInBands(const Picture& picture, const Points& points, int bands,
                                                   const WorkerThreads::StartFunction& startThread) const
{
    // Each band keeps its own rectangle: no thread writes another's.
    std::vector<Rect> bandTouched(static_cast<std::size_t>(bands));
    WorkerThreads::RunParts(
        std::size_t(bands),
        [&](std::size_t b) {
            const int band = int(b);
            DrawBand(picture, picture.height * band / bands, picture.height * (band + 1) / bands, points,
                     bandTouched[b]);
        },
        startThread);
    Rect touched;
    for (const Rect& r : bandTouched)
        touched.Add(r);
    return touched;
}

void PointRasteriser::DrawBand(const Picture& picture, int rowBegin, int rowEnd, const Points& points,
                               Rect& bandTouched) const
{
    // Grown on this thread's own stack and handed over once: the parts'
    // rectangles lie side by side, and a write to one for every point would
    // pull the cache line back and forth between the threads.
    Rect touched;
    const int side = CeilInt(2.0 * m_radius);
    if (!m_smooth) {
        const SquareSplat splat{picture, points.colours, rowBegin, rowEnd, m_square, touched};
#if defined(KORDANE_WIDE_ROWS)
        if (PlacesEight())
            SplatEight(*this, picture, rowBegin, rowEnd, points, splat);
        else
#endif
            SplatAll(*this, picture, rowBegin, rowEnd, points, splat);
    } else {
#if defined(KORDANE_WIDE_ROWS)
        if (PlacesEight())
            SplatEight(*this, picture, rowBegin, rowEnd, points,
                       SmoothSplat<true>{picture, points.colours, rowBegin, rowEnd, m_radius, side,
                                         SmoothSplat<true>::RowSpan(side), touched});
        else if (HasWideRows())
            SplatWide(*this, picture, rowBegin, rowEnd, points,
                      SmoothSplat<true>{picture, points.colours, rowBegin, rowEnd, m_radius, side,
                                        SmoothSplat<true>::RowSpan(side), touched});
        else
#endif
            SplatAll(*this, picture, rowBegin, rowEnd, points,
                     SmoothSplat<false>{picture, points.colours, rowBegin, rowEnd, m_radius, side,
                                        SmoothSplat<false>::RowSpan(side), touched});
    }
    bandTouched = touched;
}
