#pragma once

#include "data/Colour.h"

#include <cstddef>
#include <cstdint>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// How many points fall on each pixel of a picture, and the sum of their
// colours, for the density view: the point pass adds every pixel a point
// covers (at any depth: there is no depth test), and Map turns the counts
// into colours.
//
// A pixel shows the mean colour of its points, its brightness running from
// the background (no point) to the full mean colour (the largest count, the
// "top") on a logarithmic scale: log(1 + count) / log(1 + top). A log scale
// rather than histogram equalisation because it depends on the top alone, so
// one top can hold for a whole movie or while the view moves, the legend's
// count bar can say what each brightness means, and the same count looks the
// same in every picture; equalisation would re-spread the brightness with
// every frame and makes a count bar meaningless. A count of 1, 10 and 10,000
// under a top of 10,000 come out at about 8%, 26% and 100%.
//
// The grid is kept between pictures and only grows, so counting a picture
// allocates nothing per pixel once the first picture of a size is made.
// Rows may be counted by different threads at once (each its own rows).
class DensityCounts {
public:
    // One pixel: its count and the sums of its points' red, green and blue.
    // The sums take the colours of the first kColourCap points only, so they
    // cannot overflow; the mean stays the mean of those.
    // Aligned to 16 bytes, so that a cell is one SSE2 load and store and never
    // straddles two cache lines.
    struct alignas(16) Cell {
        std::uint32_t count = 0;
        std::uint32_t red = 0, green = 0, blue = 0;
    };
    static constexpr std::uint32_t kColourCap = 0xFFFFFFFFu / 255u;

    // An empty grid of width x height pixels (rows bottom-up); false, holding
    // nothing, when its memory cannot be had or a size is not positive.
    bool Reset(int width, int height);
    // Gives the grid's memory back.
    void Release();

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    bool Empty() const { return m_cells.empty(); }

    // One more point of colour on pixel (x, y); no bounds check.
    void Add(int x, int y, COLORREF colour)
    {
        ++m_most;
        Cell& cell = m_cells[std::size_t(y) * std::size_t(m_width) + std::size_t(x)];
        if (cell.count < kColourCap) {
            cell.red += GetRValue(colour);
            cell.green += GetGValue(colour);
            cell.blue += GetBValue(colour);
        }
        ++cell.count;
    }
    // One more point of colour on pixel (x, y) when inside, none when not,
    // without a branch: a splat's rim would mispredict one.
    void AddIf(int x, int y, COLORREF colour, bool inside)
    {
        m_most += inside ? 1u : 0u;
        Cell& cell = m_cells[std::size_t(y) * std::size_t(m_width) + std::size_t(x)];
        const std::uint32_t in = inside ? 1u : 0u;
        const std::uint32_t take = in & (cell.count < kColourCap ? 1u : 0u);
        cell.red += GetRValue(colour) * take;
        cell.green += GetGValue(colour) * take;
        cell.blue += GetBValue(colour) * take;
        cell.count += in;
    }
    const Cell& At(int x, int y) const
    {
        return m_cells[std::size_t(y) * std::size_t(m_width) + std::size_t(x)];
    }

    // A point's colour made ready to be added to many cells (a splat's): one
    // more point and its red, green and blue.
    struct Addend {
#if defined(__SSE2__)
        __m128i add; // {1, red, green, blue}
#else
        COLORREF colour;
#endif
    };
    static Addend AddendOf(COLORREF colour)
    {
#if defined(__SSE2__)
        return {_mm_setr_epi32(1, GetRValue(colour), GetGValue(colour), GetBValue(colour))};
#else
        return {colour};
#endif
    }
    // Readies the grid for a pass that adds up to points more points to any
    // one cell through Row(). True when no cell can reach kColourCap on the
    // way, so the pass may add their colours unchecked (AddBelowCap); false
    // when one may, and the pass must check each cell (AddIf). A grid whose
    // count may have grown since it was last known is read whole first, so
    // the answer stays true for as long as the counts really stay below the
    // cap, whatever number of points went through the grid before; that read
    // costs no more than the Merge of another thread's grid.
    bool Reserve(std::size_t points);

    // The cells of row y, for a pass that adds to them through AddIf or,
    // after Reserve said so, AddBelowCap; no bounds check.
    Cell* Row(int y)
    {
        return m_cells.data() + std::size_t(y) * std::size_t(m_width);
    }
#if defined(__SSE2__)
    // AddIf of one cell, inside given as all ones (add) or all zeros (leave)
    // in every lane: one 128-bit add, the colour lanes masked off once the
    // count has reached kColourCap.
    static void AddIf(Cell& cell, const Addend& addend, __m128i inside)
    {
        __m128i* const at = reinterpret_cast<__m128i*>(&cell);
        const __m128i old = _mm_load_si128(at);
        // count >= kColourCap unsigned, as a signed compare of both biased by
        // 2^31 (exact at every count). Lane 0 compares with the largest int,
        // which nothing exceeds: the count itself always grows.
        const __m128i bias = _mm_set1_epi32(std::int32_t(0x80000000u));
        const __m128i below = _mm_setr_epi32(0x7FFFFFFF, std::int32_t((kColourCap - 1u) ^ 0x80000000u),
                                             std::int32_t((kColourCap - 1u) ^ 0x80000000u),
                                             std::int32_t((kColourCap - 1u) ^ 0x80000000u));
        const __m128i count = _mm_xor_si128(_mm_shuffle_epi32(old, 0), bias);
        const __m128i full = _mm_cmpgt_epi32(count, below);
        _mm_store_si128(at, _mm_add_epi32(old, _mm_andnot_si128(full, _mm_and_si128(addend.add, inside))));
    }
    // AddIf of N (1 to 4) cells anywhere in the grid, inside given lane by
    // lane (lane k all ones for *cells[k]; lanes from N on are ignored). The
    // counts are compared with kColourCap at once; only where one has reached
    // it (rare: a pixel of millions of points) does each cell take the masked
    // add.
    template <int N> static void AddIfEach(Cell* const (&cells)[N], const Addend& addend, __m128i inside)
    {
        static_assert(N >= 1 && N <= 4);
        const __m128i lane[4] = {_mm_shuffle_epi32(inside, 0x00), _mm_shuffle_epi32(inside, 0x55),
                                 _mm_shuffle_epi32(inside, 0xAA), _mm_shuffle_epi32(inside, 0xFF)};
        if constexpr (N == 1) {
            // A single cell gains nothing from the gathered compare.
            AddIf(*cells[0], addend, lane[0]);
        } else {
            __m128i old[N];
            for (int k = 0; k < N; ++k)
                old[k] = _mm_load_si128(reinterpret_cast<const __m128i*>(cells[k]));
            __m128i counts = _mm_unpacklo_epi32(old[0], old[1]);
            if constexpr (N > 2)
                counts = _mm_unpacklo_epi64(counts, _mm_unpacklo_epi32(old[2], old[N - 1]));
            const __m128i bias = _mm_set1_epi32(std::int32_t(0x80000000u));
            const __m128i full = _mm_cmpgt_epi32(
                _mm_xor_si128(counts, bias), _mm_set1_epi32(std::int32_t((kColourCap - 1u) ^ 0x80000000u)));
            if ((_mm_movemask_ps(_mm_castsi128_ps(_mm_and_si128(full, inside))) & ((1 << N) - 1)) != 0) {
                for (int k = 0; k < N; ++k)
                    AddIf(*cells[k], addend, lane[k]);
                return;
            }
            for (int k = 0; k < N; ++k)
                _mm_store_si128(reinterpret_cast<__m128i*>(cells[k]),
                                _mm_add_epi32(old[k], _mm_and_si128(addend.add, lane[k])));
        }
    }
    // AddIfEach of the N cells from cells on.
    template <int N> static void AddIfRun(Cell* cells, const Addend& addend, __m128i inside)
    {
        if constexpr (N == 1)
            AddIfEach<1>({cells}, addend, inside);
        else if constexpr (N == 2)
            AddIfEach<2>({cells, cells + 1}, addend, inside);
        else if constexpr (N == 3)
            AddIfEach<3>({cells, cells + 1, cells + 2}, addend, inside);
        else
            AddIfEach<4>({cells, cells + 1, cells + 2, cells + 3}, addend, inside);
    }
    // AddIf of a cell whose count is below kColourCap (Reserve said so):
    // inside as for AddIf, one and, one add.
    static void AddBelowCap(Cell& cell, const Addend& addend, __m128i inside)
    {
        __m128i* const at = reinterpret_cast<__m128i*>(&cell);
        _mm_store_si128(at, _mm_add_epi32(_mm_load_si128(at), _mm_and_si128(addend.add, inside)));
    }
    // AddBelowCap of the N (1 to 4) cells from cells on, inside given lane
    // by lane as for AddIfEach.
    template <int N> static void AddBelowCapRun(Cell* cells, const Addend& addend, __m128i inside)
    {
        static_assert(N >= 1 && N <= 4);
        AddBelowCap(cells[0], addend, _mm_shuffle_epi32(inside, 0x00));
        if constexpr (N > 1)
            AddBelowCap(cells[1], addend, _mm_shuffle_epi32(inside, 0x55));
        if constexpr (N > 2)
            AddBelowCap(cells[2], addend, _mm_shuffle_epi32(inside, 0xAA));
        if constexpr (N > 3)
            AddBelowCap(cells[3], addend, _mm_shuffle_epi32(inside, 0xFF));
    }
    // One more point on every cell of the N (1 to 4) from cells on, below
    // kColourCap (Reserve said so).
    template <int N> static void AddAllBelowCap(Cell* cells, const Addend& addend)
    {
        for (int k = 0; k < N; ++k) {
            __m128i* const at = reinterpret_cast<__m128i*>(cells + k);
            _mm_store_si128(at, _mm_add_epi32(_mm_load_si128(at), addend.add));
        }
    }
#endif
    // AddIf of one cell, with the colour made ready.
    static void AddIf(Cell& cell, const Addend& addend, bool inside)
    {
#if defined(__SSE2__)
        AddIf(cell, addend, _mm_set1_epi32(-std::int32_t(inside)));
#else
        const std::uint32_t in = inside ? 1u : 0u;
        const std::uint32_t take = in & (cell.count < kColourCap ? 1u : 0u);
        cell.red += GetRValue(addend.colour) * take;
        cell.green += GetGValue(addend.colour) * take;
        cell.blue += GetBValue(addend.colour) * take;
        cell.count += in;
#endif
    }

    // Adds the counts and colours of other, a grid of the same size (those
    // of another thread's share of the points).
    void Merge(const DensityCounts& other);

    // The largest count of any pixel (0 for an empty grid).
    std::uint32_t Top() const;

    // Brightness 0..1 of count under top (both in points; count above top
    // counts as top, and a top below 1 counts as 1).
    static double Brightness(double count, double top);
    // The colour count points of mean colour show under top over background.
    static COLORREF Shade(COLORREF mean, COLORREF background, double count, double top);

    // Writes the colour of every pixel with a count into picture (width x
    // height, as glReadPixels gives GL_RGBA bytes, alpha 255), each count
    // taken times scale first (a part of the points standing for all of them),
    // and leaves pixels without points as they are. Returns how many it wrote.
    std::size_t Map(std::uint32_t* picture, COLORREF background, double top, double scale) const;

private:
    std::vector<Cell> m_cells;
    int m_width = 0;
    int m_height = 0;
    // No cell's count is above this; it is the largest count itself while
    // m_bMostExact holds (64 bits: it grows by whole passes' points).
    std::uint64_t m_most = 0;
    bool m_bMostExact = true;
};
