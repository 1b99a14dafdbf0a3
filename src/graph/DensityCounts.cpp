#include "graph/DensityCounts.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <new>

bool DensityCounts::Reset(int width, int height)
{
    if (width <= 0 || height <= 0) {
        Release();
        return false;
    }
    const std::size_t cells = std::size_t(width) * std::size_t(height);
    try {
        if (m_cells.size() != cells) {
            // The old grid goes before the new one is asked for.
            Release();
            m_cells.resize(cells);
        } else {
            std::fill(m_cells.begin(), m_cells.end(), Cell());
        }
    } catch (const std::bad_alloc&) {
        Release();
        return false;
    }
    m_width = width;
    m_height = height;
    m_most = 0, m_bMostExact = true;
    return true;
}

void DensityCounts::Release()
{
    std::vector<Cell>().swap(m_cells);
    m_width = m_height = 0;
    m_most = 0, m_bMostExact = true;
}

bool DensityCounts::Reserve(std::size_t points)
{
    // Before each of the points is added its cell holds at most
    // m_most + points - 1, which must stay below the cap.
    auto fits = [&] { return m_most + points <= kColourCap; };
    if (!fits() && !m_bMostExact) {
        m_most = Top();
        m_bMostExact = true;
    }
    const bool below = fits();
    if (points != 0)
        m_most += points, m_bMostExact = false;
    return below;
}

void DensityCounts::Merge(const DensityCounts& other)
{
    if (other.m_cells.size() != m_cells.size())
        return;
    for (std::size_t i = 0; i < m_cells.size(); ++i) {
        Cell& mine = m_cells[i];
        const Cell& theirs = other.m_cells[i];
        if (theirs.count == 0)
            continue;
        // The sums take no more than kColourCap points' colours, the other
        // grid's in proportion where both together pass it.
        if (mine.count < kColourCap) {
            const std::uint64_t room = kColourCap - mine.count;
            const std::uint64_t taken = std::min<std::uint64_t>(theirs.count, kColourCap);
            auto add = [&](std::uint32_t& sum, std::uint32_t more) {
                sum += taken <= room ? more : std::uint32_t(std::uint64_t(more) * room / taken);
            };
            add(mine.red, theirs.red), add(mine.green, theirs.green), add(mine.blue, theirs.blue);
        }
        mine.count += theirs.count;
    }
    if (other.m_most != 0)
        m_most += other.m_most, m_bMostExact = false;
}

std::uint32_t DensityCounts::Top() const
{
    std::uint32_t top = 0;
    for (const Cell& cell : m_cells)
        top = std::max(top, cell.count);
    return top;
}

double DensityCounts::Brightness(double count, double top)
{
    if (!(count > 0.0))
        return 0.0;
    top = std::max(top, 1.0);
    if (count >= top)
        return 1.0;
    return std::log1p(count) / std::log1p(top);
}

namespace {

std::uint8_t Mix(std::uint8_t from, std::uint8_t to, double t)
{
    return std::uint8_t(std::lround(from + (double(to) - double(from)) * t));
}

COLORREF ShadeBy(COLORREF mean, COLORREF background, double t)
{
    return RGB(Mix(GetRValue(background), GetRValue(mean), t), Mix(GetGValue(background), GetGValue(mean), t),
               Mix(GetBValue(background), GetBValue(mean), t));
}

// Counts below this take their brightness from a table made once per Map.
constexpr std::size_t kTabled = 4096;

} // namespace

COLORREF DensityCounts::Shade(COLORREF mean, COLORREF background, double count, double top)
{
    return ShadeBy(mean, background, Brightness(count, top));
}

std::size_t DensityCounts::Map(std::uint32_t* picture, COLORREF background, double top, double scale) const
{
    // Most pixels of a picture hold few points: their brightness comes from
    // a table instead of a logarithm each.
    std::array<double, kTabled> tabled;
    const bool whole = scale == 1.0;
    if (whole)
        for (std::size_t c = 0; c < kTabled; ++c)
            tabled[c] = Brightness(double(c), top);
    std::size_t written = 0;
    for (std::size_t i = 0; i < m_cells.size(); ++i) {
        const Cell& cell = m_cells[i];
        if (cell.count == 0)
            continue;
        const double counted = double(std::min(cell.count, kColourCap));
        const COLORREF mean = RGB(std::uint8_t(std::lround(cell.red / counted)),
                                  std::uint8_t(std::lround(cell.green / counted)),
                                  std::uint8_t(std::lround(cell.blue / counted)));
        const double t =
            whole && cell.count < kTabled ? tabled[cell.count] : Brightness(double(cell.count) * scale, top);
        // COLORREF and GL_RGBA bytes share their order: red, green, blue.
        picture[i] = ShadeBy(mean, background, t) | 0xFF000000u;
        ++written;
    }
    return written;
}
