#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

// A representative part of a table that stays the same from frame to frame,
// found at a cost that grows with the part, not with the table.
//
// The points of a table of total are put in a fixed order, the same on every
// run: a bijection of 0 .. total - 1 (a four-round Feistel network on the
// smallest even number of bits that holds total, walked again from any value
// at or beyond total until it lands inside, which takes fewer than four steps
// on average since the network's range is less than four times total). The
// part of about k points is made of the first places of that order, so a
// larger part holds every point of a smaller one (growing it only adds
// points), it does not depend on the order or the contents of the data, and
// regular tables (grids, sorted logs) are thinned evenly rather than in
// stripes. Nothing but the part itself is kept.
class PointSubset {
public:
    explicit PointSubset(std::size_t total);

    std::size_t Total() const { return m_total; }
    // The point at place k of the order (k below Total()).
    std::uint32_t At(std::uint32_t k) const;

    // What making a part cost: places of the order visited, and evaluations
    // of the network (at least one a place).
    struct Cost {
        std::size_t visited = 0;
        std::size_t steps = 0;
    };

    // The most places a part of wanted points visits: a part whose points
    // are mostly passed over (outside the axis ranges) is cut short there, so
    // it costs no more than four times its size and may hold fewer points.
    static std::size_t MaxVisits(std::size_t wanted, std::size_t total)
    {
        return std::min(total, wanted > total / 4 ? total : 4 * wanted);
    }

    // part := the points keep(index) takes among the first places of the
    // order, place by place until wanted points are taken or MaxVisits places
    // visited, in ascending index order (so that they are read from memory in
    // order). wanted >= Total() with every point kept gives every point.
    template <class Keep> Cost Choose(std::size_t wanted, Keep&& keep, std::vector<std::uint32_t>& part) const
    {
        part.clear();
        Cost cost;
        const std::size_t visits = MaxVisits(wanted, m_total);
        for (std::size_t k = 0; k < visits && part.size() < wanted; ++k) {
            ++cost.visited;
            const std::uint32_t i = Walk(std::uint32_t(k), cost.steps);
            if (keep(i))
                part.push_back(i);
        }
        std::sort(part.begin(), part.end());
        return cost;
    }

    // Rounds a wanted size down to a step of a fixed ladder (steps a factor of
    // the square root of 2 apart, from minimum on), so that a size learnt
    // from frame times changes the part only when it moves by a whole step.
    static std::size_t Step(std::size_t wanted, std::size_t minimum);

private:
    std::uint64_t Network(std::uint64_t x) const;
    std::uint32_t Walk(std::uint32_t k, std::size_t& steps) const;

    std::size_t m_total = 0;
    int m_half = 0; // bits of each half of the network's numbers
    std::uint64_t m_mask = 0;
};
