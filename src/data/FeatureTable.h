#pragma once

#include "data/ColumnBlock.h"
#include "data/TableColumn.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

class FileMapping;

// The loaded data: pointCount points of dimCount values, stored column by column.
// columns[d][i] (or Column(d)[i]) is dimension d+1 of point i+1.
//
// The counts are what the user sees; they change only with Allocate and Map and
// keep their values after Release. What is held, read and freed is decided by
// the columns' own sizes alone (columns.size(), Column(d).size()), so stale
// counts can never reach past the data or free the wrong amount.
//
// The columns are owned (Allocate) or read from a file's mapping (Map); see
// ColumnBlock. Reading gives read-only spans either way; writing takes
// MutableColumn (or MutableData), which a const table does not offer: only
// those that fill a table (the readers, the importer, the default data) write
// to it.
class FeatureTable {
public:
    std::int32_t dimCount = 3;
    std::int32_t pointCount = 4;
    ColumnBlock columns;

    // Allocates dims columns of points zeroed floats, dropping whatever was held.
    // Returns false (holding nothing) when the memory cannot be had.
    bool Allocate(std::int32_t dims, std::int32_t points);
    // Holds the mapped columns starting at starts (one each, points floats
    // inside mapping), dropping whatever was held. Returns false (holding
    // nothing) when there is nothing to hold or a count is beyond int32.
    bool Map(std::shared_ptr<const FileMapping> mapping, std::vector<const float*> starts,
             std::int32_t points);
    // Frees the columns; the counts keep their values.
    void Release();
    bool HasData() const { return !columns.empty(); }
    // Whether the file a mapped table reads changed under it (see ColumnBlock).
    bool SourceChanged() const { return columns.SourceChanged(); }

    // Column d (below columns.size()), to read.
    std::span<const float> Column(std::size_t d) const { return columns[d]; }
    // Column d (below columns.size()), to write. A mapped table first becomes
    // an owned copy of itself (std::bad_alloc when that memory cannot be had).
    TableColumn MutableColumn(std::size_t d) { return columns.MutableColumn(d); }
    // Every value, column 0 first, to write (nullptr while nothing is held);
    // owned first, as MutableColumn. For a filler that walks the columns in one pass.
    float* MutableData() { return columns.MutableData(); }
};
