#include "graph/PointSubset.h"

#include <cmath>

std::uint32_t PointSubset::Rank(std::uint32_t index)
{
    // The finaliser of MurmurHash3: each step is invertible, so distinct
    // indices have distinct ranks.
    std::uint32_t h = index;
    h ^= h >> 16;
    h *= 0x85EBCA6Bu;
    h ^= h >> 13;
    h *= 0xC2B2AE35u;
    h ^= h >> 16;
    return h;
}

std::uint32_t PointSubset::Limit(std::size_t wanted, std::size_t total)
{
    if (total == 0 || wanted == 0)
        return 0;
    if (wanted >= total)
        return UINT32_MAX;
    const double limit = std::ldexp(double(wanted) / double(total), 32);
    return limit >= double(UINT32_MAX) ? UINT32_MAX : std::uint32_t(limit);
}

std::size_t PointSubset::Step(std::size_t wanted, std::size_t minimum)
{
    if (minimum == 0)
        minimum = 1;
    if (wanted <= minimum)
        return minimum;
    // The largest minimum * sqrt(2)^j not above wanted.
    const int j = int(std::floor(2.0 * std::log2(double(wanted) / double(minimum)) + 1e-9));
    const double step = double(minimum) * std::exp2(j / 2.0);
    const std::size_t rounded = std::size_t(step);
    return rounded > wanted ? wanted : rounded;
}
