#pragma once

#include <cstddef>
#include <cstdint>

// A representative part of a table that stays the same from frame to frame.
//
// Every point index has a fixed rank, a scramble of the index that is the same
// on every run; the part of about k of n points is the set of points whose rank
// lies below a limit made from k and n. So a part holds every point of a
// smaller part (growing it only adds points), it does not depend on the order
// or the contents of the data, and it keeps no array: regular tables (grids,
// sorted logs) are thinned evenly rather than in stripes.
class PointSubset {
public:
    // A bijection of the 32-bit numbers that spreads neighbouring indices over
    // the whole range.
    static std::uint32_t Rank(std::uint32_t index);

    // The rank limit of a part of about wanted points of total: a point is in
    // the part when Rank(index) < the limit. Wanted >= total gives the largest
    // limit, which still leaves out the few points of the top rank: callers
    // draw the whole table themselves when it fits.
    static std::uint32_t Limit(std::size_t wanted, std::size_t total);

    // Rounds a wanted size down to a step of a fixed ladder (steps a factor of
    // the square root of 2 apart, from minimum on), so that a size learnt
    // from frame times changes the part only when it moves by a whole step.
    static std::size_t Step(std::size_t wanted, std::size_t minimum);

    static bool Contains(std::uint32_t index, std::uint32_t limit) { return Rank(index) < limit; }
};
