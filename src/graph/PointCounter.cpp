#include "graph/PointCounter.h"

#include "graph/DensityCounts.h"
#include "graph/Pipelined.h"

#include <algorithm>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Asks for the cells of box x0 .. x1 - 1, y0 .. y1 - 1 (cut to the grid) to
// be written soon: every cache line of each row, four cells to a line.
inline void PrefetchCells(DensityCounts& grid, int x0, int y0, int x1, int y1)
{
    x0 = std::max(0, x0), y0 = std::max(0, y0);
    x1 = std::min(grid.Width(), x1), y1 = std::min(grid.Height(), y1);
    if (x1 <= x0)
        return;
    for (int y = y0; y < y1; ++y) {
        const DensityCounts::Cell* const row = grid.Row(y);
        for (int x = x0; x < x1 - 1; x += 4)
            __builtin_prefetch(row + x, 1);
        __builtin_prefetch(row + x1 - 1, 1);
    }
}

// The count of a point's pixels on the density view's grid, the same pixels
// the depth test's splats cover: each gets one more point of its colour.
//
// As in the depth test's splats, no branch depends on the data: every cell
// of the box is added to, the disc choosing by mask whether with the point
// or with nothing, and where the box lies wholly in the grid a loop of its
// fixed size runs. With kBelowCap (the grid's Reserve found that no cell can
// reach the colour cap in this pass) the fixed boxes add without comparing
// counts with the cap; the boxes cut by the grid's edges always compare.
template <bool kBelowCap> struct CountSplat {
    DensityCounts& grid;
    const COLORREF* colours;
    float r;
    int side; // ceil(2r)
    PointRasteriser::Rect& touched;

    template <int K> void Box(int x0, int y0, float cx, float cy, const DensityCounts::Addend& addend) const
    {
        const float r2 = r * r;
#if defined(__SSE2__)
        // The squares of the columns' distances, four at a time; the sums
        // with a row's are the same float additions the depth test makes.
        constexpr int kQuads = (K + 3) / 4;
        __m128 dx2[kQuads];
        for (int q = 0; q < kQuads; ++q) {
            const __m128 dx =
                _mm_sub_ps(_mm_add_ps(_mm_set1_ps(float(x0 + 4 * q)), _mm_setr_ps(0.5f, 1.5f, 2.5f, 3.5f)),
                           _mm_set1_ps(cx));
            dx2[q] = _mm_mul_ps(dx, dx);
        }
        // The rows' squares the same way, each then taken by one load.
        alignas(16) float dy2s[4 * kQuads];
        for (int q = 0; q < kQuads; ++q) {
            const __m128 dy =
                _mm_sub_ps(_mm_add_ps(_mm_set1_ps(float(y0 + 4 * q)), _mm_setr_ps(0.5f, 1.5f, 2.5f, 3.5f)),
                           _mm_set1_ps(cy));
            _mm_store_ps(dy2s + 4 * q, _mm_mul_ps(dy, dy));
        }
        const __m128 r2s = _mm_set1_ps(r2);
        // Kept in a register: the cells' stores could otherwise be taken to
        // change the grid's pointer and width.
        const std::size_t width = std::size_t(grid.Width());
        DensityCounts::Cell* row = grid.Row(y0) + x0;
        for (int j = 0; j < K; ++j, row += width) {
            const __m128 dy2 = _mm_load1_ps(dy2s + j);
            auto inside = [&](int q) { return _mm_castps_si128(_mm_cmplt_ps(_mm_add_ps(dx2[q], dy2), r2s)); };
            for (int q = 0; q < K / 4; ++q)
                Add<4>(row + 4 * q, addend, inside(q));
            if constexpr (K % 4 != 0)
                Add<K % 4>(row + 4 * (K / 4), addend, inside(K / 4));
        }
#else
        for (int j = 0; j < K; ++j) {
            const float dy = float(y0 + j) + 0.5f - cy;
            const float dy2 = dy * dy;
            DensityCounts::Cell* const row = grid.Row(y0 + j) + x0;
            for (int i = 0; i < K; ++i) {
                const float dx = float(x0 + i) + 0.5f - cx;
                DensityCounts::AddIf(row[i], addend, dx * dx + dy2 < r2);
            }
        }
#endif
    }

#if defined(__SSE2__)
    // N (1 to 4) cells from cells on, inside lane by lane.
    template <int N>
    static void Add(DensityCounts::Cell* cells, const DensityCounts::Addend& addend, __m128i inside)
    {
        if constexpr (kBelowCap)
            DensityCounts::AddBelowCapRun<N>(cells, addend, inside);
        else
            DensityCounts::AddIfRun<N>(cells, addend, inside);
    }
#endif

    [[gnu::always_inline]] void operator()(const PointRasteriser::Placed& spot) const
    {
        // Centres strictly within r: pixels p with p + 0.5 in (c - r, c + r).
        const int bx = PointRasteriser::FloorInt(spot.x - r - 0.5) + 1;
        const int by = PointRasteriser::FloorInt(spot.y - r - 0.5) + 1;
        const int x0 = std::max(0, bx);
        const int x1 = std::min(grid.Width() - 1, bx + side - 1);
        const int y0 = std::max(0, by);
        const int y1 = std::min(grid.Height() - 1, by + side - 1);
        if (x1 < x0 || y1 < y0)
            return;
        touched.Add({x0, y0, x1 + 1, y1 + 1});
        const float cx = float(spot.x), cy = float(spot.y);
        const DensityCounts::Addend addend = DensityCounts::AddendOf(colours[spot.index]);
        if (x0 == bx && y0 == by && x1 - x0 + 1 == side && y1 - y0 + 1 == side) {
            switch (side) {
            case 2:
                return Box<2>(x0, y0, cx, cy, addend);
            case 3:
                return Box<3>(x0, y0, cx, cy, addend);
            case 4:
                return Box<4>(x0, y0, cx, cy, addend);
            case 5:
                return Box<5>(x0, y0, cx, cy, addend);
            case 6:
                return Box<6>(x0, y0, cx, cy, addend);
            case 7:
                return Box<7>(x0, y0, cx, cy, addend);
            case 8:
                return Box<8>(x0, y0, cx, cy, addend);
            case 9:
                return Box<9>(x0, y0, cx, cy, addend);
            default:
                break;
            }
        }
        const float r2 = r * r;
        for (int y = y0; y <= y1; ++y) {
            const float dy = float(y) + 0.5f - cy;
            const float dy2 = dy * dy;
            DensityCounts::Cell* const row = grid.Row(y);
            for (int x = x0; x <= x1; ++x) {
                const float dx = float(x) + 0.5f - cx;
                DensityCounts::AddIf(row[x], addend, dx * dx + dy2 < r2);
            }
        }
    }

    void Prefetch(const PointRasteriser::Placed& spot) const
    {
        const int bx = PointRasteriser::FloorInt(spot.x - r - 0.5) + 1;
        const int by = PointRasteriser::FloorInt(spot.y - r - 0.5) + 1;
        PrefetchCells(grid, bx, by, bx + side, by + side);
    }
};

// The count of a square point of side s: pixel centres in (p - s/2, p + s/2]
// on both axes, as the depth test's square splat covers them. Where the box
// lies wholly in the grid and is s cells a side (its two ends are rounded
// apart, so it could be one more or less), a loop of that fixed size adds
// four cells at a time, unchecked with kBelowCap as in CountSplat.
template <bool kBelowCap> struct CountSquareSplat {
    DensityCounts& grid;
    const COLORREF* colours;
    int side;
    PointRasteriser::Rect& touched;

    template <int K> void Box(int x0, int y0, const DensityCounts::Addend& addend) const
    {
#if defined(__SSE2__)
        // Kept in a register, as in CountSplat.
        const std::size_t width = std::size_t(grid.Width());
        DensityCounts::Cell* row = grid.Row(y0) + x0;
        for (int j = 0; j < K; ++j, row += width) {
            for (int q = 0; q < K / 4; ++q)
                Add<4>(row + 4 * q, addend);
            if constexpr (K % 4 != 0)
                Add<K % 4>(row + 4 * (K / 4), addend);
        }
#else
        for (int y = y0; y < y0 + K; ++y) {
            DensityCounts::Cell* const row = grid.Row(y);
            for (int x = x0; x < x0 + K; ++x)
                DensityCounts::AddIf(row[x], addend, true);
        }
#endif
    }

#if defined(__SSE2__)
    // One more point on each of the N (1 to 4) cells from cells on.
    template <int N> static void Add(DensityCounts::Cell* cells, const DensityCounts::Addend& addend)
    {
        if constexpr (kBelowCap)
            DensityCounts::AddAllBelowCap<N>(cells, addend);
        else
            DensityCounts::AddIfRun<N>(cells, addend, _mm_set1_epi32(-1));
    }
#endif

    // The box [x0, x1) x [y0, y1) of a point, not cut to the grid.
    void Bounds(const PointRasteriser::Placed& spot, int& x0, int& y0, int& x1, int& y1) const
    {
        const double h = side * 0.5;
        x0 = PointRasteriser::FloorInt(spot.x - h - 0.5) + 1;
        x1 = PointRasteriser::FloorInt(spot.x + h - 0.5) + 1;
        y0 = PointRasteriser::FloorInt(spot.y - h - 0.5) + 1;
        y1 = PointRasteriser::FloorInt(spot.y + h - 0.5) + 1;
    }

    void operator()(const PointRasteriser::Placed& spot) const
    {
        int x0, y0, x1, y1;
        Bounds(spot, x0, y0, x1, y1);
        const DensityCounts::Addend addend = DensityCounts::AddendOf(colours[spot.index]);
        if (x0 >= 0 && y0 >= 0 && x1 <= grid.Width() && y1 <= grid.Height() && x1 - x0 == side &&
            y1 - y0 == side) {
            touched.Add({x0, y0, x1, y1});
            switch (side) {
            case 1:
                return Box<1>(x0, y0, addend);
            case 2:
                return Box<2>(x0, y0, addend);
            case 3:
                return Box<3>(x0, y0, addend);
            case 4:
                return Box<4>(x0, y0, addend);
            case 5:
                return Box<5>(x0, y0, addend);
            case 6:
                return Box<6>(x0, y0, addend);
            case 7:
                return Box<7>(x0, y0, addend);
            case 8:
                return Box<8>(x0, y0, addend);
            case 9:
                return Box<9>(x0, y0, addend);
            default:
                break;
            }
        }
        x0 = std::max(0, x0), y0 = std::max(0, y0);
        x1 = std::min(grid.Width(), x1), y1 = std::min(grid.Height(), y1);
        touched.Add({x0, y0, x1, y1});
        for (int y = y0; y < y1; ++y) {
            DensityCounts::Cell* const row = grid.Row(y);
            for (int x = x0; x < x1; ++x)
                DensityCounts::AddIf(row[x], addend, true);
        }
    }

    void Prefetch(const PointRasteriser::Placed& spot) const
    {
        int x0, y0, x1, y1;
        Bounds(spot, x0, y0, x1, y1);
        PrefetchCells(grid, x0, y0, x1, y1);
    }
};

using Placed = PointRasteriser::Placed;
using Points = PointRasteriser::Points;
using Picture = PointRasteriser::Picture;

#if defined(__x86_64__) && defined(__GNUC__)
// A run counted with its points placed eight at a time in 512-bit lanes,
// where the processor has them (PointRasteriser::PlacesEight): the same
// points, placed the same, in the same order.
template <class Splat>
[[gnu::target("avx2,avx512f,avx512dq,avx512vl"), gnu::flatten]] void
CountEight(const PointRasteriser& placing, const Picture& picture, const Points& run, const Splat& splat)
{
    Pipelined pipelined(splat);
    placing.ForEachPlaced8(picture, 0, picture.height, run, [&](const Placed& p) { pipelined(p); });
    pipelined.Finish();
}
#endif
using Rect = PointRasteriser::Rect;

} // namespace

Rect PointCounter::Count(std::span<DensityCounts> grids, int left, int bottom, const Points& points,
                         int threads, const WorkerThreads::StartFunction& startThread) const
{
    Rect touched;
    if (grids.empty() || grids[0].Empty() || points.Empty() || points.colours == nullptr ||
        !m_placing.Covers())
        return touched;
    // The points split into consecutive parts, one thread and one grid each;
    // counts add up in any order, so the parts' grids are simply summed.
    const std::size_t worth =
        1 + points.count / PointRasteriser::PointsPerExtraPart(
                               std::size_t(grids[0].Width()) * std::size_t(grids[0].Height()), 4);
    int parts =
        int(std::clamp<std::size_t>(std::size_t(std::max(threads, 1)), 1, std::min(worth, grids.size())));
    for (int k = 1; k < parts; ++k)
        if (!grids[std::size_t(k)].Reset(grids[0].Width(), grids[0].Height())) {
            parts = k;
            break;
        }
    std::vector<Rect> partTouched(static_cast<std::size_t>(parts));
    WorkerThreads::RunParts(
        std::size_t(parts),
        [&](std::size_t k) {
            CountPart(grids[k], left, bottom, points.Part(k, std::size_t(parts)), partTouched[k]);
        },
        startThread);
    for (int k = 1; k < parts; ++k)
        grids[0].Merge(grids[std::size_t(k)]);
    for (const Rect& r : partTouched)
        touched.Add(r);
    return touched;
}

void PointCounter::CountPart(DensityCounts& grid, int left, int bottom, const Points& points,
                             Rect& partTouched) const
{
    // This thread's own, handed over once: the parts' rectangles lie side by
    // side, and a write to one for every point would pull the cache line back
    // and forth between the threads (as in PointRasteriser's bands).
    Rect touched;
    const float r = m_placing.Radius();
    const int side = m_placing.Side();
    const bool smooth = m_placing.Smooth();
    const int disc = PointRasteriser::CeilInt(2.0 * r); // the side of a smooth point's box
    Picture picture;
    picture.left = left, picture.bottom = bottom;
    picture.width = grid.Width(), picture.height = grid.Height();
    // In runs of points that the grid can be asked about one by one: a run
    // can reach the colour cap only when the grid's largest count plus the
    // run's points pass it, so a part of a hundred million points, whose
    // pixels hold far fewer, still takes the unchecked add run after run.
    constexpr std::size_t kRunPoints = std::size_t(1) << 22;
    for (std::size_t done = 0; done < points.count; done += kRunPoints) {
        Points run = points;
        run.first = points.first + done;
        run.count = std::min(kRunPoints, points.count - done);
        const bool belowCap = grid.Reserve(run.count);
        auto countRun = [&](const auto& splat) {
#if defined(__x86_64__) && defined(__GNUC__)
            if (PointRasteriser::PlacesEight()) {
                CountEight(m_placing, picture, run, splat);
                return;
            }
#endif
            Pipelined pipelined(splat);
            m_placing.ForEachPlaced(picture, 0, picture.height, run, [&](const Placed& p) { pipelined(p); });
            pipelined.Finish();
        };
        if (smooth && belowCap)
            countRun(CountSplat<true>{grid, points.colours, r, disc, touched});
        else if (smooth)
            countRun(CountSplat<false>{grid, points.colours, r, disc, touched});
        else if (belowCap)
            countRun(CountSquareSplat<true>{grid, points.colours, side, touched});
        else
            countRun(CountSquareSplat<false>{grid, points.colours, side, touched});
    }
    partTouched = touched;
}
