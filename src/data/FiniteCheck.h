#pragma once

#include "data/FeatureTable.h"

#include <cstdint>
#include <functional>
#include <span>

class FileMapping;

// Checks that every value of a table read straight from a file is a number
// (no NaN, no infinity), as the readers that convert check each value: one
// pass over the columns in order, a few megabytes at a time.
class FiniteCheck {
public:
    struct Outcome {
        bool stopped = false;     // progress said stop
        std::int64_t row = -1;    // the first value that is not a number, column by
        std::int64_t column = -1; // column (0-based); -1 when every one is
        bool Finite() const { return !stopped && row < 0; }
    };

    // The index of the first value of values that is not finite, or values.size().
    static std::size_t FirstNotFinite(std::span<const float> values);

    // Checks table's columns in order, making mapping's pages present a run
    // at a time when mapping is given; progress (when set) is told the values
    // checked so far after each run and answers whether to go on.
    static Outcome Table(const FeatureTable& table, const FileMapping* mapping,
                         const std::function<bool(std::int64_t)>& progress);

    // Values checked between two calls of progress.
    static constexpr std::size_t kRun = std::size_t(1) << 22;
};
