#include "graph/PointSubset.h"

#include <cmath>

namespace {

// The finaliser of MurmurHash3: a good mix of every input bit into every output bit.
std::uint32_t Mix(std::uint32_t h)
{
    h ^= h >> 16;
    h *= 0x85EBCA6Bu;
    h ^= h >> 13;
    h *= 0xC2B2AE35u;
    h ^= h >> 16;
    return h;
}

constexpr std::uint32_t kRoundKeys[4] = {0x9E3779B9u, 0x7F4A7C15u, 0xF39CC060u, 0x5CED1E44u};

} // namespace

PointSubset::PointSubset(std::size_t total) : m_total(total)
{
    int bits = 2;
    while (bits < 64 && (std::uint64_t(1) << bits) < total)
        bits += 2;
    m_half = bits / 2;
    m_mask = (std::uint64_t(1) << m_half) - 1;
}

std::uint64_t PointSubset::Network(std::uint64_t x) const
{
    // Each round swaps the halves and mixes one into the other: invertible
    // whatever the round function, so the network is a bijection of its range.
    std::uint64_t left = x >> m_half, right = x & m_mask;
    for (const std::uint32_t key : kRoundKeys) {
        const std::uint64_t next = left ^ (Mix(std::uint32_t(right) ^ key) & m_mask);
        left = right;
        right = next;
    }
    return (left << m_half) | right;
}

std::uint32_t PointSubset::Walk(std::uint32_t k, std::size_t& steps) const
{
    // Cycle walking: the network's cycle through k leads back into the table's
    // range, and the values outside it are skipped, so places map one to one.
    std::uint64_t x = k;
    do {
        x = Network(x);
        ++steps;
    } while (x >= m_total);
    return std::uint32_t(x);
}

std::uint32_t PointSubset::At(std::uint32_t k) const
{
    std::size_t steps = 0;
    return Walk(k, steps);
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
