#pragma once

#include "data/ColumnBlock.h"

#include <cstdint>

// The loaded data: pointCount points of dimCount values, stored column by column
// in one block. columns[d][i] is dimension d+1 of point i+1. The counts are what
// the user sees; the columns are empty while no data are held, and the block's
// own sizes (not the counts) decide what is freed, so stale counts can never
// free the wrong amount.
class FeatureTable {
public:
    using Column = TableColumn;

    std::int32_t dimCount = 3;
    std::int32_t pointCount = 4;
    ColumnBlock columns;

    // Allocates dims columns of points zeroed floats, dropping whatever was held.
    // Returns false (holding nothing) when the memory cannot be had.
    bool Allocate(std::int32_t dims, std::int32_t points);
    // Frees the columns; the counts keep their values.
    void Release();
    bool HasData() const { return !columns.empty(); }
};
