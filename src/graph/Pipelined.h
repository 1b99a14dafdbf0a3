#pragma once

#include "graph/PointRasteriser.h"

#include <cstddef>

// Splats in order, a few points behind: the memory of each point is asked
// for (the splat's Prefetch) when it is placed and the point is splatted
// kDepth points later, when that memory has arrived, since a point's pixels
// are rarely in the cache. The order of the splats, and so the picture, stays
// as it was. Both of the points' passes run their splats through it: the
// depth test's (PointRasteriser) and the counting one's (PointCounter).
//
// A Splat has Prefetch(const Placed&) and operator()(const Placed&), both
// const; the splat is held by reference and must outlive the pipeline. Points
// still waiting when the pipeline goes are lost: call Finish first.
template <class Splat> class Pipelined {
public:
    explicit Pipelined(const Splat& splat) : m_splat(splat) {}
    void operator()(const PointRasteriser::Placed& spot)
    {
        m_splat.Prefetch(spot);
        PointRasteriser::Placed& slot = m_ring[m_count % kDepth];
        if (m_count >= kDepth)
            m_splat(slot);
        slot = spot;
        ++m_count;
    }
    // Splats the points still waiting.
    void Finish()
    {
        const std::size_t first = m_count > kDepth ? m_count - kDepth : 0;
        for (std::size_t k = first; k < m_count; ++k)
            m_splat(m_ring[k % kDepth]);
        m_count = 0;
    }

private:
    static constexpr std::size_t kDepth = 32;

    const Splat& m_splat;
    PointRasteriser::Placed m_ring[kDepth];
    std::size_t m_count = 0;
};
