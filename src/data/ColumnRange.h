#pragma once

#include <cstddef>
#include <span>

// The smallest and the largest value of a column, as one scan from the front
// with strict comparisons finds them: NaN values are never an end, and of
// equal values the first met is kept, which matters only for the two zeros
// (the sign of the first zero met is the sign of a zero end). Infinities are
// ends like any other value.
//
// The scan runs in eight lanes that the compiler turns into vector
// instructions, and a long column in parts of at least kPartValues side by
// side on the processors the process may use; the result is the one-lane
// scan's, bit for bit.
struct ColumnRange {
    float min = 0.0f;
    float max = 0.0f;
    bool found = false; // false for an empty column or one of NaN only (min, max then 0)

    static constexpr std::size_t kPartValues = std::size_t(8) << 20;

    static ColumnRange Of(std::span<const float> values) { return Of(values, kPartValues); }
    // The same in parts of at least partValues (at least 1) each.
    static ColumnRange Of(std::span<const float> values, std::size_t partValues);
};
