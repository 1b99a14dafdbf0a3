#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// The area a lasso encloses, for the even-odd (alternate) rule, over integer
// pixel positions (x to the right, y downward).
//
// A pixel (px, py) is tested at its centre (px + 0.5, py + 0.5). Lasso vertices
// are integers, so a centre never lies level with a vertex, and a pixel whose
// centre the outline passes through on a vertical edge counts as inside when the
// area lies to its right: of a square from (0, 0) to (10, 10) the pixels of
// column 0 and row 0 are inside, those of column 10 and row 10 are not.
//
// Fewer than three vertices, or vertices all on one line, enclose nothing.
// Building costs one pass over the outline per pixel row it spans; each test
// afterwards is a binary search within one row. An outline that crosses the
// prepared rows more than kMaxTableCrossings times in all (thousands of
// vertices swinging across the whole window) is kept as it is instead, and each
// test walks all its edges: same answers, memory bounded by the outline.
class LassoRegion {
public:
    struct Vertex {
        int x;
        int y;
    };

    // Only rows firstRow..lastRow (inclusive) are prepared; pixels of other rows
    // are outside. The graph passes its viewport so that a lasso dragged far
    // beyond the window costs no more than one that stays inside.
    explicit LassoRegion(std::span<const Vertex> lasso, int firstRow = -32768, int lastRow = 32767);

    bool IsEmpty() const { return m_rowStart.empty() && m_outline.empty(); }
    bool Contains(int px, int py) const;

    // Largest row table kept: 4 Mi crossings, 32 MiB.
    static constexpr std::size_t kMaxTableCrossings = std::size_t(1) << 22;

private:
    std::int64_t m_firstRow = 0;         // first prepared row, that of m_rowStart[0]
    std::int64_t m_lastRow = -1;         // last prepared row
    std::vector<std::size_t> m_rowStart; // crossings of row r: [start[r], start[r + 1])
    std::vector<double> m_crossings;     // x of the outline on each row's centre line, sorted per row
    std::vector<Vertex> m_outline;       // the outline itself, only when the table would be too large
};
