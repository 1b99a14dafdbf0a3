/*
 * Builds a 256-entry colour table by repeatedly splitting the picture's distinct colours into
 * boxes and averaging each box, then turns pixels into indices of that table. Build replaces the
 * table and afterwards resets the two lookups derived from it, the hash of exact colours and the
 * cache of cells. Map reads both and fills the cache as it goes, so it changes the object and two
 * threads must not share one.
 */
#include "movie/ColourReducer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

namespace {

// Lies outside the indices 0 to 255, which is why the cells are 16 bits wide.
constexpr std::uint16_t kUnknown = 0xFFFF;
// Key uses only the low 24 bits, so no colour can equal this.
constexpr std::uint32_t kEmptyKey = 0xFFFFFFFFu;
// At most 256 slots are taken, so every probe reaches an empty slot and ends.
constexpr std::size_t kExactSlots = 1024; // a power of two, well above 256
constexpr int kCellBits = 6;

struct Colour {
    int c[3]; // red, green, blue
    std::uint64_t count;
};

struct Box {
    // A half-open range of the colour vector. The boxes together cover the vector without
    // overlapping.
    std::size_t begin;
    std::size_t end;
    double error; // summed squared distance of its pixels to its mean
};

std::uint32_t Key(int r, int g, int b)
{
    return std::uint32_t(r) << 16 | std::uint32_t(g) << 8 | std::uint32_t(b);
}

std::size_t Slot(std::uint32_t key)
{
    // The product wraps at 32 bits and its top 10 bits pick one of 1024 slots, so the shift of 22
    // must change along with kExactSlots.
    return (key * 2654435761u) >> 22 & (kExactSlots - 1);
}

// Uses sum(n*c*c) - sum(n*c)^2 / w per channel, which needs no second pass for the mean. Two
// pixels of 10 and one of 40 give 1800 - 60*60/3 = 600, the same as 2*100 + 400 around the mean
// 20. The range must not be empty, since w divides.
double BoxError(const std::vector<Colour>& colours, std::size_t begin, std::size_t end)
{
    double w = 0, s[3] = {0, 0, 0}, q[3] = {0, 0, 0};
    for (std::size_t i = begin; i < end; ++i) {
        const double n = double(colours[i].count);
        w += n;
        for (int ch = 0; ch < 3; ++ch) {
            s[ch] += n * colours[i].c[ch];
            q[ch] += n * double(colours[i].c[ch]) * colours[i].c[ch];
        }
    }
    double e = 0;
    for (int ch = 0; ch < 3; ++ch)
        e += q[ch] - s[ch] * s[ch] / w;
    // Rounding can leave a tiny negative sum.
    return std::max(e, 0.0);
}

// Splits a box along its widest-spread channel where the two halves' summed
// error is least; returns the split point (begin < split < end).
std::size_t SplitBox(std::vector<Colour>& colours, const Box& box)
{
    double w = 0, s[3] = {0, 0, 0}, q[3] = {0, 0, 0};
    for (std::size_t i = box.begin; i < box.end; ++i) {
        const double n = double(colours[i].count);
        w += n;
        for (int ch = 0; ch < 3; ++ch) {
            s[ch] += n * colours[i].c[ch];
            q[ch] += n * double(colours[i].c[ch]) * colours[i].c[ch];
        }
    }
    // Spread is the pixel-weighted squared error of a channel, not the distance between its
    // extremes.
    int axis = 0;
    double best = -1;
    for (int ch = 0; ch < 3; ++ch) {
        const double var = q[ch] - s[ch] * s[ch] / w;
        if (var > best) {
            best = var;
            axis = ch;
        }
    }
    // Only this box's range is reordered, so the other boxes' ranges stay valid.
    std::sort(colours.begin() + std::ptrdiff_t(box.begin), colours.begin() + std::ptrdiff_t(box.end),
              [axis](const Colour& a, const Colour& b) { return a.c[axis] < b.c[axis]; });

    double lw = 0, ls[3] = {0, 0, 0}, lq[3] = {0, 0, 0};
    std::size_t split = box.begin + 1;
    double bestError = std::numeric_limits<double>::max();
    // Stops before the last colour, so the right half keeps at least one and rw stays above zero.
    // The right half's sums are the totals less the left's, so one pass tries every split.
    for (std::size_t i = box.begin; i + 1 < box.end; ++i) {
        const double n = double(colours[i].count);
        lw += n;
        for (int ch = 0; ch < 3; ++ch) {
            ls[ch] += n * colours[i].c[ch];
            lq[ch] += n * double(colours[i].c[ch]) * colours[i].c[ch];
        }
        const double rw = w - lw;
        double e = 0;
        for (int ch = 0; ch < 3; ++ch) {
            const double rs = s[ch] - ls[ch];
            e += (lq[ch] - ls[ch] * ls[ch] / lw) + ((q[ch] - lq[ch]) - rs * rs / rw);
        }
        if (e < bestError) {
            bestError = e;
            split = i + 1;
        }
    }
    return split;
}

} // namespace

ColourReducer::ColourReducer()
    : m_cells(std::size_t(1) << (3 * kCellBits), kUnknown), m_exactKeys(kExactSlots, kEmptyKey),
      m_exactIndices(kExactSlots, 0)
{
}

bool ColourReducer::Build(const std::uint8_t* bgr, std::size_t pixelCount)
{
    // The table is only replaced once the new one is whole.
    const std::array<RGBQUAD, 256> palette = m_palette;
    const int pictureColours = m_pictureColours;
    try {
        BuildTable(bgr, pixelCount);
    } catch (const std::bad_alloc&) {
        m_palette = palette;
        m_pictureColours = pictureColours;
        return false;
    }
    // The cached indices point into the old table and would give wrong colours with the new one.
    std::fill(m_cells.begin(), m_cells.end(), kUnknown);
    IndexExactColours();
    return true;
}

void ColourReducer::BuildTable(const std::uint8_t* bgr, std::size_t pixelCount)
{
    // The picture's distinct colours with their pixel counts.
    std::vector<std::uint32_t> keys(pixelCount);
    // Sorting the packed keys brings equal colours together, so the length of each run is that
    // colour's pixel count.
    for (std::size_t i = 0; i < pixelCount; ++i)
        keys[i] = Key(bgr[3 * i + 2], bgr[3 * i + 1], bgr[3 * i]);
    std::sort(keys.begin(), keys.end());
    std::vector<Colour> colours;
    for (std::size_t i = 0; i < keys.size();) {
        std::size_t j = i;
        while (j < keys.size() && keys[j] == keys[i])
            ++j;
        colours.push_back(Colour{{int(keys[i] >> 16 & 0xFF), int(keys[i] >> 8 & 0xFF), int(keys[i] & 0xFF)},
                                 std::uint64_t(j - i)});
        i = j;
    }

    std::vector<Box> boxes;
    if (!colours.empty())
        boxes.push_back(Box{0, colours.size(), BoxError(colours, 0, colours.size())});
    // Each pass adds one box. With 256 distinct colours or fewer it goes on until every box holds
    // a single colour, whose mean is that colour itself.
    while (boxes.size() < m_palette.size()) {
        // Boxes that can still be split rank above single colours, then the larger error wins. A
        // single colour or end() therefore means nothing is left to split.
        auto worst = std::max_element(boxes.begin(), boxes.end(), [](const Box& a, const Box& b) {
            const bool aSplits = a.end - a.begin > 1, bSplits = b.end - b.begin > 1;
            if (aSplits != bSplits)
                return bSplits;
            return a.error < b.error;
        });
        if (worst == boxes.end() || worst->end - worst->begin < 2)
            break;
        // Copied because *worst is overwritten below while the old end is still needed.
        const Box box = *worst;
        const std::size_t split = SplitBox(colours, box);
        *worst = Box{box.begin, split, BoxError(colours, box.begin, split)};
        boxes.push_back(Box{split, box.end, BoxError(colours, split, box.end)});
    }

    m_palette.fill(RGBQUAD{0, 0, 0, 0});
    std::size_t n = 0;
    for (const Box& box : boxes) {
        double w = 0, s[3] = {0, 0, 0};
        for (std::size_t i = box.begin; i < box.end; ++i) {
            w += double(colours[i].count);
            for (int ch = 0; ch < 3; ++ch)
                s[ch] += double(colours[i].count) * colours[i].c[ch];
        }
        // RGBQUAD starts with blue, while the sums are in red, green, blue order.
        m_palette[n++] = RGBQUAD{std::uint8_t(std::lround(s[2] / w)), std::uint8_t(std::lround(s[1] / w)),
                                 std::uint8_t(std::lround(s[0] / w)), 0};
    }
    m_pictureColours = int(n);

    // Leftover entries: a 6 x 6 x 6 cube, then a grey ramp, for colours the
    // first picture did not show.
    auto present = [&](int r, int g, int b) {
        // Sees n as it grows, so spread colours are checked against each other too: the ramp's 102
        // and 204 are already in the cube. An empty picture thus gets 254 distinct colours and its
        // last two entries stay black.
        for (std::size_t i = 0; i < n; ++i)
            if (m_palette[i].rgbRed == r && m_palette[i].rgbGreen == g && m_palette[i].rgbBlue == b)
                return true;
        return false;
    };
    for (int i = 0; i < 216 + 40 && n < m_palette.size(); ++i) {
        int r, g, b;
        if (i < 216) {
            // Reads i as three base-6 digits in steps of 51: 100 gives red 102, green 204, blue
            // 204.
            r = (i / 36) * 51;
            g = (i / 6 % 6) * 51;
            b = (i % 6) * 51;
        } else {
            r = g = b = 6 + (i - 216) * 6;
        }
        if (!present(r, g, b))
            m_palette[n++] = RGBQUAD{std::uint8_t(b), std::uint8_t(g), std::uint8_t(r), 0};
    }
}

void ColourReducer::IndexExactColours()
{
    std::fill(m_exactKeys.begin(), m_exactKeys.end(), kEmptyKey);
    for (std::size_t i = 0; i < m_palette.size(); ++i) {
        const std::uint32_t key = Key(m_palette[i].rgbRed, m_palette[i].rgbGreen, m_palette[i].rgbBlue);
        std::size_t slot = Slot(key);
        while (m_exactKeys[slot] != kEmptyKey && m_exactKeys[slot] != key)
            slot = (slot + 1) & (kExactSlots - 1);
        if (m_exactKeys[slot] == kEmptyKey) { // the first of equal entries wins
            m_exactKeys[slot] = key;
            m_exactIndices[slot] = std::uint8_t(i);
        }
    }
}

// Follows the same probe path as IndexExactColours. Nothing is ever removed singly, so the first
// empty slot proves the colour absent, reported as -1.
int ColourReducer::FindExact(std::uint32_t key) const
{
    std::size_t slot = Slot(key);
    while (m_exactKeys[slot] != kEmptyKey) {
        if (m_exactKeys[slot] == key)
            return m_exactIndices[slot];
        slot = (slot + 1) & (kExactSlots - 1);
    }
    return -1;
}

std::uint8_t ColourReducer::Nearest(int r, int g, int b) const
{
    int best = 0;
    int bestDistance = std::numeric_limits<int>::max();
    for (std::size_t i = 0; i < m_palette.size(); ++i) {
        const int dr = r - m_palette[i].rgbRed, dg = g - m_palette[i].rgbGreen, db = b - m_palette[i].rgbBlue;
        const int d = dr * dr + dg * dg + db * db;
        // The strict comparison gives ties to the lowest index.
        if (d < bestDistance) {
            bestDistance = d;
            best = int(i);
        }
    }
    return std::uint8_t(best);
}

void ColourReducer::Map(const std::uint8_t* bgr, std::size_t pixelCount, std::uint8_t* indices)
{
    constexpr int shift = 8 - kCellBits;
    constexpr int half = 1 << (shift - 1);
    // No pixel has this key, so the first one is always looked up. After that, a run of equal
    // pixels costs one lookup.
    std::uint32_t lastKey = kEmptyKey;
    std::uint8_t lastIndex = 0;
    for (std::size_t i = 0; i < pixelCount; ++i, bgr += 3) {
        const int b = bgr[0], g = bgr[1], r = bgr[2];
        const std::uint32_t key = Key(r, g, b);
        if (key != lastKey) {
            // Must come before the cell, whose entry is nearest to the cell's centre and may
            // differ from a table colour lying in the same cell.
            const int exact = FindExact(key);
            if (exact >= 0) {
                lastIndex = std::uint8_t(exact);
            } else {
                // Six bits a channel: red 200, green 100, blue 50 become 50, 25 and 12, giving
                // cell 206412.
                const std::size_t cell = std::size_t(r >> shift) << (2 * kCellBits) |
                                         std::size_t(g >> shift) << kCellBits | std::size_t(b >> shift);
                // Searches from the cell's centre, here (202, 102, 50), not from the pixel. The
                // result then does not depend on which pixel came first, and a colour keeps its
                // index in every frame.
                if (m_cells[cell] == kUnknown)
                    m_cells[cell] = Nearest((r >> shift << shift) + half, (g >> shift << shift) + half,
                                            (b >> shift << shift) + half);
                lastIndex = std::uint8_t(m_cells[cell]);
            }
            lastKey = key;
        }
        indices[i] = lastIndex;
    }
}

double ColourReducer::Psnr(const std::uint8_t* bgr, const std::uint8_t* indices, const RGBQUAD* palette,
                           std::size_t pixelCount)
{
    if (pixelCount == 0)
        return 100.0;
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < pixelCount; ++i) {
        const RGBQUAD& p = palette[indices[i]];
        const int db = bgr[3 * i] - p.rgbBlue, dg = bgr[3 * i + 1] - p.rgbGreen,
                  dr = bgr[3 * i + 2] - p.rgbRed;
        sum += std::uint64_t(db * db + dg * dg + dr * dr);
    }
    // Equal pictures would divide by zero below.
    if (sum == 0)
        return 100.0;
    const double mse = double(sum) / (3.0 * double(pixelCount));
    // An error of 1 in every channel gives an mse of 1, about 48.1 dB. The cap keeps nearly equal
    // pictures from scoring above equal ones.
    return std::min(100.0, 10.0 * std::log10(255.0 * 255.0 / mse));
}
